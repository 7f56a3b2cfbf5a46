// SPDX-License-Identifier: MIT
// Two writers on one record: the record form shows a record, another program
// (an import, a sync, a second form) changes or deletes it, and the form's
// Save or Delete must not write over that change without asking.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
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
using records::PeopleTable;
using Meanwhile = records::PeopleTable::Meanwhile;
using testing::ProgramHarness;
using testing::trimmed;
using ui::alt;
using ui::Key;

// Lets one handle read a record, has a second handle on the same file change or delete it, and
// then writes through the first. CheckedWrites and SavedFields do this on PeopleTable itself,
// while TwoWritersOnTheForm does it by scripted keys on the running program. What was stored is
// read back mainly through the second handle, so the checks see the file and not the writer's own
// idea of it. Screen checks use the first 30 characters of these messages, enough to tell
// "changed" from "deleted".
constexpr std::string_view kChanged = "This record was changed by another program";
constexpr std::string_view kDeleted = "This record was deleted by another program.";

PeopleRecord named(std::string_view name) {
  PeopleRecord record;
  record.setField(1, name);
  return record;
}

// Another program's handle on the same file.
class OtherProgram {
 public:
  // The name index serves both seekEqual, which looks up names here, and the walk in names(),
  // which therefore lists them sorted.
  explicit OtherProgram(const std::filesystem::path& file) {
    table_.open(file);
    table_.selectIndex("NamIndex");
  }
  // A failed ASSERT leaves only this method: nothing is written, the failure is recorded, and the
  // calling test goes on.
  void rename(std::string_view from, std::string_view to) {
    ASSERT_TRUE(table_.seekEqual(from)) << from;
    table_.updateCurrent(named(to));
  }
  void remove(std::string_view name) {
    ASSERT_TRUE(table_.seekEqual(name)) << name;
    table_.deleteCurrent();
  }
  // Walks the whole table and so moves the current record. That is harmless because rename and
  // remove seek before they write.
  std::vector<std::string> names() {
    std::vector<std::string> found;
    PeopleRecord record;
    for (bool on = table_.first(); on; on = table_.next()) {
      table_.read(record);
      found.push_back(trimmed(record.field(1)));
    }
    return found;
  }

 private:
  PeopleTable table_;
};

struct Writer {
  const char* what;
  void (*change)(OtherProgram&);
  Meanwhile expected;
};

// What counts is the content, not that a write took place: Baker renamed to Bakker and back equals
// what was read, so the checked write must go through as if nobody had been there.
const Writer kWriters[] = {
    {"nobody", [](OtherProgram&) {}, Meanwhile::kUnchanged},
    {"a change", [](OtherProgram& other) { other.rename("Baker", "Bakker"); }, Meanwhile::kChanged},
    {"a change made and undone",
     [](OtherProgram& other) {
       other.rename("Baker", "Bakker");
       other.rename("Bakker", "Baker");
     },
     Meanwhile::kUnchanged},
    {"a delete", [](OtherProgram& other) { other.remove("Baker"); }, Meanwhile::kDeleted},
};

class CheckedWrites : public ::testing::TestWithParam<Writer> {
 protected:
  // A created file already holds one record, so Adams is written over it; inserting him would
  // leave a blank name in every list. The last seek makes Baker the record read, which the checked
  // writes compare with the file.
  void SetUp() override {
    table_.create(folder_ / "KIVORAN.MDB");
    table_.selectIndex("NamIndex");
    table_.first();
    table_.updateCurrent(named("Adams"));
    table_.insert(named("Baker"));
    ASSERT_TRUE(table_.seekEqual("Baker"));
  }
  testing::TempFolder folder_;
  PeopleTable table_;
};

