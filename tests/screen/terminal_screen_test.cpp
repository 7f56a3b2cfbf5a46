// SPDX-License-Identifier: MIT
#include "support/terminal_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/escaped_bytes.h"

namespace kivoran::testing {
namespace {

// The output, fed in pieces, and the rows of a 3 x 8 screen after it.
struct ScreenCase {
  const char* what;
  std::vector<std::string> pieces;
  // Top to bottom, one entry for each of the three rows, padded with spaces to eight cells; the
  // test indexes them without a bounds check.
  std::vector<std::string> rows;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.what << ":";
  for (const std::string& piece : c.pieces) *os << " " << escapedBytes(piece);
}

class ScreenCases : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenCases, ShowTheRowsAPersonWouldSee) {
  TerminalScreen screen(3, 8);
  // One screen takes the pieces in order, so a UTF-8 character cut between two of them has to
  // survive until the next feed.
  for (const std::string& piece : GetParam().pieces) screen.feed(piece);
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(screen.row(r), GetParam().rows[static_cast<std::size_t>(r)]) << "row " << r;
}

// In RepeatAndRelativeMoves, ab and three repeats of b fill five cells; the cursor goes down one
// and left two, ! lands in the fourth cell, and after the move up ? replaces the last b. In the
// scrolling case the region is rows 2 and 3, so top stays, one is lost, and three starts in the
// fourth cell because a line feed keeps the column.
const ScreenCase kScreenCases[] = {
    {"CursorAddressAndErase",
     {"\x1b[2;3Habcdef\x1b[2;4H\x1b[2X\x1b[3;1Hxyz\x1b[2G\x1b[K"},
     {"        ", "  a  def", "x       "}},
    {"RepeatAndRelativeMoves", {"ab\x1b[3b\x1b[B\x1b[2D!\x1b[A?"}, {"abbb?   ", "   !    ", "        "}},
    {"LastColumnWrapsOnlyWithTheNextCharacter",
     {"12345678\r|\x1b[2;8H9x"},
     {"|2345678", "       9", "x       "}},
    {"InsertAndDeleteCharacters",
     {"abcdef\x1b[1;2H\x1b[2@\x1b[2;1Habcdef\x1b[2;2H\x1b[3P"},
     {"a  bcdef", "aef     ", "        "}},
    {"LineFeedAtTheBottomScrollsTheRegion",
     {"top\x1b[2;3r\x1b[2;1Hone\n\rtwo\nthree"},
     {"top     ", "two     ", "   three"}},
    {"ClearAndColoursChangeNoCell",
     {"abc\x1b[2J\x1b[H\x1b[1;33;44md\x1b[m\x1b[?1049h\x1b[?25l"},
     {"d       ", "        ", "        "}},
    {"Utf8CutBetweenPieces",
     {"\xc3", "\xa9t\xe2\x94", "\x80"},
     {"\xc3\xa9t\xe2\x94\x80     ", "        ", "        "}},
    {"LineDrawingSet", {"\x1b(0lqk\x1b(Bx"}, {"+-+x    ", "        ", "        "}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScreenCases, ::testing::ValuesIn(kScreenCases), CaseName());

TEST(TerminalScreenText, CutsACellRangeWithoutTrailingSpaces) {
  TerminalScreen screen(2, 10);
  screen.feed("\x1b[2;2HName  x");
  EXPECT_EQ(screen.text(1, 1, 5), "Name");
  EXPECT_TRUE(screen.shows("Name  x"));
  // The two blank cells between the words are part of what is searched.
  EXPECT_FALSE(screen.shows("Namex"));
}

}  // namespace
}  // namespace kivoran::testing
