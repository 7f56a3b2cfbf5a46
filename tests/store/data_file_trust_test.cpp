// SPDX-License-Identifier: MIT
// A data file from elsewhere (a download, a shared folder) is data, never
// code: a trigger or a view in it stops the open, none ever runs, check
// lists and removes them, and a long statement gives way to a request to
// end the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/stop_request.h"
#include "store/people_table.h"
#include "store/text_compare.h"
#include "support/case_name.h"
#include "support/contact_tables.h"
#include "support/program_harness.h"
#include "support/temp_folder.h"
#include "support/throws_failure.h"

namespace kivoran {
namespace {

namespace fs = std::filesystem;
using records::PeopleRecord;
using records::PeopleTable;
using ::testing::HasSubstr;
using testing::makeTable;
using testing::Records;
using testing::recordsIn;
using testing::runKivoran;
using ::testing::StrEq;
using testing::TempFolder;
using testing::ThrowsFailure;

// Runs SQL on the file through a connection of its own, as another program
// would.
void runSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The text columns and their indexes use the program's own collation, which SQLite doesn't store
  // in the file. Each new connection has to register it before a statement compares or sorts by
  // it.
  records::registerTextCollation(db);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << sql << ": " << message;
  sqlite3_free(message);
  sqlite3_close(db);
}

// Numbering from 1000 keeps the digits at one width, so up to 9000 records the order by name is
// also the order of making: Person 1000 comes first. A name such as Aaron sorts ahead of them all.
Records people(int count) {
  Records records;
  for (int n = 0; n < count; ++n)
    records.push_back({"Person " + std::to_string(1000 + n), std::to_string(n)});
  return records;
}

// One expected text serves the failure of an open, the error line of a subcommand and the report
// of check, so a change of its wording is made here once.
struct Planted {
  const char* what;
  const char* sql;
  const char* expected;  // what the open says
};

// What was found planted in files that reached users.
const Planted kPlanted[] = {
    {"an update trigger that deletes every other row",
     "CREATE TRIGGER thin AFTER UPDATE ON People BEGIN DELETE FROM People WHERE rowid % 2 = 0; END",
     "KIVORAN.MDB holds a trigger this program did not make: thin"},
    {"an insert trigger that rewrites the record",
     "CREATE TRIGGER rewrite AFTER INSERT ON People BEGIN UPDATE People SET Tel = 'x' WHERE rowid = "
     "new.rowid; END",
     "KIVORAN.MDB holds a trigger this program did not make: rewrite"},
    {"a delete trigger that copies every record away",
     "CREATE TABLE hidden (n); CREATE TRIGGER copy BEFORE DELETE ON People BEGIN "
     "INSERT INTO hidden SELECT Nam FROM People; END",
     "KIVORAN.MDB holds a trigger this program did not make: copy"},
    {"a trigger with an endless query",
     "CREATE TRIGGER spin AFTER UPDATE ON People BEGIN SELECT count(*) FROM (WITH RECURSIVE c(x) AS "
     "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END",
     "KIVORAN.MDB holds a trigger this program did not make: spin"},
    {"a view", "CREATE VIEW everyone AS SELECT Nam FROM People",
     "KIVORAN.MDB holds a view this program did not make: everyone"},
};

// Each case starts with 200 records and its SQL already in the file. Planting only defines the
// trigger or view and changes no record, so nothing has fired before the test body begins.
class PlantedSql : public ::testing::TestWithParam<Planted> {
 protected:
  void SetUp() override {
    makeTable(folder_.path(), people(200));
    runSql(file_, GetParam().sql);
  }
  // Must stay ahead of file_, whose initializer uses it: members are initialized in the order they
  // are declared.
  TempFolder folder_;
  fs::path file_ = folder_ / "KIVORAN.MDB";
};

TEST_P(PlantedSql, StopsTheOpenAndLeavesTheFileAsItWas) {
  // Read before the open, so that an open which wrote something first and refused the file
  // afterwards would show as a difference in the bytes.
  const std::string before = folder_.read("KIVORAN.MDB");
  PeopleTable table;
  EXPECT_THAT([&] { table.open(file_); }, ThrowsFailure(error::kDatabase, StrEq(GetParam().expected)));
  EXPECT_FALSE(table.isOpen());
  EXPECT_EQ(folder_.read("KIVORAN.MDB"), before);
}

// The file's name once: the engine's text names it already.
TEST_P(PlantedSql, ASubcommandNamesTheFileOnce) {
  testing::CommandRun run = runKivoran({"-C", folder_.path().string(), "export"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kivoran: " + std::string(GetParam().expected) + "\n");
}

// With the foreign object let in, the update, the insert and the delete each give a planted
// trigger its chance. The count goes 200, 201, 200. Had thin run, the rows with even rowids would
// be gone; had spin run, the update would not return.
TEST_P(PlantedSql, NeverRunsOnAHandleThatLetItIn) {
  PeopleTable table;
  table.open(file_, {.foreignObjectsAllowed = true});
  table.selectIndex("NamIndex");
  ASSERT_TRUE(table.first());
  PeopleRecord record;
  record.setField(1, "Aaron");
  table.updateCurrent(record);
  table.insert(record);
  table.deleteCurrent();
  EXPECT_EQ(table.recordCount(), 200u);
  Records records;
  table.forEachInOrder("NamIndex",
                       [&](const PeopleTable::StoredFields& fields) { records.push_back(fields); });
  ASSERT_EQ(records.size(), 200u);
  // The update and the insert both wrote Aaron with nothing in the second field, so whichever of
  // the two the delete took, the other stands first. The rewrite trigger would have left x in that
  // field.
  EXPECT_EQ(records[0][0], "Aaron");
  EXPECT_EQ(records[0][1], "") << "the insert was not rewritten";
}

TEST_P(PlantedSql, CheckListsItAndRepairRemovesIt) {
  const std::string dir = folder_.path().string();
  testing::CommandRun run = runKivoran({"-C", dir, "check"});
  EXPECT_EQ(run.status, 1);
  // The whole output is compared, so for the copy case the trigger is listed but the plain table
  // hidden, made beside it, is not.
  EXPECT_EQ(run.out, std::string(GetParam().expected) + "\n");

  run = runKivoran({"-C", dir, "check", "--repair"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(GetParam().expected));
  EXPECT_THAT(run.out, ::testing::EndsWith(".\nok\n"));
  EXPECT_EQ(runKivoran({"-C", dir, "check"}).out, "ok\n");
  // Opened without foreignObjectsAllowed, so the repaired file has to pass the ordinary refusal.
  // All 200 records still there shows that the repair took out the planted object and no contact.
  PeopleTable table;
  EXPECT_NO_THROW(table.open(file_));
  EXPECT_EQ(table.recordCount(), 200u);
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedSql, ::testing::ValuesIn(kPlanted), testing::CaseName());

// The open has already accepted the file when the trigger arrives, so refusing at open can't help
// here: the open handle itself must not run triggers. SQLite notices the changed schema at its
// next statement, and wipe would then leave 0 of the 10 records.
TEST(PlantedSqlLater, ATriggerMadeWhileTheFileIsOpenNeverRuns) {
  TempFolder folder;
  makeTable(folder.path(), people(10));
  PeopleTable table;
  table.open(folder / "KIVORAN.MDB");
  runSql(folder / "KIVORAN.MDB", "CREATE TRIGGER wipe AFTER UPDATE ON People BEGIN DELETE FROM People; END");
  table.selectIndex("NamIndex");
  ASSERT_TRUE(table.first());
  table.updateCurrent(PeopleRecord{});
  EXPECT_EQ(table.recordCount(), 10u);
}

TEST(PlantedSqlOnTheForm, IsReportedByNameAndEndsTheProgramWithoutAWrite) {
  testing::ProgramHarness h;
  makeTable(h.folder().path(), people(3));
  runSql(h.folder() / "KIVORAN.MDB", kPlanted[0].sql);
  const std::string before = h.folder().read("KIVORAN.MDB");
  std::string errorBox;
  // The screen is copied before Enter is pressed, while the error box is still up. The script
  // holds no further key, so scriptRanOut being false means the program ended by itself after that
  // one.
  h.terminal().then([&] { errorBox = h.terminal().dump(); }).press(ui::Key::Enter);
  const testing::RunResult result = h.run();
  EXPECT_FALSE(result.scriptRanOut);
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(errorBox, HasSubstr("Error: KIVORAN.MDB holds a trigger this program did not make: thin"));
  EXPECT_EQ(h.folder().read("KIVORAN.MDB"), before);
}

// SIGTERM's handler notes the request; the statement running then gives up.
TEST(StopRequest, EndsALongStatement) {
  TempFolder folder;
  makeTable(folder.path(), people(3000));
  PeopleTable table;
  table.open(folder / "KIVORAN.MDB");
  // Noted directly, without a signal, and before the walk starts. The walk may still hand over
  // some records before it gives up, hence the check for fewer than 3000 and not for none.
  noteStopRequest();
  std::size_t visited = 0;
  EXPECT_THAT([&] { table.forEachInOrder("NamIndex", [&](const auto&) { ++visited; }); },
              ThrowsFailure(error::kDatabase, StrEq("interrupted")));
  // The request belongs to the process and not to the table, so left standing it could interrupt
  // later statements too. The second walk uses the same table, which shows that an interrupted
  // handle stays usable.
  clearStopRequest();
  EXPECT_LT(visited, 3000u);
  visited = 0;
  table.forEachInOrder("NamIndex", [&](const auto&) { ++visited; });
  EXPECT_EQ(visited, 3000u) << "without the request the walk goes on to the end";
}

}  // namespace
}  // namespace kivoran
