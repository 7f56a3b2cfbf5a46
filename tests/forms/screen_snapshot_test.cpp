// SPDX-License-Identifier: MIT
// The real forms as the whole program draws them on the 80 x 25 screen, as
// plain-text snapshots: a change of layout shows as a readable diff of
// rows. Colours are checked apart from the text, at a few named cells.
//
// Every test runs the first start in an empty folder with the default field
// names, and takes the screen where the script runs dry: the program is
// then waiting for the next key with everything drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "store/people_record.h"
#include "support/program_harness.h"

namespace kivoran {
namespace {

using testing::ProgramHarness;
using ui::alt;
using ui::attribute;
using ui::Key;

// The rows of a snapshot written as a raw string literal: R"( and a line
// break, then one line a row, then )" on a line of its own.
std::vector<std::string> snapshotRows(std::string_view snapshot) {
  // The rows are cut off the front of the view one after another. Blank lines stay as empty rows,
  // since a row's number is its place on the screen: "\na\n\nb" gives "a", "" and "b".
  std::vector<std::string> rows;
  // Only the one break after the opening R"( goes; a second one would already be an empty row 0.
  if (!snapshot.empty() && snapshot.front() == '\n') snapshot.remove_prefix(1);
  for (std::size_t end; (end = snapshot.find('\n')) != std::string_view::npos;
       snapshot.remove_prefix(end + 1))
    rows.emplace_back(snapshot.substr(0, end));
  // A literal that ends in a line break leaves nothing over here, so its closing line adds no row;
  // a last line without a break is still taken.
  if (!snapshot.empty()) rows.emplace_back(snapshot);
  return rows;
}

// Whether the screen shows the snapshot, trailing blanks of a row aside; if
// not, the rows that differ as written and as shown, then the whole screen.
::testing::AssertionResult showsSnapshot(const ui::HeadlessTerminal& t, std::string_view snapshot) {
  // The written rows are compared as they stand with what row() returns, so a snapshot line must
  // not carry trailing blanks of its own.
  const std::vector<std::string> written = snapshotRows(snapshot);
  // The longer of the two sets the count, so that a row too many or too few is a difference: the
  // side without it reads "(none)", which is unequal even to an empty row.
  const int rows = std::max(t.rows(), static_cast<int>(written.size()));
  std::string differences;
  for (int r = 0; r < rows; ++r) {
    const std::string want =
        r < static_cast<int>(written.size()) ? written[static_cast<std::size_t>(r)] : "(none)";
    const std::string shown = r < t.rows() ? t.row(r) : "(none)";
    if (want != shown)
      differences += "row " + std::to_string(r) + "\n  written |" + want + "|\n  shown   |" + shown + "|\n";
  }
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the screen differs from the snapshot\n"
                                       << differences << "the whole screen:\n"
                                       << t.dump();
}

// Gives an attribute in words, so that a failed check reads "yellow on black" and not two numbers.
// The array is indexed by colour number, 0 for black to 15 for white, so its order must not
// change.
std::string colours(std::uint8_t attr) {
  static const char* const kNames[] = {"black",     "blue",          "green",       "cyan",
                                       "red",       "magenta",       "brown",       "light grey",
                                       "dark grey", "light blue",    "light green", "light cyan",
                                       "light red", "light magenta", "yellow",      "white"};
  return std::string(kNames[ui::foregroundOf(attr)]) + " on " + kNames[ui::backgroundOf(attr)];
}

// Rows and columns count from 0, as in the snapshots: the menu bar is row 0.
struct NamedCell {
  const char* what;
  int row, column;
  std::uint8_t attr;
};

// EXPECT lets the loop go on, so one run reports each cell that is wrong, with its name and place.
void expectColours(const ui::HeadlessTerminal& t, std::initializer_list<NamedCell> cells) {
  for (const NamedCell& c : cells)
    EXPECT_EQ(colours(t.attrAt(c.row, c.column)), colours(c.attr))
        << c.what << " at row " << c.row << ", column " << c.column;
}

// A test queues its keys on t(), plays them with runScript(), and then compares the screen that is
// left: first the text as a snapshot, then the colours of chosen cells. The order matters, because
// before the run nothing has been drawn.
class ScreenSnapshot : public ::testing::Test {
 protected:
  ui::HeadlessTerminal& t() { return h.terminal(); }

  // Runs the program until the script runs dry; the screen then shows what
  // the script led to.
  void runScript() { EXPECT_TRUE(h.run().scriptRanOut) << "the program ended\n" << t().dump(); }

