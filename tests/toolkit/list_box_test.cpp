// SPDX-License-Identifier: MIT
// The list control on the headless terminal: how it draws, moves, pages,
// scrolls by the wheel and answers clicks, over no rows, one, a screenful
// and a million, and that it asks its source only for the rows it shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/control_characters.h"
#include "base/failure.h"
#include "support/case_name.h"
#include "ui/testing/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace kivoran::ui {
namespace {

// A framed form at the top-left of the screen: a header line, a list of four
// rows inside a border with a scroll bar, and a button. The list's rows are
// screen rows 3 to 6, its text from column 2; the scroll bar is column 21.
const ControlDesign kControls[] = {
    {"Header", ControlKind::Label, 0, 1, 1, 20, 0, "Name", kLightGrey, kBlack},
    {"Rows", ControlKind::ListBox, 1, 0, 6, 22, 1, "", kBlack, kWhite, kBordered | kVScroll},
    {"Close", ControlKind::CommandButton, 7, 0, 1, 9, 2, "&Close", kLightGrey, kBlack},
};
const FormDesign kForm{
    "Lists", "Records",        0,        0, 10, 24, BorderStyle::Single, WindowState::Normal, kLightGrey,
    kBlack,  kVisibleAtDesign, kControls};
constexpr int kFirstRow = 3, kTextColumn = 2, kBarColumn = 21, kShown = 4;

// Rows "Row 1", "Row 2" ... (or with another prefix), noting every row and
// count asked for. A count that is not exact grows by `step` each time it
// is asked, up to `rows`.
class CountedRows : public ListSource {
 public:
  explicit CountedRows(std::size_t rows, std::size_t known = 0, std::size_t step = 0)
      : rows_(rows), known_(known ? known : rows), step_(step) {}

  RowCount rowCount() override {
    ++countsAsked;
    const RowCount count{known_, known_ == rows_};
    known_ = std::min(known_ + step_, rows_);
    return count;
  }
  std::string rowText(std::size_t row) override {
    if (row >= rows_) throw std::logic_error("asked for a row past the end");
    asked.push_back(row);
    return prefix + std::to_string(row + 1);
  }
  void resize(std::size_t rows) { rows_ = known_ = rows; }

  std::string prefix = "Row ";
  std::vector<std::size_t> asked;
  int countsAsked = 0;

 private:
  std::size_t rows_, known_, step_;
};

struct ListForm {
  explicit ListForm(std::shared_ptr<CountedRows> rows, int screenRows = 25) : t(screenRows), source(rows) {
    ui.declare(kForm,
               {{"", EventKind::Load, [this](EventArgs&) { ui.setListSource("Lists", "Rows", source); }},
                {"Rows", EventKind::Click,
                 [this](EventArgs& a) { log.push_back("click " + std::to_string(a.row)); }},
                {"Rows", EventKind::KeyDown,
                 [this](EventArgs& a) {
                   if (a.keyCode == KeyCode::Enter) log.push_back("down Enter");
                 }},
                {"Rows", EventKind::KeyPress, [this](EventArgs& a) {
                   if (a.charCode == kCr) log.push_back("press Enter");
                 }}});
  }

