#pragma once
// The records of one sort order that match a text looked for (the rule of
// search_index.h), as a list shows them: a screenful at a time, wherever it
// is scrolled to, at a million records.
//
// A text few records match (no more than kFewMatches, as the search index
// tells at once) has its matches read whole and sorted. A text many match,
// or no text, is served by walking the order a run of rows at a time from
// the nearest row already known and keeping those that match, so that a
// screenful costs about what a screenful of Next costs on the record form;
// a jump to the end walks back from the last record. The count is exact
// from the start: the search index counts its matches in milliseconds.
// Without the search index (the caller builds it first where it may), the
// rule is tested on every record walked, and counting reads them all.
//
// What it reads is the table of one moment; a change made meanwhile shows
// once the list is made again.
#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

#include "records/people_table.h"

namespace kivoran::records {

class MatchingRecords {
 public:
  static constexpr std::size_t kFewMatches = 2048;

  MatchingRecords(PeopleTable& table, int field, std::string_view text);

  // How many records match, and how many there are.
  std::size_t count() const { return count_; }
  std::size_t total() const { return total_; }

  // The record at position i of the matches (from 0); null past the end.
  const PeopleTable::OrderedRow* at(std::size_t i);

 private:
  bool keeps(const PeopleTable::OrderedRow& row) const;
  void extendForward();
  void extendBackward();
  void startAt(bool fromEnd);
  void trim(std::size_t around);

  PeopleTable& table_;
  int field_;
  std::vector<std::string> words_;
  std::size_t count_ = 0;
  std::size_t total_ = 0;

  // Few matches: all of them, in order.
  bool few_ = false;
  std::vector<PeopleTable::OrderedRow> sorted_;

  // Many: the matches at positions windowStart_.. in order, and the last
  // rows walked on either side, from which the walks go on.
  std::deque<PeopleTable::OrderedRow> window_;
  std::size_t windowStart_ = 0;
  std::optional<PeopleTable::OrderedRow> walkedAfter_, walkedBefore_;
  bool startReached_ = false, endReached_ = false;
};

}  // namespace kivoran::records
