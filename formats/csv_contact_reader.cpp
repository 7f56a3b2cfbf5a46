// SPDX-License-Identifier: MIT
#include "formats/csv_contact_reader.h"

#include <algorithm>
#include <utility>

#include "base/ascii.h"
#include "formats/csv_column_plan.h"
#include "store/text_compare.h"

namespace kivoran::records {

using csv::ColumnPlan;
using csv::RowValues;
using csv::Source;

// The callback given to rows_ holds this, so a reader must stay where it was made; the deleted
// copying sees to that. It runs only once bytes are fed, by which time nameKeys_ is filled.
CsvContactReader::CsvContactReader(const ContactFieldNames& names, std::size_t cutsKept)
    : names_(names), cutsKept_(cutsKept), rows_([this](std::string_view cell) { return isKnownCell(cell); }) {
  for (std::size_t f = 0; f < names_.size(); ++f) nameKeys_[f] = fieldNameKey(names_[f]);
}

// Defined here, where ColumnPlan is complete: the header only declares it, and the unique_ptr
// needs the whole type to delete it.
CsvContactReader::~CsvContactReader() = default;

bool CsvContactReader::isKnownCell(std::string_view cell) const {
  const std::string key = fieldNameKey(cell);
  if (isKnownColumn(key)) return true;
  for (std::size_t f = 0; f < names_.size(); ++f) {
    // A name without letters or digits has an empty key, which would equal that of every other
    // such cell, so its text is compared instead.
    if (nameKeys_[f].empty() ? compareText(cell, names_[f]) == 0 : nameKeys_[f] == key) return true;
  }
  return false;
}

void CsvContactReader::feed(std::string_view bytes) {
  rows_.feed(bytes);
  addRows(rows_.takeRows());
  contacts_.replacedBytes = rows_.replacedBytes();
}

// To be called once, after the last feed: the end of the input can complete one more row, and the
// left-out columns are appended from totals that must include it.
void CsvContactReader::finish() {
  rows_.finish();
  addRows(rows_.takeRows());
  contacts_.replacedBytes = rows_.replacedBytes();
  contacts_.delimiter = rows_.delimiter().value_or(',');
  // Counts to the widest row, not the header's width, since a row may have cells beyond the last
  // header cell.
  for (std::size_t column = 0; column < widest_; ++column) {
    const bool named = column < header_.size() && !header_[column].empty();
    const std::size_t lost = column < lostValues_.size() ? lostValues_[column] : 0;
    const bool taken = plan_ && column < plan_->taken.size() && plan_->taken[column];
    const bool bookkeeping = plan_ && column < plan_->bookkeeping.size() && plan_->bookkeeping[column];
    // A named column that no field takes is listed even with 0 values lost; a taken or unnamed one
    // only when it lost some.
    if (bookkeeping || (lost == 0 && (taken || !named))) continue;
    contacts_.leftOutColumns.push_back({static_cast<int>(column) + 1, named ? header_[column] : "", lost});
  }
}

// Empties the same queue as the other two take methods, so a record handed out by one is not given
// again by another; line and UID are dropped here.
std::vector<ContactValues> CsvContactReader::takeRecords() {
  std::vector<ContactValues> records;
  records.reserve(pending_.size());
  for (CsvRecord& record : std::exchange(pending_, {})) records.push_back(std::move(record.values));
  return records;
}

std::vector<CsvRecord> CsvContactReader::takeLinedRecords() { return std::exchange(pending_, {}); }

std::vector<ReadRecord> CsvContactReader::takeReadRecords() {
  std::vector<ReadRecord> records;
  records.reserve(pending_.size());
  for (CsvRecord& record : std::exchange(pending_, {}))
    records.push_back({std::move(record.values), std::nullopt, std::move(record.uid), record.line});
  return records;
}

void CsvContactReader::addRows(std::vector<CsvRow> rows) {
  for (CsvRow& row : rows) {
    // Measured before readHeader, which moves the cells out of a header row.
    widest_ = std::max(widest_, row.cells.size());
    if (!headerRead_) {
      headerRead_ = true;
      // A first row that is no header keeps its cells and goes on to be read as a record.
      if (readHeader(row)) continue;
    }
    addRecord(row);
  }
}

bool CsvContactReader::readHeader(CsvRow& row) {
  plan_ = std::make_unique<ColumnPlan>(row.cells, names_);
  const bool namesAField =
      std::any_of(plan_->sources.begin(), plan_->sources.end(), [&](const auto& sources) {
        return std::any_of(sources.begin(), sources.end(), [&](const Source& source) {
          // An empty cell names nothing, so a source on it is no sign of a header.
          return source.type == Source::Type::kColumn && !row.cells[source.column].empty();
        });
      });
  // As written for six empty names.
  const bool sixNames =
      row.cells.size() == names_.size() && std::all_of(plan_->sources.begin(), plan_->sources.end(),
                                                       [](const auto& sources) { return !sources.empty(); });
  const bool knownColumn = std::any_of(plan_->keys.begin(), plan_->keys.end(),
                                       [](const std::string& key) { return isKnownColumn(key); });
  contacts_.headerMatched = namesAField || sixNames || knownColumn;
  if (!contacts_.headerMatched) {
    *plan_ = ColumnPlan::withoutHeader();
    contacts_.anyColumnTaken = true;
    return false;
  }
  // A known column alone makes the row a header, even if no field takes it, so this can be false
  // while headerMatched is true.
  contacts_.anyColumnTaken = std::find(plan_->taken.begin(), plan_->taken.end(), true) != plan_->taken.end();
  header_ = std::move(row.cells);
  lostValues_.assign(header_.size(), 0);
  return true;
}

// Needs plan_, which addRows has made from the first row before any record is added.
void CsvContactReader::addRecord(const CsvRow& row) {
  const ColumnPlan& plan = *plan_;
  RowValues cells(row, plan.keys, plan.placeholders, plan.severalValues);
  // Marks the values it takes in cells, so leftOut below is right only after this call.
  const std::array<std::string, 6> values = plan.valuesOf(cells);

  CsvRecord record{row.line, {}, {}};
  if (plan.uidColumn && *plan.uidColumn < row.cells.size())
    record.uid = std::string(withoutTrailingSpaces(oneLine(row.cells[*plan.uidColumn])));
  std::array<bool, 6> cut{};
  // All six are shaped before any cut is noted, because a cut is reported under the record's first
  // value that is not empty, which may belong to a later field.
  for (std::size_t f = 0; f < values.size(); ++f) {
    ShapedValue shaped = shapeFieldValue(values[f]);
    cut[f] = shaped.cut;
    record.values[f] = std::move(shaped.text);
  }
  for (std::size_t f = 0; f < values.size(); ++f) {
    if (!cut[f]) continue;
    // Counted before the limit is checked: with cutsKept_ 2 and five cuts, cutValues is 5 and cuts
    // holds 2.
    ++contacts_.cutValues;
    if (contacts_.cuts.size() >= cutsKept_) continue;
    const auto named = std::find_if(record.values.begin(), record.values.end(),
                                    [](const std::string& value) { return !value.empty(); });
    // A value of 35 blanks and more is cut to nothing, and may leave none.
    contacts_.cuts.push_back(
        {row.line, named == record.values.end() ? "" : *named, static_cast<int>(f) + 1, oneLine(values[f])});
  }
  if (lostValues_.size() < cells.width()) lostValues_.resize(cells.width(), 0);
  for (std::size_t c = 0; c < cells.width(); ++c) {
    const bool bookkeeping = c < plan.bookkeeping.size() && plan.bookkeeping[c];
    // With three values in a cell, a column whose first was taken adds 2, an untaken one 3.
    if (!bookkeeping) lostValues_[c] += cells.leftOut(c);
  }
  pending_.push_back(std::move(record));
}

CsvContacts readContactsCsv(std::string_view bytes, const ContactFieldNames& names) {
  CsvContactReader reader(names);
  reader.feed(bytes);
  reader.finish();
  std::vector<ContactValues> records = reader.takeRecords();
  // Copied after finish, which fills in the delimiter and the left-out columns; the reader keeps
  // its records apart, so they are put in afterwards.
  CsvContacts contacts = reader.contacts();
  contacts.records = std::move(records);
  return contacts;
}

}  // namespace kivoran::records