  // Cells of a screen row as text.
  std::string cells(int row, int from, int count) const {
    std::u32string text;
    for (int c = from; c < from + count; ++c) text += t.screen().at(row, c).ch;
    return toUtf8(text);
  }
  // The text of a shown row of the list, trailing blanks left out.
  std::string shownRow(int line) const {
    std::string text = cells(kFirstRow + line, kTextColumn, kBarColumn - kTextColumn);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::string firstShown() const { return shownRow(0); }
  void check(std::function<void()> f) {
    t.then([this, f] {
      ++checks;
      f();
    });
  }
  void run() {
    try {
      ui.run("Lists");
    } catch (const ScriptExhausted&) {
    }
  }

  HeadlessTerminal t;
  Toolkit ui{t};
  std::shared_ptr<CountedRows> source;
  std::vector<std::string> log;
  int checks = 0;
};

class ListSnapshot : public ::testing::TestWithParam<int> {};

// The same form at 80 x 24 and 80 x 25: the list draws its first rows, the
// first selected in reverse video with the cursor on it, and the scroll bar's
// thumb at its top.
TEST_P(ListSnapshot, DrawsTheRowsItShowsWithTheSelectionHighlighted) {
  ListForm f(std::make_shared<CountedRows>(10), GetParam());
  f.check([&] {
    const char* expected[] = {
        "■────── Records ───────┐", "│ Name                 │", "│┌────────────────────┐│",
        "││Row 1              ▲││", "││Row 2              █││", "││Row 3              ░││",
        "││Row 4              ▼││", "│└────────────────────┘│", "│[ Close ]             │",
        "└──────────────────────┘",
    };
    for (int r = 0; r < 10; ++r)
      EXPECT_EQ(f.cells(r, 0, 24), expected[r]) << "row " << r << "\n" << f.t.dump();
    EXPECT_EQ(f.t.attrAt(kFirstRow, kTextColumn), attribute(kWhite, kBlack)) << "the selected row";
    EXPECT_EQ(f.t.attrAt(kFirstRow, kBarColumn - 1), attribute(kWhite, kBlack)) << "to the bar";
    EXPECT_EQ(f.t.attrAt(kFirstRow + 1, kTextColumn), attribute(kBlack, kWhite));
    EXPECT_TRUE(f.t.cursor().visible);
    EXPECT_EQ(f.t.cursor().row, kFirstRow);
    EXPECT_EQ(f.t.cursor().column, kTextColumn);
    EXPECT_EQ(f.ui.focusedControl(), "Rows") << "the list is the first tab stop";
  });
  f.run();
  EXPECT_EQ(f.checks, 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, ListSnapshot, ::testing::Values(24, 25));

// Keys over ten rows, four shown: the row selected after them, and the row
// shown first.
struct MoveCase {
  std::string what;
  std::vector<Key> keys;
  std::size_t selected;
  std::string firstShown;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

class ListMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ListMoves, MoveTheSelectionAndScrollItIntoView) {
  const MoveCase& c = GetParam();
  ListForm f(std::make_shared<CountedRows>(10));
  for (Key k : c.keys) f.t.press(k);
  f.check([&] {
    EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), c.selected);
    EXPECT_EQ(f.firstShown(), c.firstShown) << f.t.dump();
    EXPECT_EQ(f.ui.text("Lists", "Rows"), "Row " + std::to_string(c.selected + 1));
    EXPECT_EQ(f.t.cursor().row,
              kFirstRow + static_cast<int>(c.selected) - std::stoi(c.firstShown.substr(4)) + 1);
  });
  f.run();
  EXPECT_EQ(f.checks, 1);
  EXPECT_TRUE(f.log.empty()) << "moves raise no Click";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListMoves,
    ::testing::Values(
        MoveCase{"down moves the selection", {Key::Down}, 1, "Row 1"},
        MoveCase{"down past the last shown scrolls",
                 {Key::Down, Key::Down, Key::Down, Key::Down, Key::Down},
                 5,
                 "Row 3"},
        MoveCase{"up on the first row stays", {Key::Up}, 0, "Row 1"},
        MoveCase{"page down moves by the rows shown", {Key::PageDown}, 4, "Row 2"},
        MoveCase{"page up goes back by as many", {Key::PageDown, Key::PageDown, Key::PageUp}, 4, "Row 5"},
        MoveCase{
            "page down stops at the last row", {Key::PageDown, Key::PageDown, Key::PageDown}, 9, "Row 7"},
        MoveCase{"end goes to the last row", {Key::End}, 9, "Row 7"},
        MoveCase{"home goes back to the first", {Key::End, Key::Home}, 0, "Row 1"}),
    testing::CaseName());

TEST(ListBox, AClickSelectsItsRowAndRaisesClickWithIt) {
  ListForm f(std::make_shared<CountedRows>(10));
  f.t.click(kFirstRow + 2, kTextColumn + 5);
  f.check([&] {
    EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), 2u);
    EXPECT_EQ(f.t.attrAt(kFirstRow + 2, kTextColumn), attribute(kWhite, kBlack));
  });
  // The scroll bar's arrows scroll a row, leaving the selection; the border selects nothing.
  f.t.click(kFirstRow + kShown - 1, kBarColumn);
  f.check([&] {
    EXPECT_EQ(f.firstShown(), "Row 2");
    EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), 2u);
  });
  f.t.click(kFirstRow - 1, kTextColumn).click(kFirstRow, kTextColumn);
  f.check([&] { EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), 1u) << "the first row shown is row 2"; });
  f.t.click(kFirstRow, kBarColumn);
  f.check([&] { EXPECT_EQ(f.firstShown(), "Row 1"); });
  f.run();
  EXPECT_EQ(f.checks, 4);
  EXPECT_EQ(f.log, (std::vector<std::string>{"click 2", "click 1"}));
}

