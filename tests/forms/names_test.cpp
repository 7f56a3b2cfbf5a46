// SPDX-License-Identifier: MIT
// The record form on the headless terminal: browsing, the ends of the table,
// add, save, delete, the Enter and Tab keys, the four record keys, the sort
// options and what a later start finds in the data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "forms/names.h"
#include "store/people_table.h"
#include "support/case_name.h"
#include "support/program_harness.h"
#include "support/trimmed.h"

namespace kivoran {
namespace {

using records::PeopleRecord;
using testing::ProgramHarness;
using ui::alt;
using ui::Key;

using Contact = std::vector<std::string>;  // the six fields, Nam first

// Where the record form's controls are on the screen: its client area starts
// at row 6, column 6.
constexpr int kTextColumn = 6 + 12;
// With the client area at column 6, this is screen column 57; the text boxes start at column 18.
constexpr int kOptionColumn = 6 + 50 + 1;
// Text box n and option button n share a row.
constexpr int fieldRow(int field) { return 6 + 1 + field; }

using testing::trimmed;

// Controls are found by name, and the boxes are numbered from 1 like the fields of a record.
std::string textBox(int field) { return "Text" + std::to_string(field); }

// Three contacts whose order differs under the Nam, Tel, F4 and F5 indexes.
const std::vector<Contact> kThree = {
    {"Adams", "555-3", "note a", "zulu", "b5", ""},
    {"Baker", "555-1", "note b", "mike", "c5", ""},
    {"Clark", "555-2", "note c", "alpha", "a5", ""},
};

// Steps put on the terminal are a script that plays in h.run(), not at the call. A test first
// queues its keys and checks, then runs them once, and may look at the data file again afterwards
// with stored().
class RecordForm : public ::testing::Test {
 protected:
  ui::HeadlessTerminal& t() { return h.terminal(); }

  // The first start in the empty folder, up to the shown record form.
  ui::HeadlessTerminal& start() { return h.passStartScreen(2); }

  // The first start, then the contacts put into the table (the first one
  // over the blank record of the new file) and the first record shown.
  ui::HeadlessTerminal& startWith(std::vector<Contact> contacts) {
    // The contacts are captured by value because the lambda runs long after this call has
    // returned. By then the form is shown and the table is open, which seed() needs.
    return start().then([this, contacts] { seed(contacts); });
  }

  // Expects the new file with its single blank record. The first contact overwrites that record
  // and the others are added, so three contacts give three records. With an insert for the first
  // one too, the blank record would remain and sort before them.
  void seed(const std::vector<Contact>& contacts) {
    records::PeopleTable& people = h.state().people;
    people.first();
    for (std::size_t i = 0; i < contacts.size(); ++i) {
      PeopleRecord record;
      // Fields count from 1 and the vector from 0.
      for (int n = 1; n <= 6; ++n) record.setField(n, contacts[i][static_cast<std::size_t>(n - 1)]);
      if (i == 0) {
        people.updateCurrent(record);
      } else {
        people.insert(record);
      }
    }
    // The table was changed behind the form's back, so the form has to load its boxes and take its
    // position anew.
    h.program().names().ShowFirstRecord();
  }

  // The raw text, filling spaces included: a field loaded from the table is 35 characters wide.
  std::string box(int field) { return h.ui().text("Names", textBox(field)); }
  std::string shownName() { return trimmed(box(1)); }

  // Every record of the data file in Nam order, each field without its
  // filling spaces, read through a handle of its own so that the program's
  // position stays where it is.
  std::vector<Contact> stored() {
    records::PeopleTable table;
    table.open(h.folder().path() / records::kDataFileName);
    // The order is by Nam whatever sort option the form has chosen, so the expected lists do not
    // depend on it.
    table.selectIndex("NamIndex");
    std::vector<Contact> all;
    for (bool more = table.first(); more; more = table.next()) {
      PeopleRecord record;
      table.read(record);
      Contact contact;
      for (int n = 1; n <= 6; ++n) contact.push_back(trimmed(record.field(n)));
      all.push_back(contact);
    }
    return all;
  }

  std::vector<std::string> storedNames() {
    std::vector<std::string> names;
    for (const Contact& c : stored()) names.push_back(c[0]);
    return names;
  }

