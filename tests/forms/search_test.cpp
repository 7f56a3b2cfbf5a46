// SPDX-License-Identifier: MIT
// The search dialog on the headless terminal: the five operators on a table
// with and without equal names, how keys compare, the prompt, a miss, a hit,
// the ways to close the dialog, and a data file held by another process.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "forms/kivsrch.h"
#include "forms/names.h"
#include "store/people_table.h"
#include "support/case_name.h"
#include "support/locked_data_file.h"
#include "support/program_harness.h"
#include "support/settings_files.h"
#include "support/trimmed.h"

namespace kivoran {
namespace {

using records::PeopleRecord;
using testing::ProgramHarness;
using ui::alt;
using ui::Key;

// A contact of a fixture: the name searched for, and a label (in field 3)
// that tells records of equal names apart.
struct Card {
  std::string name;
  std::string label;
};

// Where things are on the screen. The record form's client area starts at
// row 6, column 6; the dialog's at row 7, column 13.
constexpr int kNameRow = 8;
constexpr int kTextColumn = 18;
constexpr int kSortOptionColumn = 57;  // sort option n is on the row of box n
constexpr int kPromptRow = 8;
constexpr int kPromptLeft = 13;
constexpr int kPromptWidth = 56;
struct Cell {
  int row, column;
};
// The criteria options "=", ">", "<", ">=" and "<=", by their Index.
constexpr std::array<Cell, 5> kCriterion = {{{13, 18}, {14, 18}, {15, 18}, {13, 34}, {14, 34}}};
constexpr Cell kCancelButton{13, 63};
constexpr Cell kCloseBox{6, 12};
constexpr Cell kCloseCommand{13, 15};  // in the control menu the close box opens

using testing::trimmed;

std::string padded(std::string text) { return text + std::string(35 - text.size(), ' '); }

const std::vector<Card> kThree = {{"Adams", "Adams"}, {"Baker", "Baker"}, {"Clark", "Clark"}};
// Two Bakers, added in this order: the first added comes first among them.
const std::vector<Card> kTwoBakers = {
    {"Baker", "Baker 1"}, {"Clark", "Clark"}, {"Adams", "Adams"}, {"Baker", "Baker 2"}};
const std::string kLongName = "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddddddd";  // longer than a field
const std::vector<Card> kKeyTexts = {
    {"Smith", "Smith"}, {"Émile", "Émile"}, {"", "blank"}, {kLongName, "long"}};

class RecordSearch : public ::testing::Test {
 protected:
  ui::HeadlessTerminal& t() { return h.terminal(); }

  // The first start in the empty folder, then the cards put into the table
  // (the first over the blank record of the new file), the first shown.
  ui::HeadlessTerminal& startWith(const std::vector<Card>& cards) {
    return h.passStartScreen(2).then([this, cards] { seed(cards); });
  }

  void seed(const std::vector<Card>& cards) {
    records::PeopleTable& people = h.state().people;
    people.first();
    for (std::size_t i = 0; i < cards.size(); ++i) {
      PeopleRecord record;
      record.setField(1, cards[i].name);
      // Phone numbers in the reverse order of the cards: 555-3, 555-2, 555-1 in kThree.
      record.setField(2, "555-" + std::to_string(cards.size() - i));
      record.setField(3, cards[i].label);
      if (i == 0) {
        people.updateCurrent(record);
      } else {
        people.insert(record);
      }
    }
    h.program().names().ShowFirstRecord();
  }

  ui::HeadlessTerminal& click(Cell at) { return t().click(at.row, at.column); }

  std::string box(int field) { return h.ui().text(Names::kForm, Names::fieldBox(field)); }
  std::string shownName() { return trimmed(box(1)); }
  std::string shownLabel() { return trimmed(box(3)); }
  bool criterionSelected(int index) { return h.ui().value(Kivsrch::kForm, "optCriteria", index); }

  // The title of the message box whose text is on the screen: on the
  // box's top line, two rows above its one line of text.
  std::string messageBoxTitleAbove(std::string_view text) {
    for (int r = 2; r < t().rows(); ++r)
      if (t().row(r).find(text) != std::string::npos) return t().row(r - 2);
    return {};
  }

