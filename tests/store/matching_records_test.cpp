// SPDX-License-Identifier: MIT
// The matches of a text in one sort order, read a screenful at a time from
// wherever the list is: the same records in the same order as a walk of
// the whole table would give, whichever way the list moves and whichever
// way the matches were found (read whole, put in order from the index,
// walked, walked then counted, without an index).
#include "store/matching_records.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "store/search_index.h"
#include "support/case_name.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran::records {
namespace {

using testing::TempFolder;

// 3,000 records: every second one has "Meyer" in it (more than the few the
// index hands over whole), every hundredth "Quint", names out of order, and
// many equal values in field 2. In the order of field 1 the Meyers come
// first and the Schulzes after them, each a block.
testing::Records people() {
  testing::Records records;
  for (int n = 0; n < 3000; ++n) {
    const std::string name = (n % 2 ? "Meyer " : "Schulz ") + std::to_string((n * 7919) % 3001);
    records.push_back({name, n % 3 ? "same" : std::to_string(n), n % 100 == 0 ? "Quint" : "", "", "", ""});
  }
  return records;
}

struct Way {
  std::string what;
  bool indexBuilt;
  bool orderShared;  // as a list has it; else as a query reads it
  MatchingLimits limits;
};
void PrintTo(const Way& w, std::ostream* os) { *os << w.what; }

// Limits small enough that 3,000 records take every way: 1,500 Meyers are
// walked, and past 128 records walked, counted by the index; a count takes
// many slices.
constexpr MatchingLimits kSmall{.few = 10, .walkRows = 128, .indexSlice = 100, .walkSlice = 50};

class MatchingRecordsTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    testing::makeTable(folder_.path(), people());
    table_.open(folder_ / "KIVORAN.MDB");
    if (GetParam().indexBuilt) table_.search().build();
  }
  // What the list must show: the whole order walked, the rule applied.
  std::vector<RecordId> expected(int field, std::string_view text) {
    std::vector<RecordId> ids;
    const std::vector<std::string> words = searchWords(text);
    table_.forEachInOrder(field, [&](RecordId id, const PeopleTable::StoredFields& fields) {
      if (recordMatches(fields, words)) ids.push_back(id);
    });
    return ids;
  }
  MatchingRecords matches(int field, std::string_view text) {
    if (!GetParam().orderShared) return MatchingRecords(table_, field, text, GetParam().limits);
    return MatchingRecords(table_, std::make_shared<const RecordOrder>(table_, field), text,
                           GetParam().limits);
  }

  TempFolder folder_;
  PeopleTable table_;
};

TEST_P(MatchingRecordsTest, GiveEveryMatchInOrderWhereverTheListMoves) {
  std::mt19937 random(7);
  for (const auto& [field, text] : std::vector<std::pair<int, std::string>>{{1, ""},
                                                                            {1, "meyer"},
                                                                            {2, "meyer"},
                                                                            {1, "schulz"},
                                                                            {1, "quint"},
                                                                            {2, "sa"},
                                                                            {1, "nobody"},
                                                                            {1, "me 1"}}) {
    SCOPED_TRACE("field " + std::to_string(field) + ", \"" + text + "\"");
    const std::vector<RecordId> want = expected(field, text);
    MatchingRecords list = matches(field, text);
    EXPECT_LE(list.found(), want.size());
    // Down a screen at a time, then up, then jumps: End, Home, anywhere.
    std::vector<std::size_t> visits;
    for (std::size_t i = 0; i < want.size(); i += 20) visits.push_back(i);
    for (std::size_t i = want.size(); i-- > 0;) visits.push_back(i);
    for (int jump = 0; jump < 50 && !want.empty(); ++jump) visits.push_back(random() % want.size());
    if (!want.empty()) visits.insert(visits.end(), {want.size() - 1, 0, want.size() - 1, want.size() / 2});
    for (const std::size_t i : visits) {
      const PeopleTable::OrderedRow* row = list.at(i);
      ASSERT_NE(row, nullptr) << "position " << i;
      ASSERT_EQ(row->id, want[i]) << "position " << i;
    }
    EXPECT_EQ(list.at(want.size()), nullptr);
    EXPECT_EQ(list.count(), want.size());
    EXPECT_TRUE(list.counted());
    EXPECT_EQ(list.total(), 3000u);
  }
}