  // Plays the queued script and fails if the program ended before the last step, since the checks
  // after that point would have been skipped. Tests in which the program is meant to end call
  // h.run() themselves.
  void runToTheEnd() {
    auto result = h.run();
    EXPECT_TRUE(result.scriptRanOut) << "the program ended with status " << result.status << "\n"
                                     << t().dump();
  }

  ProgramHarness h;
};

TEST_F(RecordForm, FirstStartCreatesTheFileAndShowsItsBlankRecordInNamOrder) {
  // The working directory is the test's folder by now; the notice about the new file is expected
  // to name the full path.
  const std::string folder = std::filesystem::current_path().string();
  std::string creationBox;
  // The notice is open before the first key. Its text is kept here because later steps replace the
  // screen.
  t().then([&] { creationBox = t().dump(); })
      .press(Key::Enter)
      .then([&] {
        // The settings notice comes after the form's Load: the boxes hold the record already.
        for (int n = 1; n <= 6; ++n) EXPECT_EQ(box(n), std::string(35, ' ')) << textBox(n);
      })
      .press(Key::Enter)
      .press(Key::Enter)
      .then([&] {
        EXPECT_TRUE(h.ui().isVisible("Names"));
        for (int n = 1; n <= 6; ++n) {
          EXPECT_EQ(box(n), std::string(35, ' ')) << textBox(n);
          // The boxes must not show their own names as text.
          EXPECT_FALSE(t().shows(textBox(n))) << t().dump();
          // True for the first option and false for the other five.
          EXPECT_EQ(h.ui().value("Names", "Option" + std::to_string(n)), n == 1) << n;
        }
        EXPECT_EQ(h.state().people.currentIndex(), "NamIndex");
        EXPECT_EQ(h.ui().focusedControl(), "Text1");
        // One record, whose six fields are empty once the spaces are trimmed.
        EXPECT_EQ(stored(), (std::vector<Contact>{Contact(6, "")}));
      });
  runToTheEnd();
  for (const char* part : {"Creating New Data File", "'KIVORAN.MDB' data file not found",
                           "Creating new file:", "This will take a moment. . ."})
    EXPECT_NE(creationBox.find(part), std::string::npos) << part << "\n" << creationBox;
  EXPECT_NE(creationBox.find(folder + "/KIVORAN.MDB."), std::string::npos) << folder << "\n" << creationBox;
  EXPECT_TRUE(h.folder().has("KIVORAN.MDB"));
}

TEST_F(RecordForm, ADataFileTheEngineCannotOpenIsReportedAndEndsTheProgram) {
  h.folder().write("KIVORAN.MDB", "this is no data file, only some text that is long enough\n");
  std::string errorBox;
  // The error box closes with Enter and the program ends, so the script does not run out here, and
  // a status other than 0 is expected.
  t().then([&] { errorBox = t().dump(); }).press(Key::Enter);
  auto result = h.run();
  EXPECT_FALSE(result.scriptRanOut) << t().dump();
  EXPECT_NE(result.status, 0);
  EXPECT_NE(errorBox.find("Error: "), std::string::npos) << errorBox;
  EXPECT_FALSE(h.ui().isLoaded("Names"));
  // The file must be left as it was found, not replaced by a new one.
  EXPECT_EQ(h.folder().read("KIVORAN.MDB"), "this is no data file, only some text that is long enough\n");
}

// At either end the message is shown, the same record stays shown, and the
// position is back on that record: one step the other way leaves it.
struct EndCase {
  const char* what;
  Key goToEnd;
  // A full key event, since the step may be an Alt key of a button as well as an arrow.
  ui::KeyEvent step;
  const char* title;
  const char* stays;
  Key stepBack;
  const char* afterStepBack;
};

// GoogleTest uses this to print the parameter in its messages; without it the struct would appear
// as raw bytes.
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.what; }

class RecordFormEnds : public RecordForm, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RecordFormEnds, ReportNoMoreRecordsAndKeepTheRecord) {
  const EndCase& c = GetParam();
  startWith(kThree)
      .press(c.goToEnd)
      .press(c.step)
      .then([&] {
        EXPECT_TRUE(t().shows("No more Records")) << t().dump();
        EXPECT_TRUE(t().shows(c.title)) << t().dump();
        // The box is still open here. Clark must already be back as the shown record, not blank
        // fields from beyond the end.
        EXPECT_EQ(shownName(), c.stays) << "the position is restored before the box opens";
      })
      .press(Key::Enter)
      .then([&] {
        EXPECT_FALSE(t().shows("No more Records"));
        EXPECT_EQ(shownName(), c.stays);
      })
      .click(fieldRow(1), kTextColumn)
      .press(c.stepBack)
      .then([&] { EXPECT_EQ(shownName(), c.afterStepBack); });
  runToTheEnd();
}