  // The screen column where the text begins on the row, or -1.
  int columnOf(int row, std::string_view text) {
    const std::u32string cells = toUtf32(t().row(row));
    const std::size_t at = cells.find(toUtf32(text));
    return at == std::u32string::npos ? -1 : static_cast<int>(at);
  }

  void runToTheEnd() {
    auto result = h.run();
    EXPECT_TRUE(result.scriptRanOut) << "the program ended with status " << result.status << "\n"
                                     << t().dump();
  }

  ProgramHarness h;
};

// One search on a fixture sorted by name: the record it finds, by its label,
// or nothing.
struct SearchCase {
  std::string what;
  const std::vector<Card>* cards;
  int criterion;  // Index of the criteria option
  std::string key;
  std::string found;  // empty: nothing is found
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.what; }

class Search : public RecordSearch, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Search, FindsTheRecordOrNothing) {
  const SearchCase& c = GetParam();
  startWith(*c.cards).press(alt('f')).type(c.key);
  click(kCriterion[static_cast<std::size_t>(c.criterion)]).press(Key::Enter).then([&] {
    if (c.found.empty()) {
      EXPECT_TRUE(t().shows(Kivsrch::kNotFound)) << t().dump();
      return;
    }
    EXPECT_FALSE(h.ui().isLoaded(Kivsrch::kForm)) << t().dump();
    EXPECT_EQ(shownLabel(), c.found);
    PeopleRecord current;
    h.state().people.read(current);
    EXPECT_EQ(trimmed(current.field(3)), c.found) << "the record shown is the current one";
  });
  runToTheEnd();
}

// A key, and the record found by each criterion in the order of their
// Index: =, >, <, >=, <=. Empty: nothing is found.
struct OperatorRow {
  const char* key;
  std::array<const char*, 5> found;
};

const OperatorRow kOnThree[] = {
    {"Baker", {"Baker", "Clark", "Adams", "Baker", "Baker"}},
    {"Adams", {"Adams", "Baker", "", "Adams", "Adams"}},
    {"Zz", {"", "", "Clark", "", "Clark"}},
    {"A", {"", "Adams", "", "Adams", ""}},
    {"Clark", {"Clark", "", "Baker", "Clark", "Clark"}},
};

const OperatorRow kOnTwoBakers[] = {
    {"Baker", {"Baker 1", "Clark", "Adams", "Baker 1", "Baker 2"}},
    {"Adams", {"Adams", "Baker 1", "", "Adams", "Adams"}},
    {"Zz", {"", "", "Clark", "", "Clark"}},
    {"A", {"", "Adams", "", "Adams", ""}},
    {"Clark", {"Clark", "", "Baker 2", "Clark", "Clark"}},
};

std::vector<SearchCase> operatorCases() {
  constexpr std::array<const char*, 5> kWords = {"equal to", "greater than", "less than", "at least",
                                                 "at most"};
  std::vector<SearchCase> cases;
  auto add = [&](const char* fixture, const std::vector<Card>& cards, std::span<const OperatorRow> rows) {
    for (const OperatorRow& row : rows) {
      for (int criterion = 0; criterion < 5; ++criterion) {
        const std::string found = row.found[static_cast<std::size_t>(criterion)];
        cases.push_back({std::string(fixture) + " " + kWords[static_cast<std::size_t>(criterion)] + " " +
                             row.key + " finds " + (found.empty() ? "nothing" : found),
                         &cards, criterion, row.key, found});
      }
    }
  };
  add("three names", kThree, kOnThree);
  add("two Bakers", kTwoBakers, kOnTwoBakers);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Operators, Search, ::testing::ValuesIn(operatorCases()), testing::CaseName());

INSTANTIATE_TEST_SUITE_P(
    KeyTexts, Search,
    ::testing::Values(
        SearchCase{"case is ignored: smith finds Smith", &kKeyTexts, 0, "smith", "Smith"},
        SearchCase{"accents of the record are ignored: emile finds Émile", &kKeyTexts, 0, "emile", "Émile"},
        SearchCase{"accents of the key are ignored: Smíth finds Smith", &kKeyTexts, 0, "Smíth", "Smith"},
        SearchCase{"a beginning is not equal: Smi finds nothing", &kKeyTexts, 0, "Smi", ""},
        SearchCase{"trailing spaces are ignored", &kKeyTexts, 0, "Smith   ", "Smith"},
        SearchCase{"an empty key equals the blank record", &kKeyTexts, 0, "", "blank"},
        SearchCase{"greater than an empty key is the first named record", &kKeyTexts, 1, "", "long"},
        SearchCase{"less than an empty key is nothing", &kKeyTexts, 2, "", ""},
        SearchCase{"a key longer than a field equals the record saved from it", &kKeyTexts, 0, kLongName,
                   "long"}),
    testing::CaseName());

TEST_F(RecordSearch, ThePromptNamesTheFieldOfTheSortOrderAndEqualIsSelected) {
  h.folder().write("KIVORAN.CFG",
                   testing::settingsLine({"Name", "Phone", "Notes", "Town", "Mail", "Web"}, "LPT1"));
  const std::string prompt = "Please enter the Phone data to search for...";
  h.passStartScreen(1)
      .then([&] { seed(kThree); })
      .click(kNameRow + 1, kSortOptionColumn)  // sort by Phone
      .then([&] { EXPECT_EQ(shownName(), "Clark") << "555-1 comes first by phone"; })
      .press(alt('f'))
      .then([&] {
        const int centred = kPromptLeft + (kPromptWidth - static_cast<int>(prompt.size())) / 2;
        EXPECT_EQ(columnOf(kPromptRow, prompt), centred) << t().dump();
        for (int index = 0; index < 5; ++index) EXPECT_EQ(criterionSelected(index), index == 0) << index;
        EXPECT_EQ(h.state().searchOperator, "=");
        EXPECT_EQ(h.ui().focusedControl(), "txtSearch");
      })
      .type("555-2")
      .press(Key::Enter)
      .then([&] { EXPECT_EQ(shownName(), "Baker") << "the search goes through the Phone order"; });
  runToTheEnd();
}

TEST_F(RecordSearch, AMissKeepsTheDialogWithItsKeyAndOperatorAndShowsTheFirstRecord) {
  startWith(kThree).press(Key::End).press(alt('f')).type("Zz");
  click(kCriterion[1])
      .press(Key::Enter)
      .then([&] {
        EXPECT_TRUE(t().shows(Kivsrch::kNotFound)) << t().dump();
        EXPECT_NE(messageBoxTitleAbove(Kivsrch::kNotFound).find("Record Search"), std::string::npos)
            << t().dump();
      })
      .press(Key::Enter)
      .then([&] {
        EXPECT_EQ(h.ui().activeForm(), Kivsrch::kForm);
        EXPECT_EQ(h.ui().text(Kivsrch::kForm, "txtSearch"), "Zz");
        EXPECT_TRUE(criterionSelected(1));
        EXPECT_EQ(h.state().searchOperator, ">");
        EXPECT_EQ(shownName(), "Adams") << "the record form is back on the first record";
      })
      .press(Key::Esc)
      .then([&] {
        EXPECT_FALSE(h.ui().isLoaded(Kivsrch::kForm));
        EXPECT_EQ(shownName(), "Adams");
      })
      .click(kNameRow, kTextColumn)
      .press(Key::Up)
      .then([&] { EXPECT_EQ(shownName(), "Baker") << "the table is on the first record too"; });
  runToTheEnd();
}

TEST_F(RecordSearch, AHitAfterAMissShowsTheRecordAndNextGoesOnFromIt) {
  startWith(kThree)
      .press(alt('a'))
      .press(alt('f'))
      .type("Bakr")
      .press(Key::Enter)
      .then([&] { EXPECT_TRUE(t().shows(Kivsrch::kNotFound)) << t().dump(); })
      .press(Key::Enter)
      .press(Key::Backspace)
      .type("er")
      .press(Key::Enter)
      .then([&] {
        EXPECT_FALSE(h.ui().isLoaded(Kivsrch::kForm)) << t().dump();
        EXPECT_EQ(h.ui().activeForm(), Names::kForm);
        EXPECT_EQ(box(1), padded("Baker")) << "the field at its full width";
        EXPECT_EQ(h.state().foundRecord.field(1), padded("Baker"));
        EXPECT_EQ(h.state().peopleRecord.field(1), padded("Adams"))
            << "the record form's buffer is left alone";
        EXPECT_EQ(h.state().addingRecord, 1) << "and so is its adding flag";
      })
      .press(alt('n'))
      .then([&] { EXPECT_EQ(shownName(), "Clark"); });
  runToTheEnd();
}

// Closing the dialog without a search, after choosing a key and an operator.
struct CloseCase {
  const char* what;
  void (*close)(ui::HeadlessTerminal&);
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.what; }

class CloseWithoutSearch : public RecordSearch, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWithoutSearch, LeavesTheRecordFormAndThePositionAsTheyWere) {
  startWith(kThree).press(Key::Up).type("x").press(alt('f')).type("Clark");
  click(kCriterion[1]);
  GetParam().close(t());
  t().then([&] {
       EXPECT_FALSE(h.ui().isLoaded(Kivsrch::kForm)) << t().dump();
       EXPECT_EQ(h.ui().activeForm(), Names::kForm);
       EXPECT_EQ(shownName(), "xBaker") << "the edit stays shown";
     })
      .press(alt('f'))
      .then([&] {
        EXPECT_TRUE(criterionSelected(0)) << "each opening starts at =";
        EXPECT_FALSE(criterionSelected(1));
        EXPECT_EQ(h.state().searchOperator, "=");
        EXPECT_EQ(h.ui().text(Kivsrch::kForm, "txtSearch"), "");
      })
      .press(Key::Esc)
      .click(kNameRow, kTextColumn)
      .press(Key::Up)
      .then([&] { EXPECT_EQ(shownName(), "Clark") << "the table stayed on Baker"; });
  runToTheEnd();
}

