// SPDX-License-Identifier: MIT
#include "store/text_compare.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kivoran::records {
namespace {

int sign(int value) { return (value > 0) - (value < 0); }

std::string printable(std::string_view text) {
  std::string result = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      result += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      result += escaped;
    }
  }
  return result + "\"";
}

struct OrderCase {
  std::string a;
  std::string b;
  int expected;  // -1: a sorts first, 0: equal, 1: b sorts first
};

TEST(TextCompare, OrdersPairs) {
  const std::vector<OrderCase> cases = {
      // letter case
      {"smith", "Smith", 0},
      {"ADAMS", "adams", 0},
      {"abc", "ABD", -1},
      // accented letters compare as their base letter
      {"é", "e", 0},
      {"Ç", "c", 0},
      {"Résumé", "RESUME", 0},
      {"Ñu", "nv", -1},
      {"Élan", "ezra", -1},
      {"Ångström", "angstrom", 0},
      {"\u212B", "a", 0},  // the Angstrom sign decomposes to A with ring
      // every non-letter before every letter; non-letters by code point
      {"[", "A", -1},
      {"{", "A", -1},
      {"{", "a", -1},
      {"_", "a", -1},
      {"~", "A", -1},
      {"[", "{", -1},
      {" x", "0", -1},
      {"9", "A", -1},
      {"0", "9", -1},
      {"a b", "ab", -1},
      {"a1", "ab", -1},
      // non-ASCII non-letters: by code point, still before letters
      {"\u00A7", "a", -1},       // §
      {"\u20AC", "z", -1},       // €
      {"\u00A7", "\u20AC", -1},  // § before €
      {"~", "\u00A7", -1},
      {"\u2014", "Z", -1},    // em dash
      {"1\u00BD", "1A", -1},  // ½ is a number, not a letter
      // first difference decides; a prefix sorts first
      {"Smit", "Smith", -1},
      {"", "a", -1},
      {"", " ", 0},
      {"Baker", "Adams", 1},
      {"Ab", "aB", 0},
      {"b", "Aaaa", 1},
      // trailing spaces ignored
      {"Smith", "Smith                              ", 0},
      {"Smith ", "Smith", 0},
      {"Smith  x", "Smith x", -1},
      {"a\t", "a ", 1},
      // letters without a base letter sort by their folded code point, but
      // those of letter_folds.h (letter_folds_test.cpp)
      {"Æ", "æ", 0},
      {"Ø", "ø", 0},
      {"Æ", "z", -1},
      {"Æ", "Ø", -1},
      {"ß", "ss", 0},
      {"ß", "Æ", 1},       // ss after ae
      {"\u1E9E", "ß", 0},  // capital sharp s folds to ß
      {"\u0180", "z", 1},  // ƀ, a b with a stroke outside the table
      // other scripts
      {"Ω", "ω", 0},
      {"ά", "α", 0},
      {"Щ", "щ", 0},
      {"가", "각", -1},  // Hangul syllables keep their identity
      // characters beyond the Basic Multilingual Plane
      {"\U0001D400", "\U0001D401", -1},  // mathematical bold capitals are letters
      {"\U0001F600", "a", -1},           // an emoji is not a letter
      // bytes that are not well-formed UTF-8 are characters of their own
      {"\xFF", "\xFE", 1},
      {"\xC3", "\xC3\xA9", -1},
      {"\xC3(", "\xC3)", -1},
      {"\xE9", "e", -1},          // a Latin-1 é is a non-letter byte
      {"\xED\xA0\x80", "a", -1},  // an encoded surrogate
      {"\xC0\xAF", "/", 1},       // an overlong slash is not a slash
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(sign(compareText(c.a, c.b)), c.expected) << printable(c.a) << " vs " << printable(c.b);
    EXPECT_EQ(sign(compareText(c.b, c.a)), -c.expected) << printable(c.b) << " vs " << printable(c.a);
  }
}

