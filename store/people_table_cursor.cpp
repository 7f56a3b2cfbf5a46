// SPDX-License-Identifier: MIT
// The cursor: the index in use, the moves and seeks, the steps that read ahead.
#include <sqlite3.h>

#include <deque>

#include "base/ascii.h"
#include "store/people_table_impl.h"

namespace kivoran::records {

using namespace sqlite;
using detail::columnList;
using detail::IndexMoves;
using detail::Place;
using detail::rowOf;
using detail::StoredRow;

namespace {

// Each move is one query that the index answers in its own order, without
// sorting. Next is "the same value with a later rowid, else the first greater
// value": a row-value range (col, rowid) > (?, ?) would seek on the value
// alone and then walk every duplicate, so a column of many equal values
// (empty F6 on every card) would turn each step into a scan. UNION ALL yields
// its arms in order, so LIMIT 1 takes the first arm's row when there is one.
// Next and previous take up to kStepRows rows the same way: the first is the
// step, the others are kept for the steps after it (see ReadAhead).
constexpr int kStepRows = 16;

void prepareMoves(sqlite3* db, IndexMoves& moves) {
  const std::string column = quotedName(kPeopleColumns[moves.column]);
  const std::string select = "SELECT rowid, " + columnList() + " FROM " + quotedName(kPeopleTableName) +
                             " INDEXED BY " + quotedName(moves.name);
  const std::string ascending = " ORDER BY " + column + ", rowid";
  const std::string descending = " ORDER BY " + column + " DESC, rowid DESC";
  const std::string one = " LIMIT 1";
  const std::string steps = " LIMIT " + std::to_string(kStepRows);
  const auto either = [&](const std::string& sameValue, const std::string& otherValue) {
    return "SELECT * FROM (" + sameValue + steps + ") UNION ALL SELECT * FROM (" + otherValue + steps + ")" +
           steps;
  };
  moves.first = prepare(db, select + ascending + one);
  moves.last = prepare(db, select + descending + one);
  moves.next = prepare(db, either(select + " WHERE " + column + " = ?1 AND rowid > ?2" + ascending,
                                  select + " WHERE " + column + " > ?1" + ascending));
  moves.previous = prepare(db, either(select + " WHERE " + column + " = ?1 AND rowid < ?2" + descending,
                                      select + " WHERE " + column + " < ?1" + descending));
  moves.seekEqual = prepare(db, select + " WHERE " + column + " = ?1" + ascending + one);
  moves.seekAtLeast = prepare(db, select + " WHERE " + column + " >= ?1" + ascending + one);
  moves.seekGreater = prepare(db, select + " WHERE " + column + " > ?1" + ascending + one);
}

}  // namespace

// Runs a move or seek statement; without a row the handle goes to whenNone.
bool PeopleTable::Impl::runMove(sqlite3_stmt* statement, Place whenNone) {
  ResetOnExit reset(statement);
  if (!stepRow(statement)) {
    place = whenNone;
    return false;
  }
  moveTo(rowOf(statement));
  return true;
}

void PeopleTable::Impl::moveTo(StoredRow found) {
  rowid = found.rowid;
  row = std::move(found.fields);
  place = Place::kOnRecord;
}

// A step from the current record: from the rows read ahead when they are
// still what the query would return, else by the query, keeping the rows
// after its first. The file version is read while the query's read
// transaction is open, so it is the version of the rows it returned.
bool PeopleTable::Impl::step(sqlite3_stmt* statement, bool forward, Place whenNone) {
  if (std::optional<StoredRow> ahead = readAhead.take(current, forward, rowid, db.get(), mainFile)) {
    moveTo(std::move(*ahead));
    return true;
  }
  bindText(statement, 1, row[current->column]);
  check(sqlite3_bind_int64(statement, 2, rowid), db.get());
  ResetOnExit reset(statement);
  if (!stepRow(statement)) {
    place = whenNone;
    return false;
  }
  const std::optional<detail::FileVersion> version = detail::fileVersion(mainFile);
  StoredRow first = rowOf(statement);
  std::deque<StoredRow> following;
  while (stepRow(statement)) following.push_back(rowOf(statement));
  if (version)
    readAhead.keep(current, forward, first.rowid, sqlite3_total_changes64(db.get()), *version,
                   std::move(following));
  moveTo(std::move(first));
  return true;
}

bool PeopleTable::Impl::seek(sqlite3_stmt* statement, std::string_view key) {
  bindText(statement, 1, key);
  return runMove(statement, Place::kAtEnd);
}

void PeopleTable::selectIndex(std::string_view name) {
  sqlite3* db = impl_->handle();
  for (const std::unique_ptr<IndexMoves>& index : impl_->indexes) {
    if (!equalsIgnoringCase(index->name, name)) continue;
    if (!index->first) prepareMoves(db, *index);
    impl_->current = index.get();
    return;
  }
  failDatabase("no such index: " + std::string(name));
}

std::string PeopleTable::currentIndex() const {
  return impl_->current ? impl_->current->name : std::string();
}

bool PeopleTable::first() { return impl_->runMove(impl_->moves().first.get(), Place::kAtEnd); }

bool PeopleTable::last() { return impl_->runMove(impl_->moves().last.get(), Place::kAtStart); }

bool PeopleTable::next() {
  IndexMoves& moves = impl_->moves();
  switch (impl_->place) {
    case Place::kAtStart: return first();
    case Place::kAtEnd: return false;
    default: return impl_->step(moves.next.get(), true, Place::kAtEnd);
  }
}

bool PeopleTable::previous() {
  IndexMoves& moves = impl_->moves();
  switch (impl_->place) {
    case Place::kAtEnd: return last();
    case Place::kAtStart: return false;
    default: return impl_->step(moves.previous.get(), false, Place::kAtStart);
  }
}

bool PeopleTable::seekEqual(std::string_view key) { return impl_->seek(impl_->moves().seekEqual.get(), key); }

bool PeopleTable::seekAtLeast(std::string_view key) {
  return impl_->seek(impl_->moves().seekAtLeast.get(), key);
}

bool PeopleTable::seekGreater(std::string_view key) {
  return impl_->seek(impl_->moves().seekGreater.get(), key);
}

bool PeopleTable::moveTo(RecordId id) {
  sqlite3* db = impl_->handle();
  sqlite3_stmt* statement = impl_->readByRowid.get();
  check(sqlite3_bind_int64(statement, 1, id.value), db);
  return impl_->runMove(statement, Place::kAtEnd);
}

std::optional<RecordId> PeopleTable::currentId() const {
  if (impl_->place != Place::kOnRecord) return std::nullopt;
  return RecordId{impl_->rowid};
}

bool PeopleTable::atStart() const { return impl_->place == Place::kAtStart; }
bool PeopleTable::atEnd() const { return impl_->place == Place::kAtEnd; }
bool PeopleTable::hasCurrent() const { return impl_->place == Place::kOnRecord; }

void PeopleTable::read(PeopleRecord& record) const {
  impl_->handle();
  impl_->requireCurrent();
  for (std::size_t slot = 0; slot < impl_->row.size(); ++slot) {
    record.setField(static_cast<int>(slot) + 1, impl_->row[slot]);
  }
}

std::vector<std::pair<std::string, std::string>> PeopleTable::movePlans() {
  sqlite3* db = impl_->handle();
  std::vector<std::pair<std::string, std::string>> plans;
  for (const auto& [name, statement] : impl_->moves().named()) {
    Statement explain = prepare(db, std::string("EXPLAIN QUERY PLAN ") + sqlite3_sql(statement));
    ResetOnExit reset(explain.get());
    std::string details;
    while (stepRow(explain.get())) details += columnText(explain.get(), 3) + "\n";
    plans.emplace_back(name, details);
  }
  return plans;
}

}  // namespace kivoran::records