void pressEsc(ui::HeadlessTerminal& terminal) { terminal.press(Key::Esc); }
void clickCancel(ui::HeadlessTerminal& terminal) { terminal.click(kCancelButton.row, kCancelButton.column); }
void chooseCloseFromTheCloseBox(ui::HeadlessTerminal& terminal) {
  terminal.click(kCloseBox.row, kCloseBox.column).click(kCloseCommand.row, kCloseCommand.column);
}

INSTANTIATE_TEST_SUITE_P(
    ThreeWays, CloseWithoutSearch,
    ::testing::Values(CloseCase{"Esc", pressEsc}, CloseCase{"the Cancel button", clickCancel},
                      CloseCase{"Close in the menu of the close box", chooseCloseFromTheCloseBox}),
    testing::CaseName());

TEST_F(RecordSearch, ASearchOnALockedFileIsReportedAndTheDialogStaysForAnotherTry) {
  h.state().people = records::PeopleTable(std::chrono::milliseconds(20));
  std::unique_ptr<testing::LockedDataFile> lock;
  std::string errorBox;
  startWith(kThree)
      .then([&] {
        lock = std::make_unique<testing::LockedDataFile>(h.folder().path() / records::kDataFileName);
      })
      .press(alt('f'))
      .type("Baker")
      .press(Key::Enter)
      .then([&] {
        errorBox = t().dump();
        EXPECT_NE(messageBoxTitleAbove("Error: KIVORAN.MDB is in use by another").find("Error!"),
                  std::string::npos)
            << errorBox;
      })
      .press(Key::Enter)
      .then([&] {
        EXPECT_EQ(h.ui().activeForm(), Kivsrch::kForm);
        EXPECT_EQ(h.ui().text(Kivsrch::kForm, "txtSearch"), "Baker");
        EXPECT_EQ(shownName(), "Adams");
        lock->release();
      })
      .press(Key::Enter)
      .then([&] {
        EXPECT_FALSE(h.ui().isLoaded(Kivsrch::kForm)) << t().dump();
        EXPECT_EQ(shownName(), "Baker");
      })
      .press(alt('n'))
      .then([&] { EXPECT_EQ(shownName(), "Clark"); });
  runToTheEnd();
  EXPECT_NE(errorBox.find("try again in a moment"), std::string::npos) << errorBox;
}

}  // namespace
}  // namespace kivoran
