/*
 * Answers lookups by position in a filtered sort order from one of two stores chosen in the
 * constructor: a sorted vector, or a deque that slides over the order. For the deque, at() picks
 * an end to start from, grows it run by run toward the position wanted, then trims it. Positions
 * are counted up from the start or down from count_, so a walk from the end rests on that count
 * being exact.
 */
#include "records/matching_records.h"

#include <algorithm>

#include "records/search_index.h"
#include "records/text_compare.h"

namespace kivoran::records {

namespace {

// Rows read in one query while walking, and the most kept around.
constexpr std::size_t kRun = 64;
constexpr std::size_t kWindowRows = 4096;

}  // namespace

MatchingRecords::MatchingRecords(PeopleTable& table, int field, std::string_view text)
    : table_(table), field_(field), words_(searchWords(text)) {
  total_ = table_.recordCount();
  if (words_.empty()) {
    count_ = total_;
    return;
  }
  SearchIndex& search = table_.search();
  if (!search.exists()) {
    table_.forEachInOrder(field_, [&](RecordId, const PeopleTable::StoredFields& fields) {
      if (recordMatches(fields, words_)) ++count_;
    });
    return;
  }
  // One id more than the limit is asked for, so that 2049 ids mean too many while 2048 still count
  // as few.
  const std::vector<std::int64_t> ids = search.matching(words_, kFewMatches + 1);
  if (ids.size() > kFewMatches) {
    count_ = search.countMatching(words_);
    return;
  }
  few_ = true;
  const std::size_t column = static_cast<std::size_t>(field_ - 1);
  for (const std::int64_t id : ids) {
    // An id that gives no row is left out, which is why count_ is taken from the rows and not from
    // the ids.
    if (std::optional<PeopleTable::OrderedRow> row = table_.rowWithId(RecordId{id})) sorted_.push_back(std::move(*row));
  }
  std::sort(sorted_.begin(), sorted_.end(), [column](const auto& a, const auto& b) {
    const int order = compareText(a.fields[column], b.fields[column]);
    return order != 0 ? order < 0 : a.id < b.id;
  });
  count_ = sorted_.size();
}

bool MatchingRecords::keeps(const PeopleTable::OrderedRow& row) const {
  return words_.empty() || recordMatches(row.fields, words_);
}

const PeopleTable::OrderedRow* MatchingRecords::at(std::size_t i) {
  if (i >= count_) return nullptr;
  if (few_) return &sorted_[i];
  if (window_.empty()) startAt(i > count_ / 2);
  // A jump far past what is known walks from the nearer end instead.
  const std::size_t windowEnd = windowStart_ + window_.size();
  // With 1000 matches and a window of 0 to 99, position 950 is 850 past the window but 49 from the
  // last match, so the walk restarts at the end.
  if (i >= windowEnd && i - windowEnd > count_ - 1 - i) startAt(true);
  if (i < windowStart_ && windowStart_ - i > i) startAt(false);
  while (i >= windowStart_ + window_.size() && !endReached_) extendForward();
  while (i < windowStart_ && !startReached_) extendBackward();
  if (i < windowStart_ || i >= windowStart_ + window_.size()) return nullptr;  // the table changed meanwhile
  trim(i);
  // The pointer holds only until a later call trims or restarts the window.
  return &window_[i - windowStart_];
}

void MatchingRecords::startAt(bool fromEnd) {
  window_.clear();
  walkedAfter_.reset();
  walkedBefore_.reset();
  startReached_ = !fromEnd;
  endReached_ = fromEnd;
  windowStart_ = fromEnd ? count_ : 0;
}

void MatchingRecords::extendForward() {
  std::vector<PeopleTable::OrderedRow> rows =
      table_.rowsFrom(field_, walkedAfter_ ? &*walkedAfter_ : nullptr, true, kRun);
  if (rows.size() < kRun) endReached_ = true;
  if (rows.empty()) return;
  // The last row read, not the last one kept, marks the place: a run without a match must still
  // move the walk on.
  walkedAfter_ = rows.back();
  if (!walkedBefore_) walkedBefore_ = rows.front();
  for (PeopleTable::OrderedRow& row : rows) {
    if (keeps(row)) window_.push_back(std::move(row));
  }
}

void MatchingRecords::extendBackward() {
  std::vector<PeopleTable::OrderedRow> rows =
      table_.rowsFrom(field_, walkedBefore_ ? &*walkedBefore_ : nullptr, false, kRun);
  if (rows.size() < kRun) startReached_ = true;
  if (rows.empty()) return;
  walkedBefore_ = rows.back();
  if (!walkedAfter_) walkedAfter_ = rows.front();
  for (PeopleTable::OrderedRow& row : rows) {
    if (!keeps(row)) continue;
    // Rows come nearest first, so pushing each to the front puts them back in sort order.
    window_.push_front(std::move(row));
    // The guard keeps the unsigned position from wrapping when more rows match than count_ said.
    if (windowStart_ > 0) --windowStart_;
  }
}

// Keeps the window to a few thousand rows around position i; the walks go on
// from the rows at its new edges.
void MatchingRecords::trim(std::size_t around) {
  while (window_.size() > kWindowRows && around - windowStart_ > kWindowRows / 2) {
    window_.pop_front();
    ++windowStart_;
    // The edge moves back to a row still held, so that the dropped rows can be read again.
    walkedBefore_ = window_.front();
    startReached_ = false;
  }
  while (window_.size() > kWindowRows && windowStart_ + window_.size() - around > kWindowRows / 2) {
    window_.pop_back();
    walkedAfter_ = window_.back();
    endReached_ = false;
  }
}

}  // namespace kivoran::records