  ProgramHarness h;
};

const std::uint8_t kActiveFrame = attribute(ui::kMagenta, ui::kWhite);
// attribute() takes the background first and the foreground second, so black on grey is written
// light grey, black.
const std::uint8_t kBlackOnGrey = attribute(ui::kLightGrey, ui::kBlack);

TEST_F(ScreenSnapshot, MissingSettingsNotice) {
  t().press(Key::Enter);  // the data file's creation message, which names the folder
  runScript();
  // Row 0 is blank: this notice comes up before the menu bar is drawn.
  EXPECT_TRUE(showsSnapshot(t(), R"(








                      ■───────────── Message ─────────────┐
                      │                                   │
                      │ No Setup 'KIVORAN.CFG' file found │
                      │                                   │
                      │            ╔════════╗             │
                      │            ║   OK   ║             │
                      │            ╚════════╝             │
                      └───────────────────────────────────┘









)"));
  // The frame is 37 columns wide, from 22 to 58; a cell at each side and one in the title show
  // that it has one colour all round.
  expectColours(t(), {{"the frame's corner", 8, 22, kActiveFrame},
                      {"the title", 8, 38, kActiveFrame},
                      {"the frame's right side", 12, 58, kActiveFrame},
                      {"the message", 10, 24, kBlackOnGrey},
                      {"the OK button", 13, 38, kBlackOnGrey}});
}

TEST_F(ScreenSnapshot, StartScreen) {
  // One Enter answers the creation message and one the missing settings notice, which leaves the
  // start screen waiting for its own Enter.
  t().press(Key::Enter).press(Key::Enter);
  runScript();
  EXPECT_TRUE(showsSnapshot(t(), R"(
  EXit









                                 Kivoran v1.3





                               ► Press Enter ◄








)"));
  const std::uint8_t desktop = attribute(ui::kBlue, ui::kBlack);
  // The start screen has no drawn border, so the text cannot show where it ends. The pairs of
  // neighbouring cells do: columns 19 and 20 at its top left, 57 and 58 at its bottom right, which
  // makes it 38 columns wide.
  expectColours(t(), {{"the menu bar", 0, 2, kBlackOnGrey},
                      {"the main form", 1, 0, desktop},
                      {"just left of the start screen", 9, 19, desktop},
                      {"the start screen's top left", 9, 20, kBlackOnGrey},
                      {"its bottom right", 16, 57, kBlackOnGrey},
                      {"just right of it", 16, 58, desktop}});
}

TEST_F(ScreenSnapshot, RecordForm) {
  h.passStartScreen(2);
  runScript();
  // The six text boxes are empty and have no border, so they appear here as blanks behind their
  // labels; only the colour checks below can tell that they are there.
  EXPECT_TRUE(showsSnapshot(t(), R"(
  EXit  Print  Help  Options  Configure




     ■                            Kivoran v1.3
                                                       ┌Sort by...─────┐
                                                       │               │
        Field #1:                                      │(•) Field #1   │
        Field #2:                                      │( ) Field #2   │
        Field #3:                                      │( ) Field #3   │
        Field #4:                                      │( ) Field #4   │
        Field #5:                                      │( ) Field #5   │
        Field #6:                                      │( ) Field #6   │
                                                       └───────────────┘
         ┌Search/Edit──────────────────────────────────────────────────┐
         │  ┌───────────┐         ┌───────────┐         ┌───────────┐  │
         │  │   Save    │         │   Find    │         │ Next   >> │  │
         │  └───────────┘         └───────────┘         └───────────┘  │
         │  ┌───────────┐         ┌───────────┐         ┌───────────┐  │
         │  │    Add    │         │  Delete   │         │ Last   << │  │
         │  └───────────┘         └───────────┘         └───────────┘  │
         └─────────────────────────────────────────────────────────────┘


)"));
  const std::uint8_t body = attribute(ui::kLightGrey, ui::kBlue);
  const std::uint8_t box = attribute(ui::kBlack, ui::kYellow);
  // Text1 is held at both ends: columns 18 and 53 have the box's colours and column 54 the form's,
  // so the box is 36 cells wide. The form's own frame is made of blanks and is likewise seen by
  // its colour alone.
  expectColours(t(), {{"the title line", 5, 40, kActiveFrame},
                      {"the blank frame's left side", 12, 5, kActiveFrame},
                      {"its bottom right", 23, 74, kActiveFrame},
                      {"the form's client area", 6, 6, body},
                      {"the label Field #1:", 8, 10, kBlackOnGrey},
                      {"the first cell of Text1", 8, 18, box},
                      {"the last cell of Text1", 8, 53, box},
                      {"between Text1 and the frame Sort by...", 8, 54, body},
                      {"the frame Sort by...", 6, 55, kBlackOnGrey},
                      {"the option Field #1", 8, 60, kBlackOnGrey},
                      {"the frame Search/Edit", 15, 9, body},
                      {"the Save button", 17, 14, kBlackOnGrey},
                      {"the Delete button", 19, 34, attribute(ui::kRed, ui::kBlack)}});
  // The caret is not part of the snapshot's text, so its place is checked by itself: the first
  // cell of the empty Text1.
  EXPECT_TRUE(t().cursor().visible);
  EXPECT_EQ(t().cursor().row, 8) << "the caret at the start of Text1";
  EXPECT_EQ(t().cursor().column, 18);
}

TEST_F(ScreenSnapshot, PrinterSetupDialog) {
  // Printer Setup is the third entry of the Print menu.
  h.passStartScreen(2).press(alt('p')).press(Key::Down).press(Key::Down).press(Key::Enter);
  runScript();
  // The dialog lies over the record form, whose rows go on at either side of it. The cut-off
  // labels and buttons are therefore part of what is expected, and a change to the record form's
  // layout alters this snapshot too.
  EXPECT_TRUE(showsSnapshot(t(), R"(
  EXit  Print  Help  Options  Configure



               ■───────── Printer Setup ────────▼▲┐
     ■         │┌Printer Port────┐                │
               ││                │   ┌──────────┐ │    ┌Sort by...─────┐
               ││ (•) LPT1       │   │   Save   │ │    │               │
        Field #││                │   └──────────┘ │    │(•) Field #1   │
        Field #││                │                │    │( ) Field #2   │
        Field #││ ( ) LPT2       │   ┌──────────┐ │    │( ) Field #3   │
        Field #││                │   │   EXit   │ │    │( ) Field #4   │
        Field #││                │   └──────────┘ │    │( ) Field #5   │
        Field #││ ( ) LPT3       │                │    │( ) Field #6   │
               ││                │                │    └───────────────┘
         ┌Searc│└────────────────┘                │────────────────────┐
         │  ┌──└──────────────────────────────────┘     ┌───────────┐  │
         │  │   Save    │         │   Find    │         │ Next   >> │  │
         │  └───────────┘         └───────────┘         └───────────┘  │
         │  ┌───────────┐         ┌───────────┐         ┌───────────┐  │
         │  │    Add    │         │  Delete   │         │ Last   << │  │
         │  └───────────┘         └───────────┘         └───────────┘  │
         └─────────────────────────────────────────────────────────────┘


)"));
  // The last cell is the column right after the dialog's frame, which ends at 50. It still belongs
  // to Text1, columns 18 to 53, so its yellow on black shows that the dialog paints nothing past
  // its edge there.
  expectColours(t(), {{"the frame's corner", 4, 15, kActiveFrame},
                      {"the title", 4, 30, kActiveFrame},
                      {"the frame's bottom right", 16, 50, kActiveFrame},
                      {"the client area", 5, 16, kBlackOnGrey},
                      {"the option LPT1", 7, 22, kBlackOnGrey},
                      {"the Save button", 7, 39, kBlackOnGrey},
                      {"the record form beside it", 8, 51, attribute(ui::kBlack, ui::kYellow)}});
}

TEST_F(ScreenSnapshot, FieldNameInputDialog) {
  h.passStartScreen(2).press(alt('c'));  // Configure asks for field 1 first
  runScript();
  // The dialog covers columns 17 to 62, and the record form shows on both sides, as in the
  // snapshot of Printer Setup.
  EXPECT_TRUE(showsSnapshot(t(), R"(
  EXit  Print  Help  Options  Configure




     ■           ■──────────── Setup/Field Names ─────────────┐
                 │                                            │...─────┐
                 │ Enter Field #1 Name             ┌────────┐ │        │
        Field #1:│ Up to 10 characters             │   OK   │ │ld #1   │
        Field #2:│                                 └────────┘ │ld #2   │
        Field #3:│                                 ┌────────┐ │ld #3   │
        Field #4:│                                 │ Cancel │ │ld #4   │
        Field #5:│                                 └────────┘ │ld #5   │
        Field #6:│                                            │ld #6   │
                 │                                            │────────┘
         ┌Search/│                                            │────────┐
         │  ┌────│ ┌───────────────────────────────────────┐  │─────┐  │
         │  │   S│ │                                       │  │  >> │  │
         │  └────│ └───────────────────────────────────────┘  │─────┘  │
         │  ┌────└────────────────────────────────────────────┘─────┐  │
         │  │    Add    │         │  Delete   │         │ Last   << │  │
         │  └───────────┘         └───────────┘         └───────────┘  │
         └─────────────────────────────────────────────────────────────┘


)"));
  expectColours(t(), {{"the frame's corner", 5, 17, kActiveFrame},
                      {"the title", 5, 35, kActiveFrame},
                      {"the frame's bottom right", 19, 62, kActiveFrame},
                      {"the prompt", 7, 19, kBlackOnGrey},
                      {"the text box", 17, 25, kBlackOnGrey}});
  // The box's border stands at column 19, so its first cell, where the caret waits, is column 20.
  EXPECT_TRUE(t().cursor().visible);
  EXPECT_EQ(t().cursor().row, 17) << "the caret in the empty text box";
  EXPECT_EQ(t().cursor().column, 20);
}

// The record list over the record form, at 80 x 24 and 80 x 25: the
// dialog fits the smaller screen, its last row on the screen's last.
class RecordListSnapshot : public ::testing::TestWithParam<int> {};

TEST_P(RecordListSnapshot, RecordList) {
  // The harness is built in the test, not in a fixture, because the screen's height comes from the
  // parameter.
  ProgramHarness h(GetParam());
  h.passStartScreen(2)
      .then([&] {
        // One record serves for the three inserts; the same three fields are set anew each time,
        // so nothing is carried over from the one before.
        records::PeopleRecord record;
        for (const char* name : {"Clark", "Adams", "Baker"}) {
          record.setField(1, name);
          // The number ends in the name's first letter, 555-C for Clark, so a row that mixed up
          // two records would show.
          record.setField(2, std::string("555-") + name[0]);
          // Longer than its column on purpose: the list shows the first 21 characters, "met in
          // 2019, at a con". Its words at, a and away also make each of the three records match
          // the filter a, since a single letter has to start a word and Clark and Baker have it
          // only inside the name.
          record.setField(3, "met in 2019, at a conference far away");
          // Inserted as Clark, Adams, Baker and expected as Adams, Baker, Clark, so the snapshot
          // also shows the sorting. The count line says 3 of 4 because the table already holds one
          // record, which the filter leaves out.
          h.state().people.insert(record);
        }
      })
      .press(ui::ctrl('l'))
      .type("a");
  // Three matches fit the list: it shows no scroll bar.
  EXPECT_TRUE(h.run().scriptRanOut) << h.terminal().dump();
  const ui::HeadlessTerminal& t = h.terminal();
  // The literal has 24 rows, 0 to 23. On the screen of 25 the added line break stands for an empty
  // row 24; without it that row would be compared with "(none)" and differ.
  EXPECT_TRUE(showsSnapshot(t, std::string(R"(
  EXit  Print  Help  Options  Configure

  ■────────────────────────────── Record List ───────────────────────────────┐
  │        ┌────────────────────────────────────┐  ┌────────┐  ┌──────────┐  │
  │ Find:  │a                                   │  │   OK   │  │  Cancel  │  │
  │        └────────────────────────────────────┘  └────────┘  └──────────┘  │
  │   Field #1                Field #2              Field #3                 │
  │  ┌─────────────────────────────────────────────────────────────────────┐ │
  │  │Adams                   555-A                 met in 2019, at a con  │ │
  │  │Baker                   555-B                 met in 2019, at a con  │ │
  │  │Clark                   555-C                 met in 2019, at a con  │ │
  │  │                                                                     │ │
  │  │                                                                     │ │
  │  │                                                                     │ │
  │  │                                                                     │ │
  │  │                                                                     │ │
  │  │                                                                     │ │
  │  │                                                                     │ │
  │  │                                                                     │ │
  │  │                                                                     │ │
  │  └─────────────────────────────────────────────────────────────────────┘ │
  │   3 of 4 records                                                         │
  │                                                                          │
  └──────────────────────────────────────────────────────────────────────────┘
)") + (GetParam() == 25 ? "\n" : "")));
  const std::uint8_t list = attribute(ui::kBlack, ui::kWhite);
  // The selected row is checked at its first cell and at column 73, so the reversed colours must
  // reach along the row and not just cover the name.
  expectColours(t, {{"the frame's corner", 2, 2, kActiveFrame},
                    {"the title", 2, 40, kActiveFrame},
                    {"the filter box", 4, 12, kBlackOnGrey},
                    {"the header", 6, 6, kBlackOnGrey},
                    {"the selected row", 8, 6, attribute(ui::kWhite, ui::kBlack)},
                    {"the selected row to the bar", 8, 73, attribute(ui::kWhite, ui::kBlack)},
                    {"the next row", 9, 6, list},
                    {"the list's border", 7, 5, list},
                    {"the count", 21, 6, kBlackOnGrey}});
  // The filter box begins at column 12, which now holds the a, so the caret stands at 13; opening
  // and filling the list has not taken the focus from the box.
  EXPECT_TRUE(t.cursor().visible);
  EXPECT_EQ(t.cursor().row, 4) << "the caret after the a typed";
  EXPECT_EQ(t.cursor().column, 13);
}

// 24 is the height the dialog just fits, with its bottom edge on row 23; 25 leaves one row free
// below it.
INSTANTIATE_TEST_SUITE_P(Rows, RecordListSnapshot, ::testing::Values(24, 25));

}  // namespace
}  // namespace kivoran
