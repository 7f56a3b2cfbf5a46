// The matches of a text in one sort order, read a screenful at a time from
// wherever the list is: the same records in the same order as a walk of
// the whole table would give, whichever way the list moves.
#include "records/matching_records.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "records/search_index.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran::records {
namespace {

using testing::TempFolder;

// 3,000 records: every second one has "Meyer" in it (more than the few the
// index hands over whole), every hundredth "Quint", names out of order, and
// many equal values in field 2.
testing::Records people() {
  testing::Records records;
  for (int n = 0; n < 3000; ++n) {
    const std::string name = (n % 2 ? "Meyer " : "Schulz ") + std::to_string((n * 7919) % 3001);
    records.push_back({name, n % 3 ? "same" : std::to_string(n), n % 100 == 0 ? "Quint" : "", "", "", ""});
  }
  return records;
}

class MatchingRecordsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    testing::makeTable(folder_.path(), people());
    table_.open(folder_ / "KIVORAN.MDB");
    if (GetParam()) table_.search().build();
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

  TempFolder folder_;
  PeopleTable table_;
};

TEST_P(MatchingRecordsTest, GiveEveryMatchInOrderWhereverTheListMoves) {
  std::mt19937 random(7);
  for (const auto& [field, text] : std::vector<std::pair<int, std::string>>{
           {1, ""}, {1, "meyer"}, {2, "meyer"}, {1, "quint"}, {2, "sa"}, {1, "nobody"}, {1, "me 1"}}) {
    SCOPED_TRACE("field " + std::to_string(field) + ", \"" + text + "\"");
    const std::vector<RecordId> want = expected(field, text);
    MatchingRecords list(table_, field, text);
    ASSERT_EQ(list.count(), want.size());
    EXPECT_EQ(list.total(), 3000u);
    EXPECT_EQ(list.at(want.size()), nullptr);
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
  }
}

INSTANTIATE_TEST_SUITE_P(SearchIndex, MatchingRecordsTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Built" : "Missing"; });

}  // namespace
}  // namespace kivoran::records
