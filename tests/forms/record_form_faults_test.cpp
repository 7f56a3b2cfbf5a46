// SPDX-License-Identifier: MIT
// What a new user met on the record form: boxes that kept an old scroll, a
// click that left the keyboard dead, a minimized dialog that still took
// keys, and engine failures that ended the program and lost the edit.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/names.h"
#include "store/people_table.h"
#include "support/file_size_limit.h"
#include "support/locked_data_file.h"
#include "support/program_harness.h"
#include "support/trimmed.h"
#include "ui/toolkit/text_box.h"

namespace kivoran {
namespace {

using records::PeopleRecord;
using testing::LockedDataFile;
using testing::ProgramHarness;
using ui::alt;
using ui::ctrl;
using ui::Key;

constexpr int kNameRow = 8;      // screen row of Text1
constexpr int kTextColumn = 18;  // screen column of the boxes' first character

using testing::trimmed;

class RecordFormFaults : public ::testing::Test {
 protected:
  ui::HeadlessTerminal& t() { return h.terminal(); }

  // The first start in the empty folder, then these names over the blank
  // record of the new file, the first of them shown.
  ui::HeadlessTerminal& startWith(std::vector<std::string> names) {
    return h.passStartScreen(2).then([this, names] {
      records::PeopleTable& people = h.state().people;
      people.first();
      for (std::size_t i = 0; i < names.size(); ++i) {
        PeopleRecord record;
        record.setField(1, names[i]);
        if (i == 0) {
          people.updateCurrent(record);
        } else {
          people.insert(record);
        }
      }
      h.program().names().ShowFirstRecord();
    });
  }
  std::string nameBox() { return trimmed(h.ui().text("Names", "Text1")); }
  // What the name box shows on the screen.
  std::string shownName() { return trimmed(t().row(kNameRow).substr(kTextColumn, 36)); }

  // Names in the data file in Nam order, through a handle of our own.
  std::vector<std::string> stored() {
    records::PeopleTable people;
    people.open(h.folder().path() / "KIVORAN.MDB");
    people.selectIndex("NamIndex");
    std::vector<std::string> names;
    PeopleRecord record;
    for (bool on = people.first(); on; on = people.next()) {
      people.read(record);
      names.push_back(trimmed(record.field(1)));
    }
    return names;
  }