TEST(ListBox, TheWheelScrollsThreeRowsANotchAndLeavesTheSelection) {
  ListForm f(std::make_shared<CountedRows>(10));
  f.t.wheel(kFirstRow + 1, kTextColumn, +1);
  f.check([&] {
    EXPECT_EQ(f.firstShown(), "Row 4");
    EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), 0u);
    EXPECT_FALSE(f.t.cursor().visible) << "the selected row is out of view";
  });
  f.t.wheel(kFirstRow, kTextColumn, +1).wheel(kFirstRow, kTextColumn, +1);
  f.check([&] { EXPECT_EQ(f.firstShown(), "Row 7") << "no blank line under the last row"; });
  f.t.wheel(8, 3, -1);
  f.check([&] { EXPECT_EQ(f.firstShown(), "Row 7") << "the wheel over the button"; });
  f.t.wheel(kFirstRow, kTextColumn, -1);
  f.check([&] { EXPECT_EQ(f.firstShown(), "Row 4"); });
  // A key brings the selection back into view.
  f.t.press(Key::Down);
  f.check([&] {
    EXPECT_EQ(f.firstShown(), "Row 2");
    EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), 1u);
  });
  f.run();
  EXPECT_EQ(f.checks, 5);
  EXPECT_TRUE(f.log.empty());
}

TEST(ListBox, WithoutRowsItDrawsNothingSelectsNothingAndTakesKeysQuietly) {
  ListForm f(std::make_shared<CountedRows>(0));
  f.t.press(Key::Down)
      .press(Key::End)
      .press(Key::PageDown)
      .click(kFirstRow, kTextColumn)
      .wheel(kFirstRow, 3, 1);
  f.check([&] {
    for (int line = 0; line < kShown; ++line) EXPECT_EQ(f.shownRow(line), "");
    EXPECT_EQ(f.t.attrAt(kFirstRow, kTextColumn), attribute(kBlack, kWhite)) << "no row highlighted";
    EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), std::nullopt);
    EXPECT_EQ(f.ui.listCount("Lists", "Rows"), 0u);
    EXPECT_EQ(f.ui.text("Lists", "Rows"), "");
    EXPECT_FALSE(f.t.cursor().visible);
  });
  f.run();
  EXPECT_EQ(f.checks, 1);
  EXPECT_TRUE(f.log.empty()) << "a click on no row raises nothing";
  EXPECT_TRUE(f.source->asked.empty());
}

// Fewer rows than the list shows, and exactly as many: the selection moves
// within them and nothing scrolls.
TEST(ListBox, OneRowAndAScreenfulNeverScroll) {
  for (std::size_t rows : {std::size_t{1}, std::size_t{kShown}}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    ListForm f(std::make_shared<CountedRows>(rows));
    f.t.press(Key::End).press(Key::Down).press(Key::PageDown).wheel(kFirstRow, kTextColumn, +1);
    f.check([&] {
      EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), rows - 1);
      EXPECT_EQ(f.firstShown(), "Row 1");
      EXPECT_EQ(f.shownRow(static_cast<int>(rows) - 1), "Row " + std::to_string(rows));
      if (rows < kShown) {
        EXPECT_EQ(f.shownRow(static_cast<int>(rows)), "");
      }
    });
    f.t.click(kFirstRow + kShown - 1, kTextColumn);
    f.run();
    EXPECT_EQ(f.checks, 1);
    EXPECT_EQ(f.log, rows == kShown ? std::vector<std::string>{"click 3"} : std::vector<std::string>{});
  }
}

