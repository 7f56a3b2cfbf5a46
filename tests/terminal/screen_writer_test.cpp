// SPDX-License-Identifier: MIT
// The screen writer with readable stand-ins for the control sequences
// ("<3,10>" moves the cursor to row 3, column 10; "<f14>" sets the
// foreground to PC colour 14), so that each expectation reads as what the
// terminal is told; and the tables of the terminal codes.
#include "ui/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "ui/terminal/ncurses_codes.h"

namespace kivoran::ui {
namespace {

// Draws a CellScreen through a ScreenWriter and compares the returned string exactly. The writer
// remembers the cells, the colours and the cursor it last sent, so most tests draw once with
// drawnOnce(), change a few cells and expect only the difference from the next update(). Each
// expectation therefore depends on the updates before it, and steps within a test can't be
// reordered. Tests for lesser terminals alter the result of readableCodes() before the writer gets
// it. The last tests need no writer and check the colour table, the removal of padding and the
// reading of NO_COLOR.
constexpr std::uint8_t kBlueScreen = attribute(kBlue, kBlack);
// attribute() takes the background first: this is PC colour 14 on colour 1, seen in the output as
// <f14> and <b1>.
constexpr std::uint8_t kYellowOnBlue = attribute(kBlue, kYellow);
constexpr std::uint8_t kForm = attribute(kLightGrey, kBlack);
constexpr std::uint8_t kPlain = attribute(kBlack, kLightGrey);

// Describes a capable terminal, built anew on each call, so a test can take away or change one
// ability without touching the others.
TerminalCodes readableCodes(ColourMode mode = ColourMode::Full) {
  TerminalCodes codes;
  codes.moveTo = [](int row, int column) {
    return "<" + std::to_string(row) + "," + std::to_string(column) + ">";
  };
  codes.eraseCharacters = [](int count) { return "<ech" + std::to_string(count) + ">"; };
  codes.clearScreen = "<clear>";
  codes.eraseToEndOfLine = "<el>";
  // Erasing fills with the current background, so a clear sent after <b1> already draws every blue
  // blank.
  codes.backgroundColourErase = true;
  codes.colourMode = mode;
  for (int pc = 0; pc < 16; ++pc) {
    codes.foreground[static_cast<std::size_t>(pc)] = "<f" + std::to_string(pc) + ">";
    codes.background[static_cast<std::size_t>(pc)] = "<b" + std::to_string(pc) + ">";
  }
  codes.resetAttributes = "<sgr0>";
  codes.bold = "<bold>";
  codes.reverse = "<rev>";
  codes.underline = "<smul>";
  codes.hideCursor = "<civis>";
  codes.showCursor = "<cnorm>";
  codes.alternateCharsetOn = "<smacs>";
  codes.alternateCharsetOff = "<rmacs>";
  // Pairs in the terminfo manner: the character that names a line piece, then the byte to send for
  // it. Here both are the same, so a horizontal line goes out as q.
  codes.alternateCharacters = "qqxxllkkmmjj";  // lines and corners; no shades, no arrows
  return codes;
}

// One row whose last cell sets the pen to light grey on black, and leaves
// the cursor's place unknown, so that a test's update starts with a move.
CellScreen penSetter() {
  CellScreen screen(1);
  // The tests that start from this screen write their cells in kPlain too, which is why no colour
  // codes appear in what they expect.
  screen.put(0, 79, U'.', kPlain);
  return screen;
}

// A screen of blue blanks.
CellScreen blueScreen(int rows = 25) {
  CellScreen screen(rows);
  screen.clear({U' ', kBlueScreen, {}});
  return screen;
}

// Gives each character exactly one cell. A wide character needs a second put() for its right half,
// so the tests place those by hand.
void write(CellScreen& screen, int row, int column, std::u32string_view text, std::uint8_t attr) {
  for (char32_t ch : text) screen.put(row, column++, ch, attr);
}

// The writer after it has drawn the screen once, with what it said then.
struct Drawn {
  // Kept so that the next update() continues from what this writer has already sent.
  ScreenWriter writer;
  std::string first;
};
// lines and columns are the size of the terminal, not of the screen, and tests let the two differ.
// The codes are taken by value, so a caller can use its own copy again.
Drawn drawnOnce(const CellScreen& screen, TerminalCodes codes = readableCodes(), int lines = 25,
                int columns = 80) {
  Drawn drawn{ScreenWriter(std::move(codes)), {}};
  drawn.first = drawn.writer.update(screen, lines, columns);
  return drawn;
}

// The locale belongs to the whole process, so each test sets its own and puts the old one back for
// whatever runs next.
class ScreenWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // setlocale() returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    savedLocale_ = std::setlocale(LC_ALL, nullptr);
    // A fatal failure in SetUp() skips the test body, so a system without this locale gives one
    // clear failure rather than many wrong strings.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_ALL, savedLocale_.c_str()); }

