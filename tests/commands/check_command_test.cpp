// SPDX-License-Identifier: MIT
// kivoran check: the integrity check with the text order in place, on a
// sound file and on files damaged on purpose, and the repair.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>

#include "store/text_compare.h"
#include "support/case_name.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

namespace kivoran::commands {
namespace {

using testing::CommandRun;
using ::testing::HasSubstr;
using testing::makeTable;
using testing::Records;
using testing::recordsIn;
using testing::runKivoran;
using ::testing::StartsWith;
using testing::TempFolder;

// Plain byte order, backwards: an index built under it is in an order the
// real comparison does not give.
int reversedOrder(void*, int leftSize, const void* left, int rightSize, const void* right) {
  // SQLite hands over a pointer and a length with no closing zero, so the length has to be given
  // to the string.
  const std::string a(static_cast<const char*>(left), static_cast<std::size_t>(leftSize));
  const std::string b(static_cast<const char*>(right), static_cast<std::size_t>(rightSize));
  // Swapping the operands reverses the order. The fixture's names would run Émile, adams, Clark,
  // Baker, where the text order gives adams, Baker, Clark, Émile.
  return b.compare(a);
}

// Rebuilds the Nam index as if the text order had been another.
void sortNamIndexBackwards(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // A data file stores the name of a collation and not its function, so this connection can put
  // another order under the same name. The program, with its real comparison, then meets an index
  // that is out of order.
  sqlite3_create_collation(db, std::string(records::kTextCollationName).c_str(), SQLITE_UTF8, nullptr,
                           reversedOrder);
  // EXPECT and not ASSERT, so that the connection is closed even when the rebuild fails.
  EXPECT_EQ(sqlite3_exec(db, "REINDEX NamIndex", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Writes over the Nam index's root page, past its header's first bytes.
void overwriteNamIndexPage(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                     "WHERE name = 'NamIndex'",
                     -1, &query, nullptr);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  const long page = sqlite3_column_int(query, 0);
  const long pageSize = sqlite3_column_int(query, 1);
  sqlite3_finalize(query);
  // Closed before the raw write below, so that no connection has the file open while its bytes
  // change under SQLite.
  sqlite3_close(db);
  // Opening for reading and writing keeps the content; opening for writing alone would empty the
  // file.
  std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
  // Pages are numbered from 1. With pages of 4096 bytes, page 3 starts at 2 * 4096 = 8192, so
  // writing starts at 8200 and the 4088 bytes end exactly where page 4 begins. The first 8 bytes
  // hold the page's type and cell count, which stay, while the cell pointers and cells after them
  // are lost.
  bytes.seekp((page - 1) * pageSize + 8);
  const std::string garbage(static_cast<std::size_t>(pageSize - 8), '\x5A');
  bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

class CheckCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names are out of order and mix case and an accent, so that byte order and text order
    // differ on them.
    makeTable(folder_.path(), {{"Clark", "3", "", "", "", ""},
                               {"adams", "1", "", "", "", ""},
                               {"Baker", "2", "", "", "", ""},
                               {"Émile", "4", "", "", "", ""}});
  }
  CommandRun check(bool repair = false) {
    std::vector<std::string> args = {"-C", folder_.path().string(), "check"};
    if (repair) args.push_back("--repair");
    return runKivoran(args);
  }

  TempFolder folder_;
};

TEST_F(CheckCommand, ASoundFileIsOkWithStatusZeroAndRepairLeavesItUntouched) {
  CommandRun run = check();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "ok\n");
  EXPECT_EQ(run.err, "");
  // Taken after the plain check, so the comparison below shows what --repair alone does: on a
  // sound file it must not change a byte.
  const std::string before = folder_.read("KIVORAN.MDB");
  run = check(true);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "ok\n");
  EXPECT_EQ(folder_.read("KIVORAN.MDB"), before);
}

// A way to spoil the index in place. It must leave the table itself readable, because the test
// compares the records after the repair.
struct Damage {
  const char* what;
  void (*apply)(const std::filesystem::path& file);
};

// Adds a parameter to the fixture while the plain tests on CheckCommand stay without one.
class DamagedIndex : public CheckCommand, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedIndex, IsFoundWithStatusOneAndRebuiltByRepair) {
  // Read before the damage, as the measure of what the repair must keep.
  const Records records = recordsIn(folder_.path());
  GetParam().apply(folder_ / "KIVORAN.MDB");
  CommandRun run = check();
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.out, HasSubstr("missing from index NamIndex"));

  // With --repair the output has the faults found first, then the rebuild, then the ok of a check
  // made afterwards. The status tells how the file is left, so it is 0 although faults were found.
  run = check(true);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("missing from index NamIndex"));
  EXPECT_THAT(run.out, ::testing::EndsWith("\nRebuilt the indexes.\nok\n"));
  // A separate run has to find the file sound too, which shows that the repair reached the disk.
  EXPECT_EQ(check().out, "ok\n");
  EXPECT_EQ(recordsIn(folder_.path()), records);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedIndex,
                         ::testing::Values(Damage{"built in another order", sortNamIndexBackwards},
                                           Damage{"its page overwritten", overwriteNamIndexPage}),
                         testing::CaseName());

// The foreign file is named in lower case, so it is found whatever its case, while the message
// gives the name KIVORAN.MDB. Its text lacks the header of a database, which SQLite reports in its
// own words.
TEST(CheckCommandFiles, AMissingOrForeignDataFileFailsWithStatusOne) {
  TempFolder folder;
  CommandRun run = runKivoran({"-C", folder.path().string(), "check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, StartsWith("kivoran: no data file KIVORAN.MDB in "));
  folder.write("kivoran.mdb",
               "not a database, but long enough to look at its header..........................");
  run = runKivoran({"-C", folder.path().string(), "check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kivoran: KIVORAN.MDB: file is not a database\n");
}

// Export and check only read: a data file the user may read but not write
// (a shared folder, a file kept read-only on purpose) serves them both.
TEST(ReadOnlyDataFile, IsExportedAndCheckedWithoutAWrite) {
  TempFolder folder;
  makeTable(folder.path(), {{"Adams", "1", "", "", "", ""}, {"Baker", "2", "", "", "", ""}});
  const std::filesystem::path file = folder / "KIVORAN.MDB";
  // Takes the write permission from the owner too. Permission bits do not hold back root, so the
  // commands below run through runUnprivileged.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  testing::openToEveryone(folder.path());
  const std::string before = folder.read("KIVORAN.MDB");
  const std::string dir = folder.path().string();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-C", dir, "export"}, {"-C", dir, "export", "--format", "vcard"}, {"-C", dir, "check"}}) {
    const testing::ChildOutcome child = testing::runUnprivileged([&](std::string& out) {
      const CommandRun run = runKivoran(args);
      // The child hands back its text and status, and the expectations are checked out here in the
      // test's own process.
      out = run.out + run.err;
      return run.status;
    });
    EXPECT_EQ(child.status, 0) << args[2] << ": " << child.out;
    // SQLite's error for a refused write contains "readonly", so this catches an attempt to write
    // that still ended with status 0.
    EXPECT_THAT(child.out, ::testing::Not(HasSubstr("readonly"))) << args[2];
  }
  EXPECT_EQ(folder.read("KIVORAN.MDB"), before);
  // SQLite's rollback journal has the data file's name with -journal added, so one left here would
  // be the trace of a write that was begun.
  EXPECT_FALSE(folder.has("KIVORAN.MDB-journal"));
}

}  // namespace
}  // namespace kivoran::commands