// Over a million rows the list asks only for those it brings into view, each
// once while it stays in view.
TEST(ListBox, OverAMillionRowsOnlyTheShownRowsAreAskedFor) {
  constexpr std::size_t kMillion = 1'000'000;
  ListForm f(std::make_shared<CountedRows>(kMillion));
  f.check([&] {
    EXPECT_EQ(f.source->asked, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(f.ui.listCount("Lists", "Rows"), kMillion);
    f.source->asked.clear();
  });
  f.t.press(Key::End);
  f.check([&] {
    EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), kMillion - 1);
    EXPECT_EQ(f.firstShown(), "Row 999997");
    EXPECT_EQ(f.source->asked,
              (std::vector<std::size_t>{kMillion - 4, kMillion - 3, kMillion - 2, kMillion - 1}));
    EXPECT_EQ(f.cells(kFirstRow + kShown - 2, kBarColumn, 1), "█") << "the thumb at the bottom";
    f.source->asked.clear();
  });
  f.t.press(Key::Up).press(Key::Up).press(Key::Up).press(Key::Up);
  f.check([&] {
    EXPECT_EQ(f.firstShown(), "Row 999996");
    EXPECT_EQ(f.source->asked, (std::vector<std::size_t>{kMillion - 5})) << "one row came into view";
  });
  f.run();
  EXPECT_EQ(f.checks, 3);
  EXPECT_EQ(f.source->countsAsked, 1);
}

// A source that learns its count as it goes: End goes to the last row known,
// and asks again while the count is not exact.
TEST(ListBox, ACountNotYetExactIsAskedAgainAtTheLastRowKnown) {
  ListForm f(std::make_shared<CountedRows>(25, 10, 10));
  f.t.press(Key::End);
  f.check([&] {
    EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), 19u);
    EXPECT_EQ(f.ui.listCount("Lists", "Rows"), 20u);
  });
  f.t.press(Key::Down);
  f.check([&] { EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), 20u); });
  f.t.press(Key::End).press(Key::End);
  f.check([&] {
    EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), 24u);
    EXPECT_EQ(f.source->countsAsked, 3) << "once exact, never again";
  });
  f.run();
  EXPECT_EQ(f.checks, 3);
}

TEST(ListBox, RefreshReadsTheRowsAgainAndKeepsTheSelectionWithinThem) {
  ListForm f(std::make_shared<CountedRows>(10));
  f.check([&] {
    f.ui.setListIndex("Lists", "Rows", 8);
    EXPECT_THROW(f.ui.setListIndex("Lists", "Rows", 10), std::logic_error);
  });
  f.t.press(Key::F2);  // a key the list leaves alone, for the screen to be drawn again
  f.check([&] {
    EXPECT_EQ(f.firstShown(), "Row 6") << "the row set is scrolled into view";
    f.source->resize(5);
    f.source->prefix = "Item ";
    f.ui.refreshList("Lists", "Rows");
  });
  f.t.press(Key::F2);
  f.check([&] {
    EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), 4u);
    EXPECT_EQ(f.firstShown(), "Item 2");
    EXPECT_EQ(f.ui.text("Lists", "Rows"), "Item 5");
  });
  f.run();
  EXPECT_EQ(f.checks, 3);
}

// Enter reaches the list's handlers as it reaches a text box's, for the
// form module to act on the selected row.
TEST(ListBox, EnterGoesToTheListsKeyDownAndKeyPress) {
  ListForm f(std::make_shared<CountedRows>(3));
  f.t.press(Key::Down).press(Key::Enter);
  f.check([&] { EXPECT_EQ(f.ui.listIndex("Lists", "Rows"), 1u); });
  f.run();
  EXPECT_EQ(f.checks, 1);
  EXPECT_EQ(f.log, (std::vector<std::string>{"down Enter", "press Enter"}));
}

TEST(ListBox, ListPropertiesRefuseAControlThatIsNoList) {
  HeadlessTerminal t;
  Toolkit ui(t);
  ui.declare(kForm);
  EXPECT_THROW(ui.listIndex("Lists", "Close"), std::logic_error);
  EXPECT_THROW(ui.setListSource("Lists", "Header", nullptr), std::logic_error);
  EXPECT_THROW(ui.setText("Lists", "Rows", "x"), std::logic_error) << "a list's text is its selected row's";
  EXPECT_EQ(ui.listIndex("Lists", "Rows"), std::nullopt) << "a list without a source has no rows";
  Toolkit other(t);
  EXPECT_THROW(other.declare(kForm, {{"Rows", EventKind::Load, [](EventArgs&) {}}}), Failure)
      << "a list raises Click, KeyDown and KeyPress, no Load";
}

}  // namespace
}  // namespace kivoran::ui