 private:
  std::string savedLocale_;
};

// Of the 2000 cells, 1998 are blue blanks, so clearing in blue draws them all and only "Hi" is
// left to write. The background is blue already, hence <f14> alone. The screen has no cursor, so
// the update ends by hiding it.
TEST_F(ScreenWriterTest, FirstUpdateClearsInTheCommonestBackgroundAndDrawsTheRest) {
  CellScreen screen = blueScreen();
  write(screen, 2, 3, U"Hi", kYellowOnBlue);
  Drawn drawn = drawnOnce(screen);
  EXPECT_EQ(drawn.first, "<sgr0><b1><clear><2,3><f14>Hi<civis>");
  EXPECT_EQ(drawn.writer.update(screen, 25, 80), "") << "an unchanged screen says nothing";
}

TEST_F(ScreenWriterTest, LaterUpdatesSendOnlyTheChangedCells) {
  CellScreen screen = blueScreen();
  write(screen, 2, 3, U"Hi", kYellowOnBlue);
  Drawn drawn = drawnOnce(screen);

  screen.put(2, 4, U'o', kYellowOnBlue);
  // The colours are still yellow on blue from the first update, so a move and the character are
  // enough.
  EXPECT_EQ(drawn.writer.update(screen, 25, 80), "<2,4>o");
  // Two changes three cells apart: the cells between are drawn again
  // rather than jumped; further apart, the cursor jumps.
  screen.put(2, 6, U'A', kYellowOnBlue);
  screen.put(2, 9, U'B', kYellowOnBlue);
  // Columns 7 and 8 go out again as two spaces, which is shorter than a second move.
  EXPECT_EQ(drawn.writer.update(screen, 25, 80), "<2,6>A  B");
  screen.put(2, 3, U'X', kYellowOnBlue);
  screen.put(2, 20, U'Z', kYellowOnBlue);
  // Sixteen unchanged cells lie between columns 3 and 20, so here the move is shorter.
  EXPECT_EQ(drawn.writer.update(screen, 25, 80), "<2,3>X<2,20>Z");
  // A blank whose foreground changes looks the same.
  screen.put(9, 9, U' ', attribute(kBlue, kWhite));
  EXPECT_EQ(drawn.writer.update(screen, 25, 80), "");
}

TEST_F(ScreenWriterTest, ShowsAndMovesTheCursorOnlyWhenItChanges) {
  CellScreen screen = blueScreen();
  Drawn drawn = drawnOnce(screen);
  screen.setCursor(4, 7);
  // The move comes first, so the cursor appears in its place and not where drawing left it.
  EXPECT_EQ(drawn.writer.update(screen, 25, 80), "<4,7><cnorm>");
  EXPECT_EQ(drawn.writer.update(screen, 25, 80), "");
  screen.setCursor(4, 9);
  EXPECT_EQ(drawn.writer.update(screen, 25, 80), "<4,9>");
  screen.put(0, 0, U'A', kYellowOnBlue);
  // Drawing at the top left took the terminal's cursor along, so it must go back to 4,9 although
  // the screen's cursor did not change.
  EXPECT_EQ(drawn.writer.update(screen, 25, 80), "<0,0><f14>A<4,9>");
  screen.hideCursor();
  EXPECT_EQ(drawn.writer.update(screen, 25, 80), "<civis>");
  screen.setCursor(30, 0);  // below the terminal: hidden
  EXPECT_EQ(drawn.writer.update(screen, 25, 80), "");
}

TEST_F(ScreenWriterTest, BlankRunsAreErasedWhereThatIsShorter) {
  CellScreen screen = blueScreen();
  Drawn drawn = drawnOnce(screen);
  // These 70 blanks reach the end of the row, so a single <el> covers them.
  for (int column = 10; column < 80; ++column) screen.put(5, column, U' ', kForm);
  // The x after these 20 blanks rules out <el>. <ech20> is shorter than 20 spaces but leaves the
  // cursor where it was, so a move to column 30 follows.
  for (int column = 10; column < 30; ++column) screen.put(6, column, U' ', kForm);
  screen.put(6, 30, U'x', kForm);
  // Two spaces are shorter than either way of erasing. The background set for row 5 still holds,
  // so <b7> is sent once for all three rows.
  for (int column = 10; column < 12; ++column) screen.put(7, column, U' ', kForm);
  EXPECT_EQ(drawn.writer.update(screen, 25, 80),
            "<5,10><b7><el>"
            "<6,10><ech20><6,30><f0>x"
            "<7,10>  ");
}

// Here a clear would leave the default background, so no colour is set before it and the blue
// blanks are written as spaces. The terminal has only 4 columns, so 4 of the row's 80 cells go
// out.
TEST_F(ScreenWriterTest, WithoutBackgroundColourEraseBlanksAreWritten) {
  TerminalCodes codes = readableCodes();
  codes.backgroundColourErase = false;
  CellScreen screen(1);
  screen.clear({U' ', kBlueScreen, {}});
  Drawn drawn = drawnOnce(screen, codes, 1, 4);
  EXPECT_EQ(drawn.first, "<sgr0><clear><b1>    <civis>") << "the clear puts the cursor home";
}

// With eight colours, white is bold plus colour 7. Going back to light grey needs a full reset to
// end the bold, and that drops both colours, so <f7> and <b1> are sent again. In monochrome,
// reverse is still on from the first drawing, so W adds only bold, and g needs <rev> again after
// the reset.
TEST_F(ScreenWriterTest, ColourModes) {
  struct Case {
    const char* name;
    ColourMode mode;
    std::string expected;
  };
  const Case cases[] = {
      // White on blue, then light grey on blue.
      {"full", ColourMode::Full, "<0,5><f15>W<f7>g"},
      {"eight: bright as bold, and back through a reset", ColourMode::Eight,
       "<0,5><bold><f7>W<sgr0><f7><b1>g"},
      {"monochrome: colours as reverse and bold", ColourMode::Monochrome, "<0,5><bold>W<sgr0><rev>g"},
  };
  for (const Case& c : cases) {
    CellScreen screen = blueScreen(1);
    Drawn drawn = drawnOnce(screen, readableCodes(c.mode), 1, 80);
    screen.put(0, 5, U'W', attribute(kBlue, kWhite));
    screen.put(0, 6, U'g', attribute(kBlue, kLightGrey));
    EXPECT_EQ(drawn.writer.update(screen, 1, 80), c.expected) << c.name;
  }
}

// Where colour told them apart: an access character ("r" of "Grey", red in
// colour) and a window's frame ("|", grey like the window).
TEST_F(ScreenWriterTest, RolesShowOnlyWithoutColours) {
  // In full colour the roles leave no trace: <f4> comes from the red attribute alone. In
  // monochrome the grey window is reverse video, and the frame is set apart by being drawn without
  // it.
  struct Case {
    const char* name;
    ColourMode mode;
    bool underline;  // the terminal has it
    std::string expected;
  };
  const Case cases[] = {
      {"full: colours only", ColourMode::Full, true, "<0,5><f0><b7>|G<f4>r<f0>ey"},
      {"monochrome: the access character underlined, the frame plain", ColourMode::Monochrome, true,
       "<0,5><sgr0>|<rev>G<smul>r<sgr0><rev>ey"},
      {"monochrome without underline: the access character bold", ColourMode::Monochrome, false,
       "<0,5><sgr0>|<rev>G<bold>r<sgr0><rev>ey"},
  };
  for (const Case& c : cases) {
    TerminalCodes codes = readableCodes(c.mode);
    // An empty string means that the terminal lacks the ability, and bold then marks the access
    // character.
    if (!c.underline) codes.underline.clear();
    CellScreen screen = blueScreen(1);
    Drawn drawn = drawnOnce(screen, codes, 1, 80);
    screen.put(0, 5, U'|', kForm);
    screen.setRole(0, 5, kWindowFrame);
    screen.put(0, 6, U'G', kForm);
    screen.put(0, 7, U'r', attribute(kLightGrey, kRed));
    screen.setRole(0, 7, kAccessCharacter);
    screen.put(0, 8, U'e', kForm);
    screen.put(0, 9, U'y', kForm);
    EXPECT_EQ(drawn.writer.update(screen, 1, 80), c.expected) << c.name;
  }
}

TEST_F(ScreenWriterTest, BothColoursGoInOneSequenceWhereBothAreAnsi) {
  TerminalCodes codes = readableCodes();
  codes.foreground[kYellow] = "\033[38;5;227m";
  codes.background[kRed] = "\033[48;5;124m";
  CellScreen screen = blueScreen(1);
  Drawn drawn = drawnOnce(screen, codes, 1, 80);
  screen.put(0, 5, U'x', attribute(kRed, kYellow));
  EXPECT_EQ(drawn.writer.update(screen, 1, 80), "<0,5>\033[38;5;227;48;5;124mx");
}

TEST_F(ScreenWriterTest, WideCharactersAndMarksKeepTheRowInPlace) {
  struct Case {
    const char* name;
    std::u32string cells;  // U'\0' is the right half of a wide character
    std::u32string mark;   // on the first cell
    std::string expected;
  };
  const Case cases[] = {
      {"a wide character goes out once; the next cell is addressed anew",
       {U'漢', 0, U'字', 0, U'A'},
       U"",
       "<0,0>\u6F22<0,2>\u5B57<0,4>A"},
      {"marks follow their character", {U'e', U'x'}, U"\u0301", "<0,0>e\u0301<0,1>x"},
      {"two marks", {U'a', U'x'}, U"\u0301\u0323", "<0,0>a\u0301\u0323<0,1>x"},
      {"a wide character in one cell", {U'漢', U'A'}, U"", "<0,0>?A"},
      {"a narrow character in two cells",
       {U'A', 0, U'B'},
       U"",
       "<0,0>?"
       "?<0,2>B"},
      {"a control character", {U'\a', U'B'}, U"", "<0,0>?B"},
      {"a right half alone", {0, U'B'}, U"", "<0,0> B"},
      {"a byte that was not UTF-8", {0xDCC0, U'B'}, U"", "<0,0>\uFFFDB"},
      {"a mark that takes a cell is dropped", {U'e', U'x'}, U"A", "<0,0>e<0,1>x"},
  };
  for (const Case& c : cases) {
    CellScreen screen = penSetter();
    Drawn drawn = drawnOnce(screen, readableCodes(), 1, 80);
    for (std::size_t i = 0; i < c.cells.size(); ++i) screen.put(0, static_cast<int>(i), c.cells[i], kPlain);
    // Marks go on cell 0 only, whatever the row holds after it.
    for (char32_t mark : c.mark) screen.addMark(0, 0, mark);
    EXPECT_EQ(drawn.writer.update(screen, 1, 80), c.expected) << c.name;
  }
}

TEST_F(ScreenWriterTest, AWideCharacterChangedInOneHalfIsRedrawnWhole) {
  CellScreen screen = penSetter();
  // This neighbour never changes, so the expected strings also show that redrawing a wide
  // character does not spread to the cell on its left.
  write(screen, 0, 0, U"a", kPlain);
  screen.put(0, 1, U'漢', kPlain);
  screen.put(0, 2, kWideRightHalf, kPlain);
  Drawn drawn = drawnOnce(screen, readableCodes(), 1, 80);
  // Only the right half changes: the character loses its second cell.
  screen.put(0, 2, U'b', kPlain);
  // Only column 2 differs, yet output starts at column 1, because the character there no longer
  // has room and must be replaced.
  EXPECT_EQ(drawn.writer.update(screen, 1, 80), "<0,1>?b");
  // Only the right half changes back: the character is drawn whole again.
  screen.put(0, 2, kWideRightHalf, kPlain);
  // One character fills both columns, so nothing is sent for column 2 itself.
  EXPECT_EQ(drawn.writer.update(screen, 1, 80), "<0,1>\u6F22");
  // A new wide character over two narrow cells.
  screen.put(0, 3, U'字', kPlain);
  screen.put(0, 4, kWideRightHalf, kPlain);
  EXPECT_EQ(drawn.writer.update(screen, 1, 80), "<0,3>\u5B57");
}

TEST_F(ScreenWriterTest, WithoutUtf8LinesUseTheAlternateSetAndOtherCharactersQuestionMarks) {
  // Replaces the locale that SetUp() chose; TearDown() still restores the one from before the
  // test.
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  TerminalCodes codes = readableCodes();
  codes.utf8 = false;
  CellScreen screen = penSetter();
  Drawn drawn = drawnOnce(screen, codes, 1, 80);
  // The corner and the line share one <smacs> and <rmacs> pair. The shade is not in the alternate
  // set above and falls back to a colon, the root sign to v, and the accented e to a question
  // mark.
  write(screen, 0, 0, U"\u250C\u2500a\u2591\u00E9\u221A", kPlain);
  screen.put(0, 6, U'漢', kPlain);
  screen.put(0, 7, kWideRightHalf, kPlain);
  screen.put(0, 8, U'e', kPlain);
  screen.addMark(0, 8, U'\u0301');
  EXPECT_EQ(drawn.writer.update(screen, 1, 80),
            "<0,0><smacs>lq<rmacs>a:?v?"
            "?<0,8>e");
}

TEST_F(ScreenWriterTest, TheTerminalBeyondTheScreenStaysBlank) {
  // The terminal has 3 x 82 = 246 cells. The screen covers 160 of them in blue, and the other 86
  // are default blanks, so blue wins the clear.
  CellScreen screen = blueScreen(2);
  Drawn drawn = drawnOnce(screen, readableCodes(), 3, 82);
  // The screen's blue cells are the most, so the clear is blue; the two
  // columns to the right and the row below are drawn blank in the default colours.
  EXPECT_EQ(drawn.first, "<sgr0><b1><clear><0,80><b0>  <1,80>  <2,0><el><civis>");
  CellScreen tall = blueScreen(30);
  tall.put(29, 0, U'x', kForm);
  Drawn clipped = drawnOnce(tall, readableCodes(), 25, 80);
  EXPECT_EQ(clipped.first.find('x'), std::string::npos) << "rows below the terminal are not drawn";
}

TEST_F(ScreenWriterTest, ForgetAndMessagesRedrawEverythingNext) {
  CellScreen screen = blueScreen(1);
  write(screen, 0, 0, U"ok", kYellowOnBlue);
  Drawn drawn = drawnOnce(screen, readableCodes(), 1, 80);
  drawn.writer.forget();
  // After forget() the writer assumes nothing about the terminal, so the same screen costs as much
  // as the first time.
  EXPECT_EQ(drawn.writer.update(screen, 1, 80), drawn.first);
  // The terminal has one line, so the second line of the message is left out.
  EXPECT_EQ(drawn.writer.message({"Please", "enlarge"}, 1, 80), "<sgr0><clear><0,0>Please<civis>");
  EXPECT_EQ(drawn.writer.update(screen, 1, 80), drawn.first);
  // Searching back from position 0 makes this a test of how the string begins. The rest differs
  // from the first drawing, as the terminal now has a column beyond the screen.
  EXPECT_EQ(drawn.writer.update(screen, 1, 81).rfind("<sgr0><b1><clear>", 0), 0u) << "a new size";
}

// Writing the last cell of such a terminal would scroll the whole picture up. Automatic margins
// are therefore off just for that character and on again straight after it.
TEST_F(ScreenWriterTest, TheBottomRightCellOfATerminalThatScrollsThere) {
  CellScreen screen = blueScreen(2);
  screen.put(1, 79, U'z', kYellowOnBlue);
  TerminalCodes withMargins = readableCodes();
  withMargins.lastCellScrolls = true;
  withMargins.automaticMarginsOff = "<rmam>";
  withMargins.automaticMarginsOn = "<smam>";
  EXPECT_EQ(drawnOnce(screen, withMargins, 2, 80).first, "<sgr0><b1><clear><1,79><f14><rmam>z<smam><civis>");
  // With no way to turn the margins off, the cell is skipped entirely, and no move or colour is
  // sent for it either.
  TerminalCodes without = readableCodes();
  without.lastCellScrolls = true;
  EXPECT_EQ(drawnOnce(screen, without, 2, 80).first, "<sgr0><b1><clear><civis>") << "left out";
}

// ---------------------------------------------------------------------------

TEST(TerminalCodesTest, EachPcColourHasTheNearestFixedXtermColour) {
  // Red, green and blue of the 16 PC colours, in the order of their numbers.
  static constexpr int kPc[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                     {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                     {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                     {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  // Indexes 16 to 231 form a 6 x 6 x 6 cube and 232 to 255 a ramp of greys. For 19, 19 - 16 = 3
  // gives steps 0, 0 and 3, which is (0, 0, 175), the nearest to PC blue at (0, 0, 170).
  auto rgbOf = [](int index, int rgb[3]) {
    static constexpr int kSteps[6] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
      // The ramp matters for the greys: index 248 is 168, at a distance of 12 from light grey's
      // 170, while the cube's best, 175, is at 75.
      rgb[0] = rgb[1] = rgb[2] = 8 + 10 * (index - 232);
    } else {
      rgb[0] = kSteps[(index - 16) / 36];
      rgb[1] = kSteps[(index - 16) / 6 % 6];
      rgb[2] = kSteps[(index - 16) % 6];
    }
  };
  for (int pc = 0; pc < 16; ++pc) {
    int nearest = -1;
    long best = 0;
    // Starts at 16 because the first 16 slots can be changed by a terminal's theme and have no
    // fixed colour to measure.
    for (int index = 16; index < 256; ++index) {
      int rgb[3];
      rgbOf(index, rgb);
      long distance = 0;
      for (int i = 0; i < 3; ++i) distance += static_cast<long>(rgb[i] - kPc[pc][i]) * (rgb[i] - kPc[pc][i]);
      // Being strictly less, a tie keeps the lower index.
      if (nearest < 0 || distance < best) {
        nearest = index;
        best = distance;
      }
    }
    EXPECT_EQ(kXtermColourOfPcColour[static_cast<std::size_t>(pc)], nearest) << "PC colour " << pc;
  }
}

// A terminfo delay is $< with a number, an optional fraction and optional * or / flags, then >. It
// goes wherever it stands in the string. Text that only resembles one, with no number or no
// closing bracket, must come through unchanged.
TEST(TerminalCodesTest, PaddingIsRemoved) {
  struct Case {
    std::string_view capability, expected;
  };
  const Case cases[] = {
      {"\033[H\033[J$<50>", "\033[H\033[J"},
      {"\033[%i%p1%d;%p2%dH$<5>", "\033[%i%p1%d;%p2%dH"},
      {"$<2*/>\033[K", "\033[K"},
      {"\033[1;2r$<1.5>x", "\033[1;2rx"},
      {"$<>", "$<>"},
      {"a$<b>", "a$<b>"},
      {"price $<5", "price $<5"},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutPadding(c.capability), c.expected) << c.capability;
}

// NO_COLOR, as the no-color.org convention reads it: set to anything but the
// empty string, it turns colours off.
TEST(TerminalCodesTest, NoColorTurnsColoursOffWhenSetAndNotEmpty) {
  struct Case {
    // nullptr stands for a variable that is not set, as std::getenv() returns it.
    const char* value;
    bool colours;
  };
  // The value is not interpreted: "0" and a single space turn colours off just as "1" does.
  const Case cases[] = {{nullptr, true}, {"", true}, {"1", false}, {"0", false}, {" ", false}, {"no", false}};
  for (const Case& c : cases)
    EXPECT_EQ(coloursWanted(c.value), c.colours) << "NO_COLOR=" << (c.value ? c.value : "(not set)");
}

}  // namespace
}  // namespace kivoran::ui
