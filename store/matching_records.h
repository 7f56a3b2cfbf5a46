// SPDX-License-Identifier: MIT
#pragma once
// The records of one sort order that match a text looked for (the rule of
// search_index.h), as a list shows them: a screenful at a time, wherever it
// is scrolled to, at a million records.
//
// RecordOrder is the order itself as of one moment: every record's identity
// by its position, read from the sort index in one query (12 bytes a record;
// the architecture notes give its time). A list reads it once when it opens and
// shares it among the MatchingRecords of the texts typed while it is open,
// so that a text costs what its matches cost, not what the table does.
//
// How the matches of a text are found, by what the search index tells:
// - no text: every record of the order.
// - no more than `few` matches: exact at once. With an order given, their
//   identities are put in order by their positions, which reads no row but
//   those shown; without (a query for a mail program), their rows are read
//   and sorted, and the order is never read. Matches that cluster in the
//   order (a name typed in the order of names) cost what scattered ones do.
// - more: the order is walked from its start, each record tested by the
//   rule, for the screenful asked; the count is then the matches known so
//   far, and countSome() counts the rest from the index a slice at a time
//   (for a list to do while nobody types). A walk that finds too little in
//   `walkRows` records (matches far into the order), and a count asked
//   before the slices are done, take every match from the index at once
//   (about 60 ms for a million).
// - without the search index (a file that may not be written): the order
//   is walked and the rule tested on every record walked (its fields and
//   its card, as the index would hold them), a slice of it
//   for a screenful (find) and the rest by countSome(); counting walks on
//   to the end.
//
// What it reads is the table of one moment; a change made meanwhile shows
// once the list is made again (a record deleted since reads as none).
//
// Failures of the table throw Failure (people_table.h).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "store/people_table.h"

namespace kivoran::records {

class RecordOrder {
 public:
  RecordOrder(PeopleTable& table, int field);

  int field() const { return field_; }
  std::size_t size() const { return ids_.size(); }
  RecordId at(std::size_t position) const { return ids_[position]; }
  // Where a record stands; none for one added since the order was read.
  std::optional<std::size_t> positionOf(RecordId id) const;

 private:
  static constexpr std::uint32_t kNowhere = UINT32_MAX;

  int field_;
  std::vector<RecordId> ids_;
  // Positions by rowid, from the lowest, where the rowids are dense (as
  // SQLite gives them); else (rowid, position) pairs in rowid order.
  std::int64_t lowest_ = 0;
  std::vector<std::uint32_t> dense_;
  std::vector<std::pair<std::int64_t, std::uint32_t>> sparse_;
};

// Where the ways of finding the matches part (see above), and the size of
// a slice of counting: matches from the index, or records walked.
struct MatchingLimits {
  std::size_t few = 2048;
  std::size_t walkRows = 512;
  std::size_t indexSlice = 16'384;
  std::size_t walkSlice = 1024;
};

class MatchingRecords {
 public:
  static constexpr std::size_t kFewMatches = MatchingLimits{}.few;

  // Reads the order of the field itself when it needs it.
  MatchingRecords(PeopleTable& table, int field, std::string_view text, MatchingLimits limits = {});
  // In an order read before (shared while a list is open).
  MatchingRecords(PeopleTable& table, std::shared_ptr<const RecordOrder> order, std::string_view text,
                  MatchingLimits limits = {});

  // How many records match: counted first where that is not known yet.
  std::size_t count();
  // Whether the count is known, so that count() costs nothing.
  bool counted() const { return counted_; }
  // The matches known so far: all of them once counted.
  std::size_t found() const;
  // Makes the first `wanted` matches known, where there are so many;
  // returns found(). Without the search index it walks walkSlice records
  // at most, so that no key waits for a whole table to be read: found()
  // may then be fewer, and countSome() walks on.
  std::size_t find(std::size_t wanted);
  // Counts a slice further; true while more is left to count. Through the
  // index, the matches known change only with the last slice; walking,
  // found() grows with each.
  bool countSome();
  // How many records there are.
  std::size_t total();
  // The words looked for, folded (searchWords).
  const std::vector<std::string>& words() const { return words_; }

  // The record at position i of the matches (from 0); null past the end
  // and for a record deleted since. Valid until the next call. A screenful
  // costs a query or two.
  const PeopleTable::OrderedRow* at(std::size_t i);

 private:
  void start(std::string_view text);
  void readOrder();
  void takeMatches(const std::vector<std::int64_t>& ids);
  void countAll();
  void walkUntil(std::size_t found, bool bounded);
  void walkTo(std::size_t end);
  RecordId idAt(std::size_t i) const;
  void readRowsAround(std::size_t i);

  PeopleTable& table_;
  int field_;
  std::vector<std::string> words_;
  MatchingLimits limits_;
  std::shared_ptr<const RecordOrder> order_;
  bool indexed_ = false;
  bool counted_ = false;
  bool everyRecord_ = false;  // no text
  std::optional<std::size_t> total_;

  // Few matches: their rows, in order.
  bool few_ = false;
  std::vector<PeopleTable::OrderedRow> sorted_;

  // Otherwise: the positions in the order of the matches known, ascending,
  // how far the order was walked, and what the slices of counting found.
  std::vector<std::uint32_t> positions_;
  std::size_t walked_ = 0;
  std::vector<std::int64_t> sliced_;

  // The rows of matches near the one asked last, by their positions (none
  // for a record deleted since), read a few at a time, as Next reads ahead.
  std::map<std::size_t, std::optional<PeopleTable::OrderedRow>> rows_;
};

}  // namespace kivoran::records
