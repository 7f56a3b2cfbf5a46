// SPDX-License-Identifier: MIT
// Nothing saved is lost when writing to the data file fails part-way: every
// insert, update and delete is tried with the files limited to a growing
// size, so that each write of the data file or its journal fails in turn;
// afterwards the table holds either the old or the new contents, whole.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "store/people_table.h"
#include "store/text_compare.h"
#include "support/case_name.h"
#include "support/file_size_limit.h"
#include "support/program_harness.h"
#include "support/temp_folder.h"

namespace kivoran {
namespace {

namespace fs = std::filesystem;
using records::PeopleRecord;
using records::PeopleTable;
using testing::FileSizeLimit;

PeopleRecord card(const std::string& name) {
  PeopleRecord r;
  r.setField(1, name);
  r.setField(2, "555-" + name);
  return r;
}

// The names of the table in Nam order, after SQLite's own integrity check.
std::vector<std::string> namesIn(const fs::path& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  records::registerTextCollation(db);
  sqlite3_stmt* check = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
  EXPECT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);
  PeopleTable table;
  table.open(file);
  table.selectIndex("NamIndex");
  std::vector<std::string> names;
  PeopleRecord r;
  for (table.first(); !table.atEnd(); table.next()) {
    table.read(r);
    names.push_back(r.storedField(1));
  }
  return names;
}

struct Change {
  const char* what;
  std::function<void(PeopleTable&)> apply;
  std::vector<std::string> after;
};
void PrintTo(const Change& c, std::ostream* out) { *out << c.what; }

class FailingWrites : public ::testing::TestWithParam<Change> {};

TEST_P(FailingWrites, LeaveTheOldOrTheNewTableWhole) {
  const Change& change = GetParam();
  testing::TempFolder folder;
  const fs::path file = folder.path() / "KIVORAN.MDB";
  const std::vector<std::string> before{"", "Adams", "Baker", "Clark"};
  {
    PeopleTable table;
    table.create(file);
    for (const char* name : {"Clark", "Adams", "Baker"}) table.insert(card(name));
  }
  const auto size = static_cast<long>(fs::file_size(file));
  int failures = 0;
  for (long limit = 0; limit <= size + 16 * 1024; limit += 512) {
    fs::path copy = folder.path() / ("try-" + std::to_string(limit) + ".mdb");
    fs::copy_file(file, copy);
    bool failed = false;
    {
      PeopleTable table;
      table.open(copy);
      table.selectIndex("NamIndex");
      table.first();
      table.next();  // on Adams
      FileSizeLimit noGrowth(limit);
      try {
        change.apply(table);
      } catch (const Failure&) {
        failed = true;
        ++failures;
      }
    }
    EXPECT_EQ(namesIn(copy), failed ? before : change.after)
        << change.what << " with files limited to " << limit;
  }
  EXPECT_GT(failures, 0) << "the limits made no write fail";
}

INSTANTIATE_TEST_SUITE_P(Changes, FailingWrites,
                         ::testing::Values(Change{"insert",
                                                  [](PeopleTable& table) { table.insert(card("Aaron")); },
                                                  {"", "Aaron", "Adams", "Baker", "Clark"}},
                                           Change{
                                               "update",
                                               [](PeopleTable& table) { table.updateCurrent(card("Zed")); },
                                               {"", "Baker", "Clark", "Zed"}},
                                           Change{"delete",
                                                  [](PeopleTable& table) { table.deleteCurrent(); },
                                                  {"", "Baker", "Clark"}}),
                         testing::CaseName());

// On the record form: a Save that cannot be written ends the program with
// the engine's text (no handler catches it there), and the table keeps
// everything saved before.
TEST(FailingSave, ReportsTheFailureAndKeepsTheEditAndTheTable) {
  testing::ProgramHarness h;
  auto& t = h.terminal();
  std::optional<testing::FileSizeLimit> noWrites;
  std::string errorBox;
  h.passStartScreen(2).type("Kept").press(ui::alt('s'));
  t.press(ui::alt('a')).type("Lost").then([&] { noWrites.emplace(); }).press(ui::alt('s'));
  t.then([&] {
    errorBox = t.dump();
    noWrites.reset();
  });
  t.press(ui::Key::Enter).then([&] { EXPECT_EQ(h.ui().text("Names", "Text1").substr(0, 5), "Lost "); });
  testing::RunResult r = h.run();
  noWrites.reset();
  EXPECT_TRUE(r.scriptRanOut) << "the program goes on";
  EXPECT_NE(errorBox.find("Error: "), std::string::npos) << errorBox;
  h.start();  // closes the first program's table
  EXPECT_EQ(namesIn(h.folder().path() / "KIVORAN.MDB"), (std::vector<std::string>{"Kept"}));
}

}  // namespace
}  // namespace kivoran