// Up goes forward and Down goes back, the reverse of what the names suggest, and Alt+L is the
// button for the previous record, not the last. In the first case End shows Clark, Next reports
// the end, and Down gives Baker; a position left past the end would not give Baker.
INSTANTIATE_TEST_SUITE_P(BothEnds, RecordFormEnds,
                         ::testing::Values(EndCase{"Next button on the last", Key::End, alt('n'),
                                                   "End of File", "Clark", Key::Down, "Baker"},
                                           EndCase{"Up arrow on the last", Key::End, ui::key(Key::Up),
                                                   "End of File", "Clark", Key::Down, "Baker"},
                                           EndCase{"Previous button on the first", Key::Home, alt('l'),
                                                   "Start of File", "Adams", Key::Up, "Baker"},
                                           EndCase{"Down arrow on the first", Key::Home, ui::key(Key::Down),
                                                   "Start of File", "Adams", Key::Up, "Baker"}),
                         testing::CaseName());

TEST_F(RecordForm, RecordKeysWorkInEveryBox) {
  startWith(kThree);
  for (int n = 1; n <= 6; ++n) {
    // The click moves the focus to box n. Up and Down then cancel out, so the next box starts from
    // Adams again. The number is captured by value because the loop is over when the lambdas run.
    t().click(fieldRow(n), kTextColumn + 2)
        .press(Key::Up)
        .then([&, n] {
          EXPECT_EQ(h.ui().focusedControl(), textBox(n));
          EXPECT_EQ(shownName(), "Baker") << "Up steps forward, in " << textBox(n);
        })
        .press(Key::Down)
        .then([&, n] { EXPECT_EQ(shownName(), "Adams") << "Down steps back, in " << textBox(n); });
  }
  runToTheEnd();
}

TEST_F(RecordForm, EndShowsTheLastAndHomeTheFirstWithoutAMessage) {
  startWith(kThree)
      .press(Key::End)
      .then([&] {
        // The first 23 characters of the row are the label and the five letters of the name, which
        // also shows that the text starts at kTextColumn.
        EXPECT_EQ(t().row(fieldRow(1)).substr(0, kTextColumn + 5), "        Field #1: Clark") << t().dump();
        EXPECT_FALSE(t().shows("No more Records")) << t().dump();
        for (int n = 1; n <= 6; ++n) EXPECT_EQ(box(n).size(), 35u) << "full width, " << textBox(n);
      })
      .press(Key::Home)
      .then([&] {
        EXPECT_EQ(shownName(), "Adams");
        EXPECT_EQ(trimmed(box(2)), "555-3");
        EXPECT_FALSE(t().shows("No more Records"));
      })
      .press(Key::Up)
      .then([&] { EXPECT_EQ(shownName(), "Baker") << "Home moved the position too"; });
  runToTheEnd();
}

TEST_F(RecordForm, DeleteWithOneRecordAsksNothingShowsItAgainAndFocusesTheFirstBox) {
  // The table holds just the blank record. Delete removes nothing then, but it reloads the record,
  // which throws away what was typed.
  start().click(fieldRow(2), kTextColumn).type("typed").press(alt('d')).then([&] {
    EXPECT_FALSE(t().shows("Remove Current Record?")) << t().dump();
    EXPECT_EQ(box(2), std::string(35, ' ')) << "the record is shown again";
    EXPECT_EQ(h.ui().focusedControl(), "Text1");
    EXPECT_EQ(h.ui().activeForm(), "Names");
  });
  runToTheEnd();
  EXPECT_EQ(stored().size(), 1u);
}