  ProgramHarness h;
};

TEST_F(RecordFormFaults, ABoxSetByTheProgramShowsItsTextFromTheStart) {
  startWith({"Adams", "Baker", "Clark"}).press(Key::End).press(ui::character('x')).press(Key::Down).then([&] {
    EXPECT_EQ(nameBox(), "Baker");
    EXPECT_EQ(shownName(), "Baker") << t().dump();
    EXPECT_EQ(t().cursor().column, kTextColumn) << "the caret is at the start";
  });
  EXPECT_TRUE(h.run().scriptRanOut);
}

// Home and End move to a record; the caret stays at the start of the box,
// so a text of wide characters is not scrolled out of sight by the spaces
// that fill its field.
TEST_F(RecordFormFaults, HomeAndEndShowTheRecordFromItsFirstCharacter) {
  startWith({"Adams", "漢字テスト"})
      .press(Key::End)
      .then([&] {
        EXPECT_EQ(nameBox(), "漢字テスト");
        EXPECT_NE(t().row(kNameRow).find("漢字テスト"), std::string::npos) << t().dump();
        EXPECT_EQ(t().cursor().column, kTextColumn);
      })
      .press(Key::Right)
      .press(Key::Home)
      .then([&] {
        EXPECT_EQ(nameBox(), "Adams");
        EXPECT_EQ(shownName(), "Adams");
        EXPECT_EQ(t().cursor().column, kTextColumn);
      });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST_F(RecordFormFaults, AClickOnTheBackgroundLeavesTheKeyboardWhereItWas) {
  h.passStartScreen(2).then([&] { EXPECT_EQ(h.ui().activeForm(), "Names"); });
  t().click(2, 2)
      .then([&] {
        EXPECT_EQ(h.ui().activeForm(), "Names");
        EXPECT_EQ(h.ui().focusedControl(), "Text1");
      })
      .press(ui::character('Q'))
      .then([&] { EXPECT_EQ(nameBox(), "Q"); })
      .press(alt('s'))
      .then([&] { EXPECT_EQ(stored(), (std::vector<std::string>{"Q"})); });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST_F(RecordFormFaults, AClickOnTheBackgroundKeepsTheStartScreenButton) {
  h.terminal().press(Key::Enter).press(Key::Enter);  // the two start-up notices
  t().click(3, 3)
      .then([&] {
        EXPECT_EQ(h.ui().activeForm(), "About");
        EXPECT_TRUE(t().shows("► Press Enter ◄")) << t().dump();
      })
      .press(Key::Enter)
      .then([&] { EXPECT_TRUE(h.ui().isVisible("Names")); });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST_F(RecordFormFaults, FocusMarksShowOnTheActiveFormOnly) {
  // Printer Setup in front: the record form's buttons show no focus mark.
  h.passStartScreen(2);
  for (int i = 0; i < 6; ++i) t().press(Key::Tab);
  t().then([&] { EXPECT_EQ(h.ui().focusedControl(), "UpdateBtn"); })
      .press(alt('p'))
      .press(Key::Down)
      .press(Key::Down)
      .press(Key::Enter)
      .then([&] {
        ASSERT_EQ(h.ui().activeForm(), "Setup");
        // The Save button's frame is single-lined while its form is not active.
        EXPECT_EQ(t().screen().at(16, 12).ch, U'┌') << t().dump();
      });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST_F(RecordFormFaults, AMinimizedDialogTakesOnlyItsControlMenusKeys) {
  h.passStartScreen(2)
      .press(alt('p'))
      .press(Key::Down)
      .press(Key::Down)
      .press(Key::Enter)
      .press(ui::KeyEvent{Key::F9, 0, true})
      .press(Key::Down)
      .press(Key::Down)
      .press(alt('s'))
      .then([&] {
        EXPECT_TRUE(h.ui().isLoaded("Setup"));
        EXPECT_FALSE(h.folder().has("KIVORAN.CFG")) << "nothing was saved";
      })
      .press(alt(' '))
      .then([&] {
        EXPECT_TRUE(t().shows("Restore")) << "the control menu shows on the screen\n" << t().dump();
      })
      .press(ui::character('r'))
      .then([&] {
        EXPECT_TRUE(t().shows("Printer Setup")) << t().dump();
        EXPECT_TRUE(h.ui().value("Setup", "lpt1choice"));
      });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST_F(RecordFormFaults, ASaveOnALockedFileReportsItAndKeepsTheEdit) {
  h.state().people = records::PeopleTable(std::chrono::milliseconds(20));
  std::unique_ptr<LockedDataFile> lock;
  std::string errorBox;
  startWith({"Adams", "Baker"})
      .press(Key::End)
      .then([&] { lock = std::make_unique<LockedDataFile>(h.folder().path() / "KIVORAN.MDB"); })
      .then([&] { h.ui().setText("Names", "Text1", "Zed"); })  // Baker edited
      .press(alt('s'))
      .then([&] { errorBox = t().dump(); })
      .press(Key::Enter)
      .then([&] {
        EXPECT_TRUE(h.ui().isVisible("Names"));
        EXPECT_EQ(nameBox(), "Zed") << "the typed text stays";
        lock->release();
      })
      .press(alt('s'))
      .then([&] {
        EXPECT_EQ(stored(), (std::vector<std::string>{"Adams", "Zed"})) << "Zed went over Baker";
      });
  EXPECT_TRUE(h.run().scriptRanOut) << t().dump();
  EXPECT_NE(errorBox.find("Error: KIVORAN.MDB is in use by another"), std::string::npos) << errorBox;
  EXPECT_NE(errorBox.find("try again in a moment"), std::string::npos) << errorBox;
  EXPECT_EQ(errorBox.find("database is locked"), std::string::npos) << errorBox;
  EXPECT_NE(errorBox.find("Error!"), std::string::npos) << errorBox;
}

TEST_F(RecordFormFaults, AddDeleteAndMovesOnALockedFileReportAndGoOn) {
  h.state().people = records::PeopleTable(std::chrono::milliseconds(20));
  std::unique_ptr<LockedDataFile> lock;
  int errors = 0;
  auto countError = [&] {
    if (t().shows("Error: KIVORAN.MDB is in use by another")) ++errors;
  };
  startWith({"Adams", "Baker"})
      .then([&] { lock = std::make_unique<LockedDataFile>(h.folder().path() / "KIVORAN.MDB"); })
      .press(alt('n'))
      .then(countError)
      .press(Key::Enter)
      .then([&] { EXPECT_EQ(nameBox(), "Adams") << "a failed move leaves the record shown"; })
      .press(alt('d'))
      .then(countError)
      .press(Key::Enter)
      .press(alt('a'))
      .type("Young")
      .press(alt('s'))
      .then(countError)
      .press(Key::Enter)
      .then([&] {
        EXPECT_EQ(nameBox(), "Young");
        EXPECT_EQ(h.state().addingRecord, 1) << "the next Save still inserts";
        lock->release();
      })
      .press(alt('s'))
      .then([&] {
        EXPECT_EQ(stored(), (std::vector<std::string>{"Adams", "Baker", "Young"}));
      });
  EXPECT_TRUE(h.run().scriptRanOut) << t().dump();
  EXPECT_EQ(errors, 3);
}

TEST_F(RecordFormFaults, AnEmptyPeopleTableGetsTheBlankRecordOfANewFile) {
  {
    records::PeopleTable people;
    people.create(h.folder().path() / "KIVORAN.MDB");
    people.selectIndex("NamIndex");
    people.first();
    people.deleteCurrent();
  }
  h.passStartScreen(1).then([&] {
    EXPECT_TRUE(h.ui().isVisible("Names"));
    EXPECT_EQ(nameBox(), "");
  });
  EXPECT_TRUE(h.run().scriptRanOut) << t().dump();
  EXPECT_EQ(stored(), (std::vector<std::string>{""}));
}

// A mebibyte pasted into the first box with a line break every 64
// characters, sent all at once to a program that takes a millisecond for
// each event: it goes into the box as text, as much as a box takes, no line
// break acts as Enter (six of them would have asked "Save record?" and the
// next one answered it), and the file keeps its records as they were.
TEST_F(RecordFormFaults, ALargePasteGoesIntoTheFirstBoxAndSavesNothing) {
  const std::string line = "Pasted text, with spaces and digits 0123456789, from a file...";
  std::string lines;
  while (lines.size() < (1u << 20)) lines += line + "\r";
  std::string box;
  startWith({"Adams", "Baker"}).send("\x1b[200~" + lines + "\x1b[201~").then([&] {
    box = h.ui().text("Names", "Text1");
    EXPECT_EQ(h.ui().activeForm(), "Names");
    EXPECT_EQ(h.ui().focusedControl(), "Text1");
    for (int n = 2; n <= 6; ++n) EXPECT_EQ(trimmed(h.ui().text("Names", Names::fieldBox(n))), "") << n;
    EXPECT_EQ(stored(), (std::vector<std::string>{"Adams", "Baker"}));
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_EQ(box.size(), ui::kLongestTypedText);
  EXPECT_EQ(box.substr(0, 2 * line.size() + 1), line + " " + line) << "each line break one space";
  EXPECT_EQ(trimmed(box.substr(box.size() - 35)), "Adams") << "pasted at the caret, before the name";
  EXPECT_EQ(t().tones().size(), 1u) << "one beep: the box took what it could";
}

TEST_F(RecordFormFaults, ACreationFailureNamesTheDataFile) {
  std::string errorBox;
  t().press(Key::Enter).then([&] { errorBox = t().dump(); }).press(Key::Enter);
  testing::FileSizeLimit noRoom;
  auto result = h.run();
  EXPECT_FALSE(result.scriptRanOut);
  EXPECT_EQ(result.status, 1);
  const std::string expected = "Error: cannot create " + (h.folder().path() / "KIVORAN.MDB").string();
  EXPECT_NE(errorBox.find(expected), std::string::npos) << errorBox;
  EXPECT_EQ(errorBox.find(".tmp"), std::string::npos) << errorBox;
}

TEST_F(RecordFormFaults, ALinkNamedLikeTheDataFileIsNotWrittenThrough) {
  std::filesystem::create_symlink("elsewhere.mdb", h.folder().path() / "KIVORAN.MDB");
  std::string errorBox;
  t().press(Key::Enter).then([&] { errorBox = t().dump(); }).press(Key::Enter);
  auto result = h.run();
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(errorBox.find("KIVORAN.MDB: not a regular"), std::string::npos) << errorBox;
  EXPECT_TRUE(std::filesystem::is_symlink(h.folder().path() / "KIVORAN.MDB"));
  EXPECT_FALSE(std::filesystem::exists(h.folder().path() / "elsewhere.mdb"));
}

}  // namespace
}  // namespace kivoran
