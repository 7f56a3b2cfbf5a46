// SPDX-License-Identifier: MIT
// The record list on the headless terminal: opened over the record form
// by Ctrl+L or Options > Record List, narrowed as a text is typed, moved
// in by the keys from the filter box and in the list, by clicks and the
// wheel; Enter makes the chosen record the record form's own, Esc changes
// nothing. The search index is built the first time, and kept in step by
// the record form's writes from then on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "store/matching_records.h"
#include "store/people_table.h"
#include "store/search_index.h"
#include "support/case_name.h"
#include "support/contact_tables.h"
#include "support/file_size_limit.h"
#include "support/program_harness.h"
#include "support/trimmed.h"

namespace kivoran {
namespace {

using testing::ProgramHarness;
using testing::trimmed;
using ui::ctrl;
using ui::Key;

// Where the list is on the screen: the dialog's client area starts at
// row 3, column 3; the list's rows are screen rows 8 to 19, their text
// from column 6, its scroll bar at column 74.
constexpr int kFirstRow = 8;
constexpr int kShownRows = 12;
constexpr int kTextColumn = 6;
constexpr int kCountRow = 21;

// Clark, Adams, Baker and Müller in the order they were added, so that no
// order is the order of insertion.
const testing::Records kFour = {
    {"Clark", "555-3", "golf", "", "", ""},
    {"Adams", "555-1", "tennis", "", "", ""},
    {"Müller Hans", "555-4", "chess", "", "", ""},
    {"Baker", "555-2", "hamuli", "", "", ""},
};

testing::Records numbered(int count) {
  testing::Records records;
  for (int n = 1; n <= count; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Person %03d", n);
    records.push_back({name, std::to_string(1000 + n), n % 2 ? "odd" : "even", "", "", ""});
  }
  return records;
}

class RecordList : public ::testing::Test {
 protected:
  ui::HeadlessTerminal& t() { return h.terminal(); }

  // A folder holding the records and named fields, up to the record form.
  ui::HeadlessTerminal& startWith(const testing::Records& records) {
    h.folder().write("KIVORAN.CFG", "\"Name\",\"Phone\",\"Notes\",\"F4\",\"F5\",\"F6\",\"LPT1\"\r\n");
    testing::makeTable(h.folder().path(), records);
    return h.passStartScreen(0);
  }

  std::string shownName() { return trimmed(h.ui().text("Names", "Text1")); }
  // Cells of a screen row as text, trailing blanks left out.
  std::string cells(int row, int from, int count) {
    std::u32string text;
    for (int c = from; c < from + count; ++c) text += t().screen().at(row, c).ch;
    return trimmed(toUtf8(text));
  }
  // The names the list shows, top to bottom.
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (int r = kFirstRow; r < kFirstRow + kShownRows; ++r) {
      const std::string name = cells(r, kTextColumn, 23);
      if (name.empty()) break;
      names.push_back(name);
    }
    return names;
  }
  std::string countLine() { return cells(kCountRow, kTextColumn, 68); }
  std::size_t selected() { return h.ui().listIndex("frmList", "lstRecords").value_or(999); }
  bool listOpen() { return h.ui().isVisible("frmList"); }

  // A check at this point of the script; run() makes sure each ran.
  void check(std::function<void()> f) {
    ++queued;
    t().then([this, f] {
      ++checks;
      f();
    });
  }
  void run() {
    EXPECT_TRUE(h.run().scriptRanOut) << t().dump();
    EXPECT_EQ(checks, queued) << "the script stopped early";
  }