TEST_P(CheckedWrites, WriteOnlyOverWhatWasReadUnlessTold) {
  OtherProgram other(folder_ / "KIVORAN.MDB");
  GetParam().change(other);
  // Taken after the other program's change, so that a difference later can only come from the
  // checked writes.
  const std::vector<std::string> before = other.names();
  EXPECT_EQ(table_.updateCurrentChecked(named("Zed")), GetParam().expected);
  if (GetParam().expected != Meanwhile::kUnchanged) {
    EXPECT_EQ(other.names(), before) << "nothing written";
    // The refused update must not have taken the other program's version as the one read, or this
    // delete would go through.
    EXPECT_EQ(table_.deleteCurrentChecked(), GetParam().expected);
    EXPECT_EQ(other.names(), before) << "nothing deleted";
  }
  if (GetParam().expected == Meanwhile::kChanged) {
    // The result tells what was found, not whether anything was written: with true the record is
    // written and the answer is still kChanged.
    EXPECT_EQ(table_.updateCurrentChecked(named("Zed"), true), Meanwhile::kChanged);
    EXPECT_EQ(other.names(), (std::vector<std::string>{"Adams", "Zed"})) << "written over when told";
  }
  // In the cases left, Baker has become Zed, by the first update or by the forced one. The delete
  // needs no force in either.
  if (GetParam().expected != Meanwhile::kDeleted) {
    EXPECT_EQ(table_.deleteCurrentChecked(), Meanwhile::kUnchanged) << "its own write is what it read";
    EXPECT_EQ(other.names(), (std::vector<std::string>{"Adams"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, CheckedWrites, ::testing::ValuesIn(kWriters), testing::CaseName());

// Save writes only the fields that changed; one told to write over another
// program's change writes every field as shown, those it never touched too.
TEST(SavedFields, AreTheChangedOnesAndAllOfThemOverAChange) {
  testing::TempFolder folder;
  PeopleTable table;
  table.create(folder / "KIVORAN.MDB");
  table.selectIndex("NamIndex");
  ASSERT_TRUE(table.first());
  PeopleRecord shown = named("Baker");
  shown.setField(2, "1");
  table.updateCurrent(shown);
  // Comparing the bytes of the whole file also catches a rewrite that leaves the field values
  // alike.
  const std::string before = folder.read("KIVORAN.MDB");
  EXPECT_EQ(table.updateCurrentChecked(shown), Meanwhile::kUnchanged);
  EXPECT_EQ(folder.read("KIVORAN.MDB"), before) << "a Save of what is stored writes nothing";

  PeopleTable other;
  other.open(folder / "KIVORAN.MDB");
  other.selectIndex("NamIndex");
  ASSERT_TRUE(other.first());
  PeopleRecord theirs = shown;
  theirs.setField(2, "999");
  other.updateCurrent(theirs);
  // Only the name differs from what was read. A write of changed fields alone would store Zed and
  // leave the other program's 999 in field 2; the forced write must put back the 1.
  PeopleRecord edited = shown;
  edited.setField(1, "Zed");
  ASSERT_EQ(table.updateCurrentChecked(edited, true), Meanwhile::kChanged);
  ASSERT_TRUE(other.first());
  PeopleRecord stored;
  other.read(stored);
  EXPECT_EQ(trimmed(stored.field(1)), "Zed");
  EXPECT_EQ(trimmed(stored.field(2)), "1") << "the phone number as shown, not as the other program wrote it";
}

class TwoWritersOnTheForm : public ::testing::Test {
 protected:
  ui::HeadlessTerminal& t() { return h.terminal(); }

  // Adams and Baker, Baker shown and its name box edited to Zed.
  ui::HeadlessTerminal& showBakerEditedToZed() {
    // Only queues steps; they run in h.run(), which each test calls at the end. The records go in
    // through the program's own table, so the form has to be told to show them.
    return h.passStartScreen(2)
        .then([this] {
          PeopleTable& people = h.state().people;
          people.first();
          people.updateCurrent(named("Adams"));
          people.insert(named("Baker"));
          h.program().names().ShowFirstRecord();
        })
        .press(Key::End)
        .then([this] {
          EXPECT_EQ(nameBox(), "Baker");
          // Opened once the form shows Baker, so whatever this handle does comes after the form's
          // read. Zed is then only in the box, not in the file.
          other = std::make_unique<OtherProgram>(h.folder() / "KIVORAN.MDB");
          h.ui().setText("Names", "Text1", "Zed");
        });
  }
  std::string nameBox() { return trimmed(h.ui().text("Names", "Text1")); }

  ProgramHarness h;
  // Declared after h and so destroyed first, which closes this handle before the harness goes.
  std::unique_ptr<OtherProgram> other;
};

TEST_F(TwoWritersOnTheForm, SaveAsksBeforeWritingOverAChangeAndCancelKeepsTheEdit) {
  // Save is pressed twice over the same change: Esc at the first question must not settle it, so
  // the second Save has to ask again.
  showBakerEditedToZed()
      .then([&] { other->rename("Baker", "Bakker"); })
      .press(alt('s'))
      .then([&] { EXPECT_TRUE(t().shows(std::string(kChanged).substr(0, 30))) << t().dump(); })
      .press(Key::Esc)
      .then([&] {
        EXPECT_EQ(nameBox(), "Zed") << "what was typed stays";
        EXPECT_EQ(other->names(), (std::vector<std::string>{"Adams", "Bakker"})) << "nothing written";
      })
      .press(alt('s'))
      .then([&] { EXPECT_TRUE(t().shows("Save over it?")) << t().dump(); })
      .press(Key::Enter)
      .then([&] {
        EXPECT_EQ(other->names(), (std::vector<std::string>{"Adams", "Zed"}));
      })
      .then([&] { h.ui().setText("Names", "Text1", "Young"); })  // Adams shows after the Save
      .press(alt('s'))
      .then([&] {
        EXPECT_EQ(other->names(), (std::vector<std::string>{"Young", "Zed"})) << "its own Save asks nothing";
      });
  // The checks inside the steps count only if the steps ran; a program that ended early would
  // otherwise pass unnoticed.
  EXPECT_TRUE(h.run().scriptRanOut) << t().dump();
}

TEST_F(TwoWritersOnTheForm, SaveOfADeletedRecordSaysSoAndWritesNothing) {
  std::string box;
  showBakerEditedToZed()
      .then([&] { other->remove("Baker"); })
      .press(alt('s'))
      .then([&] { box = t().dump(); })
      .press(Key::Enter)
      .then([&] {
        EXPECT_EQ(nameBox(), "Zed");
        EXPECT_EQ(other->names(), (std::vector<std::string>{"Adams"}));
      });
  EXPECT_TRUE(h.run().scriptRanOut) << t().dump();
  EXPECT_THAT(box, ::testing::HasSubstr(std::string(kDeleted).substr(0, 30)));
  // The loss must be reported as a deletion, not surface as an error about the table's position.
  EXPECT_THAT(box, ::testing::Not(::testing::HasSubstr("No current record")));
}

// The last record deleted by another program: Delete says so, and the form
// goes on with the blank record a new file starts with.
TEST_F(TwoWritersOnTheForm, DeleteOfTheLastRecordDeletedMeanwhileSaysSo) {
  std::string box;
  showBakerEditedToZed()
      .then([&] {
        // With both gone the table is empty. The single blank name found afterwards shows that the
        // form stored a new record and did not just clear its box.
        other->remove("Adams");
        other->remove("Baker");
      })
      .press(alt('d'))
      .then([&] { box = t().dump(); })
      .press(Key::Enter)
      .then([&] {
        EXPECT_EQ(nameBox(), "");
        EXPECT_EQ(other->names(), (std::vector<std::string>{""}));
      });
  EXPECT_TRUE(h.run().scriptRanOut) << t().dump();
  EXPECT_THAT(box, ::testing::HasSubstr(std::string(kDeleted).substr(0, 30)));
}

TEST_F(TwoWritersOnTheForm, DeleteAsksAgainForAChangedRecord) {
  // Two questions come in turn: the usual one before a delete, then the one about the change. Esc
  // at the second keeps Bakker; the next round answers both with Enter.
  showBakerEditedToZed()
      .then([&] { other->rename("Baker", "Bakker"); })
      .press(alt('d'))
      .press(Key::Enter)  // Remove Current Record? OK
      .then([&] { EXPECT_TRUE(t().shows("Delete it?")) << t().dump(); })
      .press(Key::Esc)
      .then([&] {
        EXPECT_EQ(other->names(), (std::vector<std::string>{"Adams", "Bakker"})) << "kept";
      })
      .press(alt('d'))
      .press(Key::Enter)
      .press(Key::Enter)
      .then([&] {
        EXPECT_EQ(other->names(), (std::vector<std::string>{"Adams"}));
        EXPECT_EQ(nameBox(), "Adams") << "the first record shows after the delete";
      });
  EXPECT_TRUE(h.run().scriptRanOut) << t().dump();
}

}  // namespace
}  // namespace kivoran
