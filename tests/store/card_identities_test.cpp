// SPDX-License-Identifier: MIT
// The UID table beside People: made when first needed, kept by this
// program's own writes (a Delete takes the UID with it, a new record never
// inherits a deleted one's), checked and repaired by kivoran check.
#include "store/card_identities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>
#include <set>
#include <string>

#include "base/failure.h"
#include "store/people_table.h"
#include "store/text_compare.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran::records {
namespace {

using ::testing::HasSubstr;
using testing::runKivoran;
using testing::TempFolder;

// Fills just the first field, which the SQL in these tests addresses as the column Nam; the others
// keep their defaults.
PeopleRecord named(std::string_view name) {
  PeopleRecord record;
  record.setField(1, name);
  return record;
}

// Plays the part of another program: it writes through its own connection, so nothing PeopleTable
// does beside a write takes place. SQLite collations belong to a connection, which is why this one
// registers the text collation before running SQL.
void runSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  registerTextCollation(db);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << sql << ": " << message;
  // The error text is allocated by SQLite and must go back through sqlite3_free, which accepts the
  // null left after success.
  sqlite3_free(message);
  sqlite3_close(db);
}

// Each test starts with Adams and Baker in a new file, opened and sorted by order 1, the order
// idOf needs to seek by name.
class CardIdentitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::makeTable(folder_.path(), {{"Adams"}, {"Baker"}});
    table_.open(file_);
    table_.selectOrder(1);
  }
  // Also moves the table to the record found, and the tests rely on it: a deleteCurrent later on
  // removes the record looked up last. The check is not fatal because GoogleTest allows ASSERT
  // only in functions returning void.
  RecordId idOf(std::string_view name) {
    EXPECT_TRUE(table_.seekEqual(name)) << name;
    return *table_.currentId();
  }

  // Must stay above file_, whose initial value is built from it. Members are destroyed in reverse,
  // so the table goes before its folder.
  TempFolder folder_;
  std::filesystem::path file_ = folder_ / "KIVORAN.MDB";
  PeopleTable table_;
};

TEST_F(CardIdentitiesTest, AreKeptAndFoundBothWays) {
  // Opening does not create the UID table; the first keep does, as the check after it shows.
  EXPECT_FALSE(table_.cards().exists()) << "an older file opens as it is";
  const RecordId adams = idOf("Adams");
  EXPECT_EQ(table_.cards().of(adams.value), std::nullopt);
  const CardIdentity card{"urn:uuid:1",
                          "BEGIN:VCARD\r\nFN:Adams\r\nEND:VCARD",
                          {"Adams", "", "", "", "", ""},
                          {0, -1, -1, -1, -1, -1},
                          ""};
  table_.cards().keep(adams.value, card);
  EXPECT_TRUE(table_.cards().exists());
  EXPECT_EQ(table_.cards().of(adams.value), card);
  EXPECT_EQ(table_.cards().recordOf("urn:uuid:1"), adams.value);
  EXPECT_EQ(table_.cards().recordOf("urn:uuid:2"), std::nullopt);

  const RecordId baker = idOf("Baker");
  EXPECT_THROW(table_.cards().keep(baker.value, {"urn:uuid:1", "", {}, {-1, -1, -1, -1, -1, -1}, ""}),
               Failure)
      << "one UID, one record";
  table_.cards().keep(baker.value, {"urn:uuid:2", "", {}, {-1, -1, -1, -1, -1, -1}, ""});
  EXPECT_EQ(table_.cards().of(baker.value)->card, "") << "a record that never came from a card";

  // Save keeps the UID; so does a change by another program.
  ASSERT_TRUE(table_.moveTo(adams));
  // Baker was looked up last, so the move back to Adams just before is needed. The update changes
  // the name under the same record id, and the UID is tied to that id.
  table_.updateCurrent(named("Adamson"));
  runSql(file_, "UPDATE People SET Tel = '5' WHERE Nam = 'Adamson'");
  EXPECT_EQ(table_.cards().of(adams.value)->uid, "urn:uuid:1");
}

