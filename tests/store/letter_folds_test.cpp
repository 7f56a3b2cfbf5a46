// SPDX-License-Identifier: MIT
// The letters the order folds without a decomposition: what each folds to,
// as the order, the search fold and a search see it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/text_compare.h"

namespace kivoran::records {
namespace {

int sign(int value) { return (value > 0) - (value < 0); }

struct FoldCase {
  std::string text;
  std::string folded;  // what foldForSearch makes of it, equal in the order
};

TEST(LetterFolds, FoldAsTheLettersTheyAreWrittenWith) {
  const std::vector<FoldCase> cases = {
      {"Ørsted", "orsted"},
      {"østergård", "ostergard"},
      {"Łódź", "lodz"},
      {"ŁUKASZ", "lukasz"},
      {"Đokić", "dokic"},
      {"đ", "d"},
      {"Ħamrun", "hamrun"},
      {"Ŧ ŧ", "t t"},
      {"Işık", "isik"},
      {"İstanbul", "istanbul"},  // dotted capital I decomposes already
      {"Straße", "strasse"},
      {"STRAẞE", "strasse"},  // capital sharp s
      {"Æsop", "aesop"},
      {"ǽ", "ae"},  // æ with acute: its base letter folds on
      {"Œuvre", "oeuvre"},
      {"Þór", "thor"},
      {"ǿ", "o"},
      {"Bjørn Ørsted", "bjorn orsted"},
      {"Ð", "\xC3\xB0"},  // eth is a letter of its own, not a D with a stroke
  };
  for (const FoldCase& c : cases) {
    EXPECT_EQ(foldForSearch(c.text), c.folded) << c.text;
    EXPECT_EQ(compareText(c.text, c.folded), 0) << c.text;
    EXPECT_TRUE(containsText("x " + c.text + " y", c.folded)) << c.text;
  }
}

struct OrderCase {
  std::string a;
  std::string b;
  int expected;
};

// A letter folding to two is two letters to the order: the first
// difference is found among the letters of the folds.
TEST(LetterFolds, SortAmongTheLettersOfTheirFold) {
  const std::vector<OrderCase> cases = {
      {"Łukasz", "Lukasz", 0},
      {"Łukasz", "Zabel", -1},  // with the L's, not after Z
      {"Ørsted", "Olsen", 1},
      {"Ørsted", "Otto", -1},
      {"Æbelø", "Adams", 1},
      {"Æbelø", "Afonso", -1},
      {"ß", "ss", 0},
      {"ß", "s", 1},  // s is a prefix of ss
      {"Straßb", "Strasz", -1},
      {"Straße", "Strassea", -1},
      {"ßa", "ssb", -1},
      {"sß", "ßs", 0},
      {"Þ", "th", 0},
      {"Þa", "Tha", 0},
      {"Þ", "ti", -1},
      {"Œ", "of", -1},
      {"ı", "I", 0},
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(sign(compareText(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(compareText(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace kivoran::records
