// SPDX-License-Identifier: MIT
// Combining marks belong to their letter, and a data file whose indexes were
// built by the older order (marks as characters of their own) has them
// rebuilt when it is opened.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/people_table.h"
#include "store/text_compare.h"
#include "support/temp_folder.h"

namespace kivoran::records {
namespace {

const std::string kAcute = "\xCC\x81";  // U+0301, the combining acute accent

int sign(int n) { return (n > 0) - (n < 0); }

TEST(CombiningMarks, CompareAsTheirPrecomposedLetter) {
  struct Row {
    std::string a, b;
    int order;
  };
  const std::vector<Row> rows = {
      {"e" + kAcute, "\xC3\xA9", 0},  // é typed in two pieces or one
      {"Jose" + kAcute, "Jos\xC3\xA9", 0},
      {"Jose" + kAcute, "jose", 0},            // as its base letter
      {"e" + kAcute + "clair", "eaton", 1},    // after eaton, as éclair is
      {"e" + kAcute + kAcute + "x", "ex", 0},  // any number of marks
      {kAcute + "a", "a", -1},                 // a mark after no letter is a character
      {"1" + kAcute, "1", 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(sign(compareText(row.a, row.b)), row.order) << row.a << " vs " << row.b;
    EXPECT_EQ(sign(compareText(row.b, row.a)), -row.order) << row.b << " vs " << row.a;
  }
}

// The data file as an older program made it: the same schema, its indexes
// built in byte order, and no collation version.
void makeFileOfAnOlderOrder(const std::filesystem::path& path, const std::vector<std::string>& names) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  auto bytewise = [](void*, int na, const void* a, int nb, const void* b) {
    int n = std::memcmp(a, b, static_cast<std::size_t>(std::min(na, nb)));
    return n != 0 ? n : na - nb;
  };
  sqlite3_create_collation(db, std::string(kTextCollationName).c_str(), SQLITE_UTF8, nullptr, bytewise);
  std::string columns;
  for (std::string_view column : kPeopleColumns)
    columns += (columns.empty() ? "" : ", ") + std::string(column) + " TEXT NOT NULL COLLATE KIVORAN_TEXT";
  std::string sql = "CREATE TABLE People (" + columns + ");";
  for (const IndexDefinition& index : kPeopleIndexes)
    sql += "CREATE INDEX " + std::string(index.name) + " ON People (" + std::string(index.column) + ");";
  for (const std::string& name : names)
    sql += "INSERT INTO People VALUES ('" + name + "', '', '', '', '', '');";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(CollationVersion, AnOlderFileHasItsIndexesRebuiltWhenOpened) {
  testing::TempFolder folder;
  const auto path = folder / "KIVORAN.MDB";
  makeFileOfAnOlderOrder(path, {"eb", "e" + kAcute + "a", "Zed", "adams"});
  PeopleTable people;
  people.open(path);
  EXPECT_EQ(people.integrityCheck(), "ok");
  people.selectIndex("NamIndex");
  std::vector<std::string> walk;
  PeopleRecord record;
  for (bool on = people.first(); on; on = people.next()) {
    people.read(record);
    walk.push_back(record.storedField(1));
  }
  EXPECT_EQ(walk, (std::vector<std::string>{"adams", "e" + kAcute + "a", "eb", "Zed"}));
  ASSERT_TRUE(
      people.seekEqual("\xC3\xA9"
                       "a"));
  people.read(record);
  EXPECT_EQ(record.storedField(1), "e" + kAcute + "a");
}

TEST(CollationVersion, ANewFileCarriesTheVersionAndIsNotRebuiltAgain) {
  testing::TempFolder folder;
  const auto path = folder / "KIVORAN.MDB";
  { PeopleTable().create(path); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* version = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr);
  ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(version, 0), kTextCollationVersion);
  sqlite3_finalize(version);
  sqlite3_close(db);
}

}  // namespace
}  // namespace kivoran::records

namespace kivoran::records {
namespace {

// The search index holds texts folded by the order: an older file has it
// made again with the indexes.
TEST(CollationVersion, AnOlderFileHasItsSearchIndexMadeAgainWhenOpened) {
  testing::TempFolder folder;
  const auto path = folder / "KIVORAN.MDB";
  makeFileOfAnOlderOrder(path, {"Łukasz Straße", "Zed"});
  {
    PeopleTable people;
    people.open(path);
    people.search().build();
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE KivoranSearch SET text = 'as an older fold'; PRAGMA user_version = 2",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  PeopleTable people;
  people.open(path);
  EXPECT_EQ(people.search().matching(searchWords("lukasz strasse"), 10).size(), 1u);
  EXPECT_TRUE(people.search().problems().empty());
}

}  // namespace
}  // namespace kivoran::records
