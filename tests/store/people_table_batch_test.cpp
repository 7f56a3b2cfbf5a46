// SPDX-License-Identifier: MIT
// The table operations the sub-commands use: a walk of the whole table in
// index order and a batch of writes in one transaction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/failure.h"
#include "store/people_table.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"
#include "support/throws_failure.h"

namespace kivoran::records {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::makeTable;
using testing::recordsIn;
using testing::TempFolder;
using testing::ThrowsFailure;

// Checks the walk in index order and the grouped writes of PeopleTable on a database file built
// anew for each test. The fixture writes four records into a temporary folder and opens them, and
// walk boils each visited row down to its first two fields, so an expected order reads as a list
// of short texts. Results of writes are judged through a second handle or by reading the folder
// again, which shows what reached the file and not just what table_ believes.
std::vector<std::string> walk(PeopleTable& table, std::string_view index) {
  std::vector<std::string> seen;
  table.forEachInOrder(
      index, [&](const PeopleTable::StoredFields& fields) { seen.push_back(fields[0] + "/" + fields[1]); });
  return seen;
}

class PeopleTableBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order of these rows matters: "baker" goes in before "Baker", which compares equal, so
    // NamIndex must give baker/3 before Baker/1. Ádams and [x] share "2" for the same check on the
    // second field.
    makeTable(folder_.path(), {{"baker", "3", "", "", "", ""},
                               {"Ádams", "2", "", "", "", ""},
                               {"Baker", "1", "", "", "", ""},
                               {"[x]", "2", "", "", "", ""}});
    table_.open(folder_ / "KIVORAN.MDB");
  }

  TempFolder folder_;
  PeopleTable table_;
};

TEST_F(PeopleTableBatchTest, WalksInTheTextOrderOfTheIndexEqualValuesInTheOrderAdded) {
  EXPECT_THAT(walk(table_, "NamIndex"), ElementsAre("[x]/2", "Ádams/2", "baker/3", "Baker/1"));
  EXPECT_THAT(walk(table_, "telindex"), ElementsAre("Baker/1", "Ádams/2", "[x]/2", "baker/3"));
  EXPECT_THAT([&] { walk(table_, "NoIndex"); }, ThrowsFailure(error::kDatabase, HasSubstr("no such index")));
}

TEST_F(PeopleTableBatchTest, AWalkStoppedByItsVisitorLeavesTheTableFreeForWrites) {
  EXPECT_THROW(table_.forEachInOrder("NamIndex", [](const auto&) { throw std::runtime_error("stop"); }),
               std::runtime_error);
  // With a wait of zero, a read lock left behind by the walk fails the insert at once.
  PeopleTable writer(std::chrono::milliseconds(0));
  writer.open(folder_ / "KIVORAN.MDB");
  EXPECT_NO_THROW(writer.insert(PeopleRecord{})) << "the walk kept its read lock";
}

TEST_F(PeopleTableBatchTest, ATransactionKeepsAllOfItsWritesOrNone) {
  PeopleRecord record;
  record.setField(1, "Clark");
  EXPECT_THROW(table_.inOneTransaction([&] {
    // Both inserts succeed before the throw, so the count of 4 below shows that they were undone
    // together.
    table_.insert(record);
    table_.insert(record);
    throw std::runtime_error("part-way");
  }),
               std::runtime_error);
  EXPECT_EQ(recordsIn(folder_.path()).size(), 4u);

  table_.inOneTransaction([&] {
    table_.insert(record);
    table_.insert(record);
  });
  EXPECT_EQ(recordsIn(folder_.path()).size(), 6u) << "another connection sees the committed records";
  table_.insert(record);  // no transaction is left open
  EXPECT_EQ(recordsIn(folder_.path()).size(), 7u);
}

}  // namespace
}  // namespace kivoran::records