TEST_F(RecordForm, DeleteWithTwoRecordsAsksAndCancelKeepsBoth) {
  startWith({kThree[0], kThree[1]})
      .press(Key::Up)
      .press(alt('d'))
      .then([&] {
        EXPECT_TRUE(t().shows("Remove Current Record?")) << t().dump();
        EXPECT_TRUE(t().shows("Delete Record"));
        EXPECT_TRUE(t().shows("Cancel"));
      })
      .press(Key::Esc)
      .then([&] {
        // Read from the file while the program still has it open, to see that nothing was removed.
        EXPECT_EQ(storedNames(), (std::vector<std::string>{"Adams", "Baker"}));
        EXPECT_EQ(shownName(), "Baker") << "the display stays as it is";
        EXPECT_EQ(h.ui().focusedControl(), "DeleteBtn") << "the focus stays as it is";
      })
      .press(alt('d'))
      .press(Key::Enter)
      .then([&] {
        // Enter takes the default button, which deletes. The record shown was Baker, so Adams is
        // what remains and what is shown.
        EXPECT_EQ(storedNames(), (std::vector<std::string>{"Adams"}));
        EXPECT_EQ(shownName(), "Adams");
        EXPECT_EQ(h.ui().focusedControl(), "Text1");
      })
      .press(alt('d'))
      .then([&] { EXPECT_FALSE(t().shows("Remove Current Record?")) << "one record left: no question"; });
  runToTheEnd();
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"Adams"}));
}

TEST_F(RecordForm, AddBlanksTheBoxesAndSaveInsertsARecordOfSpaces) {
  startWith({kThree[1], kThree[2]})
      .press(Key::Up)
      .press(alt('a'))
      .then([&] {
        // After Add a box holds a single space, unlike the 35 of a loaded record; the full width
        // comes back after Save, when the record is read again.
        for (int n = 1; n <= 6; ++n) EXPECT_EQ(box(n), " ") << textBox(n);
        EXPECT_EQ(h.state().addingRecord, 1);
        EXPECT_EQ(h.ui().focusedControl(), "Text1");
        EXPECT_EQ(stored().size(), 2u) << "nothing is written until Save";
      })
      .press(alt('s'))
      .then([&] {
        EXPECT_EQ(h.state().addingRecord, 0);
        // The record is in the file although nothing was typed: blank fields are accepted.
        EXPECT_EQ(storedNames(), (std::vector<std::string>{"", "Baker", "Clark"}));
        // Spaces sort before letters: the new record is the first one.
        for (int n = 1; n <= 6; ++n) EXPECT_EQ(box(n), std::string(35, ' ')) << textBox(n);
        EXPECT_FALSE(t().shows("Save record?")) << "Save asks nothing";
      });
  runToTheEnd();
  EXPECT_EQ(stored().front(), Contact(6, "")) << "six fields of spaces";
}

TEST_F(RecordForm, SaveShowsTheFirstRecordNotTheOneSaved) {
  startWith({kThree[1], kThree[2]})
      .press(alt('a'))
      .type("Zed")
      .press(alt('s'))
      .then([&] {
        EXPECT_EQ(shownName(), "Baker");
        // The typed name went in front of the single space in the box, and trimming takes that
        // space off again.
        EXPECT_EQ(storedNames(), (std::vector<std::string>{"Baker", "Clark", "Zed"}));
      })
      .click(fieldRow(1), kTextColumn)
      .press(Key::Up)
      .type("ly")
      .press(alt('s'))
      .then([&] {
        // "lyClark" stands before "Zed" although a small l has a higher character code than a
        // capital Z, so the index sorts without regard to case.
        EXPECT_EQ(storedNames(), (std::vector<std::string>{"Baker", "lyClark", "Zed"}))
            << "without Add, Save updates the shown record";
        EXPECT_EQ(shownName(), "Baker");
      });
  runToTheEnd();
}

TEST_F(RecordForm, AddThenNextThenSaveInsertsTheShownRecordAgain) {
  startWith({kThree[0], kThree[1]})
      .press(alt('a'))
      .press(alt('n'))
      .then([&] {
        // Adding does not move the position: it was still on Adams, so Next gives Baker.
        EXPECT_EQ(shownName(), "Baker");
        EXPECT_EQ(h.state().addingRecord, 1) << "navigation leaves the flag set";
      })
      .press(alt('s'))
      .then([&] {
        EXPECT_EQ(h.state().addingRecord, 0);
        // Save goes by the flag, not by how the boxes were filled, so Baker is inserted a second
        // time. The Nam index accepts equal names.
        EXPECT_EQ(storedNames(), (std::vector<std::string>{"Adams", "Baker", "Baker"}));
      });
  runToTheEnd();
}