// An index needs a consistent total order: antisymmetric and transitive over
// any bytes, valid UTF-8 or not.
TEST(TextCompare, IsAConsistentOrderOverAnyBytes) {
  const std::vector<std::string> texts = {"",
                                          " ",
                                          "a",
                                          "A ",
                                          "b",
                                          "é",
                                          "E",
                                          "e\xCC\x81",
                                          "\xCC\x81",
                                          "[",
                                          "{",
                                          "0",
                                          "9",
                                          "Æ",
                                          "ß",
                                          "ss",
                                          "\xFF",
                                          "\xC3",
                                          "\xC3(",
                                          "z\xFF",
                                          "\xE2\x82",
                                          "\xE2\x82\xAC",
                                          "\xF0\x9F\x98\x80",
                                          "Smith",
                                          "smit",
                                          "Smith  ",
                                          "\x7F",
                                          "\t",
                                          "\x01",
                                          "ø",
                                          "Ø",
                                          "\xED\xA0\x80",
                                          "\xF4\x90\x80\x80"};
  for (const std::string& a : texts) {
    EXPECT_EQ(compareText(a, a), 0) << printable(a);
    for (const std::string& b : texts) {
      const int ab = sign(compareText(a, b));
      ASSERT_EQ(ab, -sign(compareText(b, a))) << printable(a) << " vs " << printable(b);
      for (const std::string& c : texts) {
        const int bc = sign(compareText(b, c));
        if (ab > 0 || bc > 0) continue;
        const int ac = sign(compareText(a, c));
        const std::string chain = printable(a) + " <= " + printable(b) + " <= " + printable(c);
        EXPECT_LE(ac, 0) << chain;
        if (ab < 0 || bc < 0) {
          EXPECT_LT(ac, 0) << chain;
        }
      }
    }
  }
}

// Finding a text inside another goes by the same weights as the order, so
// that "muller" finds "Müller" exactly when = on the form would take them
// for the same name.
TEST(TextSearch, FindsAFoldedTextInsideAnother) {
  struct ContainsCase {
    std::string haystack;
    std::string needle;
    bool expected;
  };
  const std::vector<ContainsCase> cases = {
      {"Jürgen Müller", "muller", true},
      {"Jürgen Müller", "MÜLL", true},
      {"São Paulo", "sao", true},
      {"Zoe\xCC\x88 Smith", "zoe", true},  // a combining mark belongs to its letter
      {"Zoë", "zoe\xCC\x88", true},
      {"Straße", "strasse", true},
      {"Straße", "STRAẞE", true},
      {"Æsop", "aesop", true},
      {"東京タワー", "京タ", true},
      {"O'Brien, Pat", "o'brien,", true},
      {"O'Brien", "obrien", false},  // punctuation counts
      {"anything", "", true},
      {"", "a", false},
      {"Smith   ", "smith ", true},  // trailing spaces do not count
      {"Smith", "h ", true},
      {"a b", "a  b", false},
      {"\xFF\xFE"
       "bad",
       "\xFE"
       "b",
       true},  // bytes that are not UTF-8 match themselves
  };
  for (const ContainsCase& c : cases) {
    EXPECT_EQ(containsText(c.haystack, c.needle), c.expected)
        << printable(c.haystack) << " holds " << printable(c.needle);
  }
}

TEST(TextSearch, FoldsAreEqualExactlyWhenTheOrderSaysEqual) {
  const std::vector<std::string> texts = {"",         " ", "a", "A ",        "é",    "E",    "e\xCC\x81",
                                          "\xCC\x81", "Æ", "ß", "ss",        "\xFF", "\xC3", "Smith",
                                          "SMITH  ",  "ø", "Ø", "!\xCC\x81", "ǅ",    "ǆ",    "Ǆ"};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      EXPECT_EQ(foldForSearch(a) == foldForSearch(b), compareText(a, b) == 0)
          << printable(a) << " vs " << printable(b);
    }
  }
}

TEST(TextCompare, DecodesCharactersStrictly) {
  struct DecodeCase {
    std::string text;
    char32_t codePoint;
    std::size_t length;
  };
  const std::vector<DecodeCase> cases = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xE2\x82\xAC", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC3", 0xDCC3, 1},  // cut short
      {"\xC3"
       "A",
       0xDCC3, 1},                      // not followed by a continuation byte
      {"\x80", 0xDC80, 1},              // a lone continuation byte
      {"\xC0\x80", 0xDCC0, 1},          // overlong
      {"\xE0\x80\x80", 0xDCE0, 1},      // overlong
      {"\xED\xA0\x80", 0xDCED, 1},      // a surrogate
      {"\xF4\x90\x80\x80", 0xDCF4, 1},  // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", 0xDCF8, 1},
  };
  for (const DecodeCase& c : cases) {
    const Utf8Character character = decodeCharacter(c.text, 0);
    EXPECT_EQ(character.codePoint, c.codePoint) << printable(c.text);
    EXPECT_EQ(character.length, c.length) << printable(c.text);
  }
}

}  // namespace
}  // namespace kivoran::records
