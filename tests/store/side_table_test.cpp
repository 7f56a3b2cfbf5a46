// SPDX-License-Identifier: MIT
// What the tables beside People learn of themselves: that a table is there
// holds only as long as the transaction that made it, and that it is absent
// holds only while no other connection can make it.
#include "store/side_table.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "store/card_identities.h"
#include "store/people_table.h"
#include "store/search_index.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran::records {
namespace {

using testing::TempFolder;

class SideTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::makeTable(folder_.path(), {{"Adams"}, {"Baker"}});
    table_.open(file_);
    table_.selectOrder(1);
    ASSERT_TRUE(table_.seekEqual("Adams"));
    adams_ = *table_.currentId();
  }

  TempFolder folder_;
  std::filesystem::path file_ = folder_ / "KIVORAN.MDB";
  PeopleTable table_;
  RecordId adams_;
  const CardIdentity card_{"urn:uuid:1", "", {}, {-1, -1, -1, -1, -1, -1}, ""};
};

TEST_F(SideTableTest, ATableMadeInATransactionRolledBackIsMadeAgainWhenNext) {
  const auto keepAndFail = [&] {
    table_.cards().keep(adams_.value, card_);
    EXPECT_TRUE(table_.cards().exists());
    throw std::runtime_error("the transaction fails");
  };
  EXPECT_THROW(table_.inOneTransaction(keepAndFail), std::runtime_error);
  EXPECT_FALSE(table_.cards().exists());
  // Statements prepared for the table that went must not be used again.
  table_.cards().keep(adams_.value, card_);
  EXPECT_EQ(table_.cards().recordOf("urn:uuid:1"), adams_.value);
}

TEST_F(SideTableTest, ASearchIndexBuiltInATransactionRolledBackIsGoneAndWritesGoOn) {
  const auto buildAndFail = [&] {
    table_.search().build();
    throw std::runtime_error("the transaction fails");
  };
  EXPECT_THROW(table_.inOneTransaction(buildAndFail), std::runtime_error);
  EXPECT_FALSE(table_.search().exists());
  PeopleRecord carter;
  carter.setField(1, "Carter");
  table_.insert(carter);  // no index to keep in step
  table_.search().build();
  EXPECT_EQ(table_.search().countMatching(searchWords("car")), 1u);
}

TEST_F(SideTableTest, ATableAnotherConnectionMakesIsSeenOutsideATransaction) {
  EXPECT_FALSE(table_.cards().exists());
  PeopleTable other;
  other.open(file_);
  other.cards().keep(adams_.value, card_);
  EXPECT_TRUE(table_.cards().exists());
  EXPECT_EQ(table_.cards().recordOf("urn:uuid:1"), adams_.value);
}

}  // namespace
}  // namespace kivoran::records