TEST_F(RecordForm, AnEditLeftBehindByNextIsDiscarded) {
  startWith({kThree[0], kThree[1]})
      .type("X")
      .then([&] { EXPECT_EQ(shownName(), "XAdams") << "the caret starts at the beginning"; })
      .press(Key::Up)
      .press(Key::Down)
      .then([&] { EXPECT_EQ(shownName(), "Adams"); });
  runToTheEnd();
  EXPECT_EQ(stored(), (std::vector<Contact>{kThree[0], kThree[1]}));
}

TEST_F(RecordForm, SaveCutsTextLongerThanTheField) {
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  // The box is emptied first, because it holds "555-3" with its filling spaces and the typed text
  // would be put in front of them.
  startWith({kThree[0]})
      .click(fieldRow(2), kTextColumn)
      .then([&] { h.ui().setText("Names", "Text2", ""); })
      .type(forty)
      .then([&] { EXPECT_EQ(box(2), forty) << "a box has no length limit of its own"; })
      .press(alt('s'))
      .then([&] {
        // The text is 40 characters long. Save stores the first 35, up to the letter y, and the
        // box shows them as read back.
        EXPECT_EQ(box(2), forty.substr(0, 35));
        EXPECT_FALSE(t().shows("Save record?"));
      });
  runToTheEnd();
  EXPECT_EQ(stored().at(0).at(1), forty.substr(0, 35));
}

TEST_F(RecordForm, EnterStepsThroughTheBoxesTopToBottomWithTheCaretAtTheStart) {
  startWith(kThree);
  // Starts at 2 because the focus is already in the first box. Five Enters lead to the sixth; one
  // more would bring up the question about saving.
  for (int n = 2; n <= 6; ++n) {
    t().press(Key::Enter).then([&, n] {
      EXPECT_EQ(h.ui().focusedControl(), textBox(n));
      EXPECT_EQ(t().cursor().row, fieldRow(n));
      EXPECT_EQ(t().cursor().column, kTextColumn) << "caret at the start of " << textBox(n);
    });
  }
  runToTheEnd();
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"Adams", "Baker", "Clark"})) << "Enter saves nothing";
}

TEST_F(RecordForm, EnterInTheLastBoxAsksToSave) {
  startWith({kThree[0], kThree[1]})
      .type("X")
      .click(fieldRow(6), kTextColumn)
      .press(Key::Enter)
      .then([&] {
        EXPECT_TRUE(t().shows("Save record?")) << t().dump();
        EXPECT_TRUE(t().shows("SAVE?"));
      })
      .press(Key::Esc)
      .then([&] {
        EXPECT_EQ(storedNames(), (std::vector<std::string>{"Adams", "Baker"})) << "Cancel saves nothing";
        EXPECT_EQ(shownName(), "XAdams") << "the edit stays in the box";
        EXPECT_EQ(h.ui().focusedControl(), "Text6");
      })
      .press(Key::Enter)
      .press(Key::Enter)
      .then([&] {
        EXPECT_EQ(storedNames(), (std::vector<std::string>{"Baker", "XAdams"}));
        EXPECT_EQ(shownName(), "Baker") << "as Save: the first record is shown";
        EXPECT_EQ(box(6), std::string(35, ' ')) << "Enter put no character into the box";
      });
  runToTheEnd();
}

TEST_F(RecordForm, TabFollowsTheTabIndexesWithTheThirdBoxLast) {
  // Thirteen presses make a full round back to the first box. The six sort options take one stop
  // between them, at the selected one, and the third box comes after the buttons.
  const char* order[] = {"Text2",       "Text4",     "Text5",   "Text6",     "Option1",
                         "UpdateBtn",   "CreateBtn", "FindBtn", "DeleteBtn", "NextBtn",
                         "PreviousBtn", "Text3",     "Text1"};
  start();
  for (const char* expected : order) {
    t().press(Key::Tab).then([&, expected] { EXPECT_EQ(h.ui().focusedControl(), expected); });
  }
  runToTheEnd();
}

