// SPDX-License-Identifier: MIT
#include "store/matching_records.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "store/search_index.h"
#include "store/sqlite_statement.h"
#include "store/text_compare.h"

namespace kivoran::records {

namespace {

// Records tested in one step of a walk.
constexpr std::size_t kRun = 64;
// Rows read at once for at(), and the most kept.
constexpr std::size_t kReadRows = 16;
constexpr std::size_t kKeptRows = 256;

// The rows by their identities.
std::map<std::int64_t, PeopleTable::OrderedRow> byId(std::vector<PeopleTable::OrderedRow> rows) {
  std::map<std::int64_t, PeopleTable::OrderedRow> found;
  for (PeopleTable::OrderedRow& row : rows) found.emplace(row.id.value, std::move(row));
  return found;
}

}  // namespace

RecordOrder::RecordOrder(PeopleTable& table, int field) : field_(field), ids_(table.idsInOrder(field)) {
  if (ids_.size() >= kNowhere) sqlite::failDatabase("too many records for a list");
  if (ids_.empty()) return;
  const auto [lowest, highest] = std::minmax_element(ids_.begin(), ids_.end());
  lowest_ = lowest->value;
  // A span of rowids up to four times the records (deletes leave gaps) is
  // kept as a table of positions by rowid: one look-up a match.
  const auto span = static_cast<std::uint64_t>(highest->value) - static_cast<std::uint64_t>(lowest_);
  if (span < 4 * static_cast<std::uint64_t>(ids_.size()) + 1024) {
    dense_.assign(static_cast<std::size_t>(span) + 1, kNowhere);
    for (std::size_t p = 0; p < ids_.size(); ++p)
      dense_[static_cast<std::size_t>(ids_[p].value - lowest_)] = static_cast<std::uint32_t>(p);
    return;
  }
  sparse_.reserve(ids_.size());
  for (std::size_t p = 0; p < ids_.size(); ++p)
    sparse_.emplace_back(ids_[p].value, static_cast<std::uint32_t>(p));
  std::sort(sparse_.begin(), sparse_.end());
}

std::optional<std::size_t> RecordOrder::positionOf(RecordId id) const {
  if (!dense_.empty()) {
    if (id.value < lowest_) return std::nullopt;
    const auto slot = static_cast<std::uint64_t>(id.value) - static_cast<std::uint64_t>(lowest_);
    if (slot >= dense_.size() || dense_[static_cast<std::size_t>(slot)] == kNowhere) return std::nullopt;
    return dense_[static_cast<std::size_t>(slot)];
  }
  const auto found = std::lower_bound(sparse_.begin(), sparse_.end(), std::pair{id.value, std::uint32_t{0}});
  if (found == sparse_.end() || found->first != id.value) return std::nullopt;
  return found->second;
}

MatchingRecords::MatchingRecords(PeopleTable& table, int field, std::string_view text, MatchingLimits limits)
    : table_(table), field_(field), limits_(limits) {
  start(text);
}

MatchingRecords::MatchingRecords(PeopleTable& table, std::shared_ptr<const RecordOrder> order,
                                 std::string_view text, MatchingLimits limits)
    : table_(table), field_(order->field()), limits_(limits), order_(std::move(order)) {
  start(text);
}

void MatchingRecords::start(std::string_view text) {
  words_ = searchWords(text);
  if (order_) total_ = order_->size();
  if (words_.empty()) {
    everyRecord_ = counted_ = true;
    readOrder();
    return;
  }
  SearchIndex& search = table_.search();
  indexed_ = search.exists();
  if (!indexed_) {
    readOrder();
    return;
  }
  const std::vector<std::int64_t> ids = search.matching(words_, limits_.few + 1);
  if (ids.size() <= limits_.few) {
    counted_ = true;
    if (order_) {
      takeMatches(ids);
      return;
    }
    few_ = true;
    const std::size_t column = static_cast<std::size_t>(field_ - 1);
    for (const std::int64_t id : ids) {
      if (std::optional<PeopleTable::OrderedRow> row = table_.rowWithId(RecordId{id}))
        sorted_.push_back(std::move(*row));
    }
    std::sort(sorted_.begin(), sorted_.end(), [column](const auto& a, const auto& b) {
      const int order = compareText(a.fields[column], b.fields[column]);
      return order != 0 ? order < 0 : a.id < b.id;
    });
    return;
  }
  readOrder();
}

void MatchingRecords::readOrder() {
  if (!order_) order_ = std::make_shared<const RecordOrder>(table_, field_);
  total_ = order_->size();
}

// The positions of the records of ids, in order: marked in a bitmap of the
// order, then read off it.
void MatchingRecords::takeMatches(const std::vector<std::int64_t>& ids) {
  std::vector<std::uint64_t> marks(order_->size() / 64 + 1, 0);
  std::size_t marked = 0;
  for (const std::int64_t id : ids) {
    if (const std::optional<std::size_t> position = order_->positionOf(RecordId{id})) {
      marks[*position / 64] |= std::uint64_t{1} << (*position % 64);
      ++marked;
    }
  }
  positions_.clear();
  rows_.clear();
  positions_.reserve(marked);
  for (std::size_t word = 0; word < marks.size(); ++word) {
    for (std::uint64_t bits = marks[word]; bits != 0; bits &= bits - 1)
      positions_.push_back(
          static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
  }
}

std::size_t MatchingRecords::found() const {
  if (few_) return sorted_.size();
  if (everyRecord_) return order_->size();
  return positions_.size();
}

std::size_t MatchingRecords::total() {
  if (!total_) total_ = table_.recordCount();
  return *total_;
}

std::size_t MatchingRecords::count() {
  if (!counted_) countAll();
  return found();
}

void MatchingRecords::countAll() {
  if (indexed_) {
    takeMatches(table_.search().matching(words_, std::numeric_limits<std::size_t>::max()));
    sliced_ = {};
    counted_ = true;
    return;
  }
  walkUntil(std::numeric_limits<std::size_t>::max(), false);
}

std::size_t MatchingRecords::find(std::size_t wanted) {
  if (!counted_ && positions_.size() < wanted) walkUntil(wanted, true);
  return found();
}

bool MatchingRecords::countSome() {
  if (counted_) return false;
  if (!indexed_) {
    walkTo(std::min(walked_ + limits_.walkSlice, order_->size()));
    return !counted_;
  }
  const std::vector<std::int64_t> slice = table_.search().matchingAfter(
      words_, sliced_.empty() ? std::int64_t{0} : sliced_.back(), limits_.indexSlice);
  sliced_.insert(sliced_.end(), slice.begin(), slice.end());
  if (slice.size() == limits_.indexSlice) return true;
  takeMatches(sliced_);
  sliced_ = {};
  counted_ = true;
  return false;
}

// Tests the records of the order from where the walk stopped until `found`
// matches are known or the order ends. With the search index, a walk that
// runs past walkRows records hands over to it; without, a bounded walk
// stops after walkSlice records, the rest left to countSome().
void MatchingRecords::walkUntil(std::size_t found, bool bounded) {
  const std::size_t stop = walked_ + limits_.walkSlice;
  while (positions_.size() < found && !counted_) {
    if (indexed_ && walked_ >= limits_.walkRows) {
      countAll();
      return;
    }
    if (!indexed_ && bounded && walked_ >= stop) return;
    walkTo(std::min(walked_ + kRun, order_->size()));
  }
}

// The rule is tested on what the index holds of each record (its fields
// and its card), or would hold where there is no index.
void MatchingRecords::walkTo(std::size_t end) {
  std::vector<std::int64_t> ids;
  for (std::size_t p = walked_; p < end; ++p) ids.push_back(order_->at(p).value);
  const std::map<std::int64_t, std::string> texts = table_.search().textsOf(ids);
  for (; walked_ < end; ++walked_) {
    const auto text = texts.find(order_->at(walked_).value);
    if (text != texts.end() && searchTextMatches(text->second, words_))
      positions_.push_back(static_cast<std::uint32_t>(walked_));
  }
  if (walked_ == order_->size()) counted_ = true;
}

RecordId MatchingRecords::idAt(std::size_t i) const { return order_->at(everyRecord_ ? i : positions_[i]); }

// The rows from i on, or, moving up from those kept, the rows up to i.
void MatchingRecords::readRowsAround(std::size_t i) {
  const bool upward = !rows_.empty() && i < rows_.begin()->first;
  const std::size_t first = upward && i + 1 >= kReadRows ? i + 1 - kReadRows : upward ? 0 : i;
  const std::size_t end = std::min(first + kReadRows, found());
  std::vector<RecordId> ids;
  for (std::size_t p = first; p < end; ++p) ids.push_back(idAt(p));
  std::map<std::int64_t, PeopleTable::OrderedRow> rows = byId(table_.rowsWithIds(ids));
  if (rows_.size() + ids.size() > kKeptRows) rows_.clear();
  for (std::size_t p = first; p < end; ++p) {
    const auto row = rows.find(idAt(p).value);
    rows_[p] = row != rows.end() ? std::optional(std::move(row->second)) : std::nullopt;
  }
}

const PeopleTable::OrderedRow* MatchingRecords::at(std::size_t i) {
  if (few_) return i < sorted_.size() ? &sorted_[i] : nullptr;
  if (everyRecord_ ? i >= order_->size() : i >= positions_.size()) {
    if (everyRecord_ || counted_) return nullptr;
    walkUntil(i + 1, false);
    if (i >= positions_.size()) return nullptr;
  }
  auto kept = rows_.find(i);
  if (kept == rows_.end()) {
    readRowsAround(i);
    kept = rows_.find(i);
  }
  return kept->second ? &*kept->second : nullptr;
}

}  // namespace kivoran::records
