// SPDX-License-Identifier: MIT
#include "ui/screen/text_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace kivoran::ui {
namespace {

// A caption's text without its & marks, and where its access letter is.
TEST(ParseAccess, MarksTheLetterAfterTheFirstSingleAmpersand) {
  struct Case {
    std::string caption;
    std::string text;
    // Counted in characters of the text once the marks are gone, not in bytes: the B after the
    // accented word is at 5, though its byte offset is 6. -1 means no access letter.
    int accessAt;
  };
  // In &&&x the first two make a literal & and the third marks x, at 1.
  const Case cases[] = {
      {"", "", -1},
      {"&Save", "Save", 0},
      {"E&Xit", "EXit", 1},
      {"a&b&c", "abc", 1},
      {"&&Print", "&Print", -1},
      {"A&&B&c", "A&Bc", 3},
      {"&&&x", "&x", 1},
      {"Trail&", "Trail&", -1},
      {"&\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", 0},
      {"Caf\xc3\xa9 &Bar", "Caf\xc3\xa9 Bar", 5},
  };
  for (const Case& c : cases) {
    const AccessText parsed = parseAccess(c.caption);
    EXPECT_EQ(toUtf8(parsed.text), c.text) << c.caption;
    EXPECT_EQ(parsed.accessAt, c.accessAt) << c.caption;
  }
}

}  // namespace
}  // namespace kivoran::ui