TEST_F(RecordForm, ChoosingASortOptionSortsByItsFieldAndShowsTheFirstRecord) {
  startWith(kThree)
      .press(Key::Up)
      .click(fieldRow(4), kOptionColumn)
      .then([&] {
        EXPECT_TRUE(h.ui().value("Names", "Option4"));
        EXPECT_FALSE(h.ui().value("Names", "Option1"));
        EXPECT_EQ(h.state().people.currentIndex(), "F4index");
        // Field 4 orders the contacts alpha, mike, zulu, which is Clark, Baker, Adams.
        EXPECT_EQ(shownName(), "Clark") << "alpha comes first by field 4";
      })
      .click(fieldRow(1), kTextColumn)
      .press(Key::Up)
      .then([&] { EXPECT_EQ(shownName(), "Baker") << "mike follows alpha"; });
  runToTheEnd();
}

TEST_F(RecordForm, ArrowKeysOnTheFocusedOptionSelectItsNeighbourAndSort) {
  // Each step goes on from the option the step before has selected, so the order of the entries
  // matters.
  struct Step {
    Key key;
    int selected;
    const char* index;
    const char* first;
  };
  const Step steps[] = {
      {Key::Down, 2, "TelIndex", "Baker"},  // 555-1
      {Key::Down, 3, "NotesIndex", "Adams"}, {Key::Right, 4, "F4index", "Clark"},
      {Key::Down, 5, "F5index", "Clark"},  // a5
      {Key::Up, 4, "F4index", "Clark"},      {Key::Left, 3, "NotesIndex", "Adams"},
  };
  startWith(kThree).click(fieldRow(1), kOptionColumn).press(Key::Up).then([&] {
    // Up on the first option moves round to the last one.
    EXPECT_TRUE(h.ui().value("Names", "Option6"));
  });
  // The wrap to the last option changed the sort, so the first option is chosen again as the start
  // for the steps.
  t().click(fieldRow(1), kOptionColumn);
  for (const Step& s : steps) {
    // End moves to the last record first, so that the first one appears only if the new option
    // shows it. Going from F4 to F5, Clark comes first in both; End shows Adams in between, which
    // makes Clark's return a real check.
    t().press(Key::End).press(s.key).then([&, s] {
      const std::string option = "Option" + std::to_string(s.selected);
      EXPECT_EQ(h.ui().focusedControl(), option);
      for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(h.ui().value("Names", "Option" + std::to_string(n)), n == s.selected) << option;
      EXPECT_EQ(h.state().people.currentIndex(), s.index) << option;
      EXPECT_EQ(shownName(), s.first) << option;
    });
  }
  runToTheEnd();
}

TEST_F(RecordForm, ClickingTheSelectedOptionChangesNothing) {
  startWith(kThree)
      .press(Key::Up)
      .then([&] { EXPECT_EQ(shownName(), "Baker"); })
      .click(fieldRow(1), kOptionColumn)
      .then([&] {
        EXPECT_EQ(shownName(), "Baker") << "no Click, so the first record is not shown";
        EXPECT_TRUE(h.ui().value("Names", "Option1"));
        EXPECT_EQ(h.state().people.currentIndex(), "NamIndex");
      })
      .click(fieldRow(1), kTextColumn)
      .press(Key::Up)
      .then([&] { EXPECT_EQ(shownName(), "Clark") << "the position did not move either"; });
  runToTheEnd();
}

TEST_F(RecordForm, SavedRecordsAreThereAtTheNextStartInNamOrder) {
  start();
  // Saved out of order on purpose, so that the order at the next start must come from the index
  // and not from the order of saving.
  for (const char* name : {"Clark", "Adams", "Baker"}) t().press(alt('a')).type(name).press(alt('s'));
  // Exit ends the program, so this run finishes with status 0 and without the script running out.
  t().press(alt('x'));
  auto first = h.run();
  ASSERT_FALSE(first.scriptRanOut) << t().dump();
  ASSERT_EQ(first.status, 0);

  // Starts the program again in the same folder, where the data file of the first run is waiting.
  h.start();
  // Only the settings notice this time: the data file exists.
  h.passStartScreen(1).then([&] {
    EXPECT_FALSE(t().shows("Creating New Data File"));
    EXPECT_EQ(shownName(), "") << "the blank record of the new file sorts first";
  });
  for (const char* name : {"Adams", "Baker", "Clark"})
    t().press(Key::Up).then([&, name] { EXPECT_EQ(shownName(), name); });
  // The three names and the blank record are all there is: one more step from Clark reaches the
  // end.
  t().press(Key::Up).then([&] { EXPECT_TRUE(t().shows("End of File")) << t().dump(); });
  runToTheEnd();
}

}  // namespace
}  // namespace kivoran