  ProgramHarness h;
  int queued = 0, checks = 0;
};

TEST_F(RecordList, OpensOnTheSortOrderWithAHeaderAndTheCount) {
  startWith(kFour).press(ctrl('l'));
  check([&] {
    EXPECT_TRUE(listOpen());
    EXPECT_EQ(h.ui().focusedControl(), "txtFilter");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Adams", "Baker", "Clark", "Müller Hans"}));
    EXPECT_EQ(selected(), 0u);
    EXPECT_EQ(countLine(), "4 of 4 records");
    EXPECT_TRUE(t().shows("Name                    Phone                 Notes")) << t().dump();
    EXPECT_TRUE(t().shows("Adams                   555-1                 tennis")) << t().dump();
  });
  run();
}

// Typed a key at a time: every word must match, in any field and any
// order; three characters anywhere, one or two the start of a word; case
// and accents aside.
TEST_F(RecordList, TypingNarrowsTheListByTheRuleAtEachKey) {
  startWith(kFour).press(ctrl('l')).type("mu");
  check([&] {
    EXPECT_EQ(listed(), (std::vector<std::string>{"Müller Hans"}))
        << "not Baker, whose hamuli holds mu inside";
    EXPECT_EQ(countLine(), "1 of 4 records");
  });
  t().type("l");
  check([&] { EXPECT_EQ(listed(), (std::vector<std::string>{"Baker", "Müller Hans"})) << "mul anywhere"; });
  t().press(Key::Backspace).press(Key::Backspace).press(Key::Backspace).type("muller");
  check([&] { EXPECT_EQ(listed(), (std::vector<std::string>{"Müller Hans"})); });
  t().type(" CHESS");
  check([&] { EXPECT_EQ(listed(), (std::vector<std::string>{"Müller Hans"})); });
  t().type("x");
  check([&] {
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(countLine(), "0 of 4 records");
  });
  t().press(Key::Home);  // moves in the list, which has no rows: nothing
  t().press(Key::Enter);
  check([&] {
    EXPECT_TRUE(listOpen()) << "nothing to choose";
    ASSERT_EQ(t().tones().size(), 1u);
    EXPECT_EQ(t().tones()[0].hertz, 100);
  });
  run();
}

struct MoveCase {
  std::string what;
  bool inTheList;  // Tab first; else the keys go to the filter box
  std::vector<Key> keys;
  std::size_t selected;
  std::string firstShown;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

class RecordListMoves : public RecordList, public ::testing::WithParamInterface<MoveCase> {};

// 30 records, 12 shown: the keys move the selection and scroll it into
// view alike, whether the filter box or the list has the focus.
TEST_P(RecordListMoves, MoveTheSelection) {
  const MoveCase& c = GetParam();
  startWith(numbered(30)).press(ctrl('l'));
  if (c.inTheList) t().press(Key::Tab);
  for (Key key : c.keys) t().press(key);
  check([&] {
    EXPECT_EQ(h.ui().focusedControl(), c.inTheList ? "lstRecords" : "txtFilter");
    EXPECT_EQ(selected(), c.selected);
    ASSERT_FALSE(listed().empty());
    EXPECT_EQ(listed().front(), c.firstShown);
    EXPECT_EQ(h.ui().text("frmList", "txtFilter"), "") << "the keys edit nothing";
  });
  run();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RecordListMoves,
    ::testing::Values(MoveCase{"down twice in the box", false, {Key::Down, Key::Down}, 2, "Person 001"},
                      MoveCase{"up at the top in the box", false, {Key::Up}, 0, "Person 001"},
                      MoveCase{"page down in the box", false, {Key::PageDown}, 12, "Person 002"},
                      MoveCase{"end in the box", false, {Key::End}, 29, "Person 019"},
                      MoveCase{"end then home in the box", false, {Key::End, Key::Home}, 0, "Person 001"},
                      MoveCase{"page down twice then up a page in the box",
                               false,
                               {Key::PageDown, Key::PageDown, Key::PageUp},
                               12,
                               "Person 013"},
                      MoveCase{"down in the list", true, {Key::Down}, 1, "Person 001"},
                      MoveCase{"page down past the end in the list",
                               true,
                               {Key::PageDown, Key::PageDown, Key::PageDown},
                               29,
                               "Person 019"},
                      MoveCase{"end then up in the list", true, {Key::End, Key::Up}, 28, "Person 019"}),
    testing::CaseName{});

// Enter makes the chosen record the current one, in the record form's own
// order (here Phone), so that Next goes on from it; Esc leaves everything.
TEST_F(RecordList, EnterShowsTheChosenRecordAndNextGoesOnFromIt) {
  startWith(kFour).click(9, 57);  // the sort option Phone
  t().press(ctrl('l'));
  check([&] {
    EXPECT_EQ(listed(), (std::vector<std::string>{"Adams", "Baker", "Clark", "Müller Hans"}))
        << "555-1 to 555-4";
  });
  t().press(Key::Down).press(Key::Down).press(Key::Enter);
  check([&] {
    EXPECT_FALSE(h.ui().isLoaded("frmList"));
    EXPECT_EQ(shownName(), "Clark");
    EXPECT_EQ(h.ui().focusedControl(), "Text1");
    EXPECT_EQ(h.state().people.currentIndex(), "TelIndex");
  });
  t().press(ui::alt('n'));
  check([&] { EXPECT_EQ(shownName(), "Müller Hans") << "555-4 after 555-3"; });
  t().press(ctrl('l')).type("ada").press(Key::Esc);
  check([&] {
    EXPECT_FALSE(h.ui().isLoaded("frmList"));
    EXPECT_EQ(shownName(), "Müller Hans");
  });
  t().press(ui::alt('l'));
  check([&] { EXPECT_EQ(shownName(), "Clark") << "the table stayed where the form was"; });
  run();
}

// A click selects the line clicked; the wheel scrolls, leaving the
// selection; OK chooses.
TEST_F(RecordList, AClickSelectsALineAndTheWheelScrolls) {
  startWith(numbered(30)).press(ctrl('l')).click(kFirstRow + 3, 20);
  check([&] {
    EXPECT_EQ(selected(), 3u);
    EXPECT_EQ(h.ui().focusedControl(), "lstRecords");
  });
  t().wheel(kFirstRow + 5, 20, 2);
  check([&] {
    EXPECT_EQ(listed().front(), "Person 007");
    EXPECT_EQ(selected(), 3u);
  });
  t().click(4, 55);  // OK
  check([&] { EXPECT_EQ(shownName(), "Person 004"); });
  run();
}

// None, one, a screenful and one more: the count and the scroll bar.
TEST_F(RecordList, ShowsNoneOneAndAScreenful) {
  startWith(numbered(13)).press(ctrl('l')).type("person 0");
  check([&] {
    EXPECT_EQ(listed().size(), 12u);
    EXPECT_EQ(countLine(), "13 of 13 records");
  });
  t().type("13");
  check([&] {
    EXPECT_EQ(listed(), (std::vector<std::string>{"Person 013"}));
    EXPECT_EQ(countLine(), "1 of 13 records");
  });
  t().type("4");
  check([&] { EXPECT_EQ(countLine(), "0 of 13 records"); });
  run();
}

// More matches than the index hands over at once: the first screenful
// shows at once with the matches known so far, and the count follows
// while nobody types.
TEST_F(RecordList, ACountThatLagsShowsWhatIsKnownUntilCounted) {
  std::vector<std::string> counts;
  startWith(numbered(records::MatchingRecords::kFewMatches + 100)).press(ctrl('l')).then([&] {
    t().watchPresents([&] {
      if (counts.empty() || counts.back() != countLine()) counts.push_back(countLine());
    });
  });
  t().type("p");
  check([&] {
    EXPECT_EQ(counts, (std::vector<std::string>{"64+ of 2148 records", "2148 of 2148 records"}));
    EXPECT_EQ(listed().front(), "Person 001");
  });
  t().press(Key::End);
  check([&] { EXPECT_EQ(listed().back(), "Person 999") << "after Person 2148, as the text order has it"; });
  run();
}

// The first opening in a file without the search index builds it, the
// count line telling how far; from then on the record form's Save, Add
// and Delete keep it in step, and the list shows each change when it
// opens again, another program's too.
TEST_F(RecordList, BuildsTheIndexOnceAndShowsTheFormsChanges) {
  std::vector<std::string> progress;
  t().watchPresents([&] {
    const std::string line = t().row(kCountRow);
    if (line.find("Building the search index") != std::string::npos) progress.push_back(countLine());
  });
  startWith(kFour).then([&] { EXPECT_FALSE(h.state().people.search().exists()); }).press(ctrl('l'));
  check([&] {
    EXPECT_TRUE(h.state().people.search().exists());
    EXPECT_EQ(progress, (std::vector<std::string>{"Building the search index (once): 4 of 4 records"}));
    EXPECT_EQ(countLine(), "4 of 4 records");
  });
  // Add Zola, change Clark into Clarke, delete Adams.
  t().press(Key::Esc).press(ui::alt('a')).type("Zola").press(ui::alt('s'));
  t().press(ctrl('l')).type("cla").press(Key::Enter);
  for (int n = 0; n < 5; ++n) t().press(Key::Right);
  t().type("e").press(ui::alt('s'));
  t().press(ctrl('l')).type("adams").press(Key::Enter).press(ui::alt('d')).press(Key::Enter);
  t().press(ctrl('l'));
  check([&] {
    EXPECT_EQ(listed(), (std::vector<std::string>{"Baker", "Clarke", "Müller Hans", "Zola"}));
    EXPECT_TRUE(h.state().people.search().problems().empty());
  });
  t().type("zol");
  check([&] { EXPECT_EQ(listed(), (std::vector<std::string>{"Zola"})); });
  t().press(Key::Esc).then([&] {
    records::PeopleTable other;
    other.open(h.folder() / "KIVORAN.MDB");
    records::PeopleRecord record;
    record.setField(1, "Yates");
    other.insert(record);
  });
  t().press(ctrl('l')).type("yat");
  check([&] {
    EXPECT_EQ(listed(), (std::vector<std::string>{"Yates"}));
    EXPECT_EQ(progress.size(), 1u) << "built once";
  });
  run();
}

// A record another program deletes while the list shows it: choosing it
// says so, the record form keeps its record, and the list is made again.
TEST_F(RecordList, ARecordDeletedMeanwhileIsReportedAndTheListMadeAgain) {
  startWith(kFour).press(ctrl('l')).then([&] {
    records::PeopleTable other;
    other.open(h.folder() / "KIVORAN.MDB");
    other.selectOrder(1);
    other.seekEqual("Baker");
    other.deleteCurrent();
  });
  t().press(Key::Down).press(Key::Enter);
  check([&] { EXPECT_TRUE(t().shows("This record was deleted by another program.")); });
  t().press(Key::Enter);
  check([&] {
    EXPECT_TRUE(listOpen());
    EXPECT_EQ(listed(), (std::vector<std::string>{"Adams", "Clark", "Müller Hans"}));
    EXPECT_EQ(shownName(), "Adams");
  });
  t().press(Key::Esc).press(ui::alt('n'));
  check([&] { EXPECT_EQ(shownName(), "Clark") << "the table is where the form was"; });
  run();
}

// Where the index cannot be made (the disk full), the list says so and
// finds the records all the same, without it.
TEST_F(RecordList, WithoutTheIndexItFindsTheSameRecords) {
  std::optional<testing::FileSizeLimit> full;
  startWith(kFour).then([&] { full.emplace(0); }).press(ctrl('l'));
  check([&] { EXPECT_TRUE(t().shows("the search index, more slowly")) << t().dump(); });
  t().press(Key::Enter).then([&] { full.reset(); }).type("mu");
  check([&] {
    EXPECT_FALSE(h.state().people.search().exists());
    EXPECT_EQ(listed(), (std::vector<std::string>{"Müller Hans"}));
    EXPECT_EQ(countLine(), "1 of 4 records");
  });
  run();
}

// Options > Record List opens it as Ctrl+L does.
TEST_F(RecordList, OpensFromTheOptionsMenu) {
  startWith(kFour).press(ui::alt('o'));
  check([&] { EXPECT_TRUE(t().shows("Record List...    Ctrl+L")) << t().dump(); });
  t().press(Key::Down).press(Key::Enter);
  check([&] { EXPECT_TRUE(listOpen()); });
  run();
}

}  // namespace
}  // namespace kivoran