// Before it is counted, the count is the matches known, at least as many
// as were asked for; counting a slice at a time, or at once, then gives
// them all, in order.
TEST_P(MatchingRecordsTest, KnowsAScreenfulBeforeItCountsInSlices) {
  const std::vector<RecordId> want = expected(1, "meyer");
  for (const bool inSlices : {true, false}) {
    SCOPED_TRACE(inSlices ? "in slices" : "at once");
    MatchingRecords list = matches(1, "meyer");
    EXPECT_GE(list.find(14), 14u);
    if (!list.counted()) {
      EXPECT_LT(list.found(), want.size());
    }
    if (inSlices) {
      while (list.countSome()) {
      }
    }
    EXPECT_EQ(list.count(), want.size());
    EXPECT_FALSE(list.countSome());
    for (std::size_t i = 0; i < want.size(); i += 7) ASSERT_EQ(list.at(i)->id, want[i]) << "position " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MatchingRecordsTest,
    ::testing::Values(Way{"index missing", false, false, {}},
                      Way{"index missing order shared in slices", false, true, kSmall},
                      Way{"few read whole", true, false, {}},  //
                      Way{"few put in order", true, true, {}}, Way{"order read to walk", true, false, kSmall},
                      Way{"walked then counted", true, true, kSmall},
                      Way{"walked without a limit", true, true, {.few = 10, .walkRows = 1'000'000}}),
    testing::CaseName{});

// Without the index, a text found nowhere costs a key a slice of the walk,
// not the whole table; the slices then find that nothing matches.
TEST(MatchingRecordsWithoutIndex, WalkASliceForAKeyAndTheRestInSlices) {
  TempFolder folder;
  testing::makeTable(folder.path(), people());
  PeopleTable table;
  table.open(folder / "KIVORAN.MDB");
  MatchingRecords list(table, 1, "nobody", kSmall);
  EXPECT_EQ(list.find(13), 0u);
  EXPECT_FALSE(list.counted());
  int slices = 0;
  while (list.countSome()) ++slices;
  EXPECT_GT(slices, 40) << "3,000 records, 50 a slice";
  EXPECT_TRUE(list.counted());
  EXPECT_EQ(list.count(), 0u);
}

// Rowids far apart (most records deleted) are looked up as well as dense
// ones; a record added after the order was read has no position.
TEST(RecordOrder, FindsWhereEachRecordStands) {
  for (const bool sparse : {false, true}) {
    SCOPED_TRACE(sparse ? "sparse" : "dense");
    TempFolder folder;
    testing::makeTable(folder.path(), people());
    PeopleTable table;
    table.open(folder / "KIVORAN.MDB");
    table.selectOrder(1);
    if (sparse) {
      table.inOneTransaction([&] {
        table.first();
        for (int n = 0; n < 2950; ++n) {
          table.deleteCurrent();
          table.next();
        }
      });
    }
    const RecordOrder order(table, 1);
    std::vector<RecordId> ids = table.idsInOrder(1);
    ASSERT_EQ(order.size(), ids.size());
    for (std::size_t p = 0; p < ids.size(); ++p) {
      EXPECT_EQ(order.at(p), ids[p]);
      EXPECT_EQ(order.positionOf(ids[p]), p);
    }
    const RecordId added = table.insert(PeopleRecord{});
    EXPECT_EQ(order.positionOf(added), std::nullopt);
    EXPECT_EQ(order.positionOf(RecordId{-5}), std::nullopt);
  }
}

}  // namespace
}  // namespace kivoran::records