TEST_F(CardIdentitiesTest, ADeletedRecordTakesItsUidAndANewOneNeverInheritsIt) {
  const RecordId baker = idOf("Baker");  // the last rowid, which SQLite gives out again
  table_.cards().keep(baker.value, {"urn:uuid:baker", "", {}, {-1, -1, -1, -1, -1, -1}, ""});
  table_.deleteCurrent();
  EXPECT_EQ(table_.cards().recordOf("urn:uuid:baker"), std::nullopt);
  const RecordId young = table_.insert(named("Young"));
  // Makes sure the test means something: if the new record got another rowid, finding no UID there
  // would prove nothing. SQLite commonly gives a new row the highest rowid plus one, so deleting
  // the last row frees its number.
  EXPECT_EQ(young, baker) << "the rowid is given out again";
  EXPECT_EQ(table_.cards().of(young.value), std::nullopt);

  // Deleted by another program, the record leaves its UID behind; a record
  // added here at that rowid still starts without one.
  table_.cards().keep(young.value, {"urn:uuid:young", "", {}, {-1, -1, -1, -1, -1, -1}, ""});
  // This delete bypasses deleteCurrent, so the UID row stays. The insert that follows has to clear
  // it, or Zed would take over Young's UID.
  runSql(file_, "DELETE FROM People WHERE Nam = 'Young'");
  EXPECT_EQ(table_.insert(named("Zed")), young);
  EXPECT_EQ(table_.cards().of(young.value), std::nullopt);
}

TEST_F(CardIdentitiesTest, ADeleteThatFailsKeepsTheRecordWithItsUid) {
  const RecordId adams = idOf("Adams");
  table_.cards().keep(adams.value, {"urn:uuid:a", "", {}, {-1, -1, -1, -1, -1, -1}, ""});
  EXPECT_THROW(table_.inOneTransaction([&] {
    table_.deleteCurrent();
    // Thrown after the delete has gone through, so the record and its UID come back only if both
    // removals belong to the transaction that is rolled back.
    throw Failure(error::kDiskFull);
  }),
               Failure);
  EXPECT_EQ(table_.cards().recordOf("urn:uuid:a"), adams.value);
  EXPECT_TRUE(table_.moveTo(adams));
}

TEST_F(CardIdentitiesTest, CheckFindsUidsOfDeletedRecordsAndRepairRemovesThem) {
  table_.cards().keep(idOf("Adams").value, {"urn:uuid:a", "", {}, {-1, -1, -1, -1, -1, -1}, ""});
  table_.cards().keep(idOf("Baker").value, {"urn:uuid:b", "", {}, {-1, -1, -1, -1, -1, -1}, ""});
  // Closed first, so that the SQL and the separate program runs work on a file this test no longer
  // holds open.
  table_.close();
  runSql(file_, "DELETE FROM People WHERE Nam = 'Baker'");
  const std::string dir = folder_.path().string();
  testing::CommandRun run = runKivoran({"-C", dir, "check"});
  // A finding gives status 1; the repair gives 0, and a second check then prints nothing but ok.
  // Adams keeps his UID, so the count is 1 and not 2.
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.out, HasSubstr("1 UID belongs to no record"));
  run = runKivoran({"-C", dir, "check", "--repair"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("Removed 1 UID of records that no longer exist."));
  EXPECT_EQ(runKivoran({"-C", dir, "check"}).out, "ok\n");
}

TEST(CardUid, IsARandomVersionFourUuid) {
  // The fixed 4 is the UUID version. The digit opening the next group holds the variant in its top
  // two bits, binary 10, which leaves 8, 9, a and b.
  const std::regex form("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int n = 0; n < 100; ++n) {
    const std::string uid = newCardUid();
    EXPECT_TRUE(std::regex_match(uid, form)) << uid;
    seen.insert(uid);
  }
  // The set drops repeats, so a size of 100 means that all 100 UIDs differ.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace kivoran::records
