// SPDX-License-Identifier: MIT
// The batch walks: whole-table walks, runs of rows for a list, rows by id, counts.
#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "base/ascii.h"
#include "store/people_table_impl.h"

namespace kivoran::records {

using namespace sqlite;
using detail::columnList;
using detail::IndexMoves;
using detail::rowOf;
using detail::StoredRow;

namespace {

// Reads many records at a time, either by handing each row to a visitor while SQLite steps or by
// returning a vector. Ordered reads sort by the indexed column and then by rowid, so records with
// equal values keep a fixed order and a value with its rowid marks an exact place to go on from.
// They name their index with INDEXED BY, which makes SQLite fail rather than sort by some other
// route. Visitor walks prepare a statement of their own for each call, while list runs and reads
// by id reuse statements kept in the handle's state.
void prepareRuns(sqlite3* db, IndexMoves& moves) {
  const std::string column = quotedName(kPeopleColumns[moves.column]);
  const std::string select = "SELECT rowid, " + columnList() + " FROM " + quotedName(kPeopleTableName) +
                             " INDEXED BY " + quotedName(moves.name);
  const std::string ascending = " ORDER BY " + column + ", rowid";
  const std::string descending = " ORDER BY " + column + " DESC, rowid DESC";
  const std::string limit = " LIMIT ?3";
  // Joins two index ranges, each with its own order and limit, which SQL allows in a compound only
  // inside a subquery. Each half may return up to the full limit, so the outer limit cuts the sum:
  // with a limit of 5 and two rows in the first half, three come from the second.
  const auto either = [&](const std::string& sameValue, const std::string& otherValue) {
    return "SELECT * FROM (" + sameValue + limit + ") UNION ALL SELECT * FROM (" + otherValue + limit + ")" +
           limit;
  };
  moves.runFromStart = prepare(db, select + ascending + " LIMIT ?3");
  moves.runFromEnd = prepare(db, select + descending + " LIMIT ?3");
  // After the row ("Lee", 7) come the other rows equal to "Lee" with a rowid above 7, and then the
  // greater values. Testing the value alone would skip or repeat records that share it.
  moves.runAfter = prepare(db, either(select + " WHERE " + column + " = ?1 AND rowid > ?2" + ascending,
                                      select + " WHERE " + column + " > ?1" + ascending));
  // Runs backwards, nearest row first, so the rows arrive in descending order.
  moves.runBefore = prepare(db, either(select + " WHERE " + column + " = ?1 AND rowid < ?2" + descending,
                                       select + " WHERE " + column + " < ?1" + descending));
}

}  // namespace

// Fields count from 1 and columns from 0, so field 3 looks for column 2. Field 0 wraps to a huge
// column number, matches no index and throws.
PeopleTable::Impl::IndexMoves& PeopleTable::Impl::indexOverField(int field) const {
  const auto found = std::find_if(indexes.begin(), indexes.end(), [&](const auto& index) {
    return index->column == static_cast<std::size_t>(field - 1);
  });
  if (found == indexes.end()) failDatabase("no index over field " + std::to_string(field));
  return **found;
}

std::uint32_t PeopleTable::recordCount() {
  impl_->handle();
  const sqlite3_int64 count = singleInteger(impl_->countAll.get());
  // A larger count stays at 4,294,967,295; a bare cast would turn 4,294,967,296 into 0.
  return static_cast<std::uint32_t>(
      std::min<sqlite3_int64>(count, std::numeric_limits<std::uint32_t>::max()));
}

bool PeopleTable::holdsMoreThanOneRecord() {
  impl_->handle();
  return singleInteger(impl_->countUpToTwo.get()) > 1;
}

void PeopleTable::forEachInOrder(std::string_view indexName,
                                 const std::function<void(const StoredFields&)>& visit) {
  impl_->handle();
  const auto found = std::find_if(impl_->indexes.begin(), impl_->indexes.end(), [&](const auto& index) {
    return equalsIgnoringCase(index->name, indexName);
  });
  if (found == impl_->indexes.end()) failDatabase("no such index: " + std::string(indexName));
  impl_->walk(**found, [&](RecordId, const StoredFields& fields) { visit(fields); });
}

// Without an ORDER BY the rows come in whatever order SQLite reads them. The views point into
// SQLite's own memory and end with the next step, so a visitor that keeps a text must copy it.
void PeopleTable::forEachStored(const std::function<void(const StoredView&)>& visit) {
  Statement statement =
      prepare(impl_->handle(), "SELECT " + columnList() + " FROM " + quotedName(kPeopleTableName));
  ResetOnExit reset(statement.get());
  StoredView fields;
  while (stepRow(statement.get())) {
    for (int column = 0; column < PeopleRecord::kFieldCount; ++column) {
      // The text is fetched before its length, because fetching may convert the value and the
      // length has to be that of the converted text. NULL is handed on as an empty text.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
      fields[static_cast<std::size_t>(column)] = std::string_view(
          text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column)));
    }
    visit(fields);
  }
}

// The row at from is not part of the result. Only its value and rowid are used, so the run goes on
// from the same place even if that record has since been deleted. With forward false the rows come
// last to first.
std::vector<PeopleTable::OrderedRow> PeopleTable::rowsFrom(int field, const OrderedRow* from, bool forward,
                                                           std::size_t limit) {
  sqlite3* db = impl_->handle();
  IndexMoves& index = impl_->indexOverField(field);
  if (!index.runFromStart) prepareRuns(db, index);
  sqlite3_stmt* statement = from == nullptr ? (forward ? index.runFromStart : index.runFromEnd).get()
                                            : (forward ? index.runAfter : index.runBefore).get();
  ResetOnExit reset(statement);
  if (from != nullptr) {
    bindText(statement, 1, from->fields[index.column]);
    check(sqlite3_bind_int64(statement, 2, from->id.value), db);
  }
  // The limit is ?3 in all four statements, so this bind fits whichever was chosen. SQLite reads a
  // negative limit as none: the largest 64-bit size_t becomes -1 and returns every row that is
  // left.
  check(sqlite3_bind_int64(statement, 3, static_cast<sqlite3_int64>(limit)), db);
  std::vector<OrderedRow> rows;
  while (stepRow(statement)) {
    StoredRow row = rowOf(statement);
    rows.push_back({RecordId{row.rowid}, std::move(row.fields)});
  }
  return rows;
}

std::optional<PeopleTable::OrderedRow> PeopleTable::rowWithId(RecordId id) {
  sqlite3* db = impl_->handle();
  sqlite3_stmt* statement = impl_->readByRowid.get();
  ResetOnExit reset(statement);
  check(sqlite3_bind_int64(statement, 1, id.value), db);
  // A missing record is an ordinary answer here, whereas storedRow() throws for it over the same
  // statement.
  if (!stepRow(statement)) return std::nullopt;
  return OrderedRow{id, rowOf(statement).fields};
}

// Rows come back in SQLite's order, not that of ids, and ids without a record are left out. An id
// given twice yields one row if both fall in the same batch of 64 and two rows if they do not, so
// callers should match rows by id.
std::vector<PeopleTable::OrderedRow> PeopleTable::rowsWithIds(const std::vector<RecordId>& ids) {
  sqlite3* db = impl_->handle();
  constexpr std::size_t kAtOnce = 64;
  // The list always has 64 parameters, so one prepared statement serves every batch: 150 ids run
  // as 64, 64 and 22.
  if (!impl_->readByRowids) {
    std::string list;
    for (std::size_t n = 1; n <= kAtOnce; ++n) list += (n == 1 ? "?" : ", ?") + std::to_string(n);
    impl_->readByRowids = prepare(db, "SELECT rowid, " + columnList() + " FROM " +
                                          quotedName(kPeopleTableName) + " WHERE rowid IN (" + list + ")");
  }
  sqlite3_stmt* statement = impl_->readByRowids.get();
  std::vector<OrderedRow> rows;
  for (std::size_t from = 0; from < ids.size(); from += kAtOnce) {
    // Declared inside the loop so that the statement is reset after each batch; SQLite refuses to
    // bind to one that is still running.
    ResetOnExit reset(statement);
    check(sqlite3_clear_bindings(statement), db);  // the parameters left over match nothing
    for (std::size_t n = 0; n < kAtOnce && from + n < ids.size(); ++n)
      check(sqlite3_bind_int64(statement, static_cast<int>(n) + 1, ids[from + n].value), db);
    while (stepRow(statement)) {
      StoredRow row = rowOf(statement);
      rows.push_back({RecordId{row.rowid}, std::move(row.fields)});
    }
  }
  return rows;
}

// An index entry holds the column and the rowid, so this is answered from the index without
// reading the records themselves.
std::vector<RecordId> PeopleTable::idsInOrder(int field) {
  sqlite3* db = impl_->handle();
  const IndexMoves& index = impl_->indexOverField(field);
  Statement statement = prepare(db, "SELECT rowid FROM " + quotedName(kPeopleTableName) + " INDEXED BY " +
                                        quotedName(index.name) + " ORDER BY " +
                                        quotedName(kPeopleColumns[index.column]) + ", rowid");
  ResetOnExit reset(statement.get());
  std::vector<RecordId> ids;
  while (stepRow(statement.get())) ids.push_back(RecordId{sqlite3_column_int64(statement.get(), 0)});
  return ids;
}

void PeopleTable::forEachInOrder(int field, const std::function<void(RecordId, const StoredFields&)>& visit) {
  impl_->handle();
  impl_->walk(impl_->indexOverField(field), visit);
}

void PeopleTable::walkInOrder(int field, bool identities,
                              const std::function<void(const WalkedRecord&)>& visit) {
  sqlite3* db = impl_->handle();
  const IndexMoves& index = impl_->indexOverField(field);
  // The card table is named only if it exists, as preparing a query on a missing table would fail.
  const bool join = identities && impl_->cards->exists();
  std::string columns = "p.rowid";
  for (std::string_view column : kPeopleColumns) columns += ", p." + quotedName(column);
  if (join) {
    // Puts "c." before each name in the list. From "a, b" the first pass takes "a" and leaves "b";
    // the second finds no comma, takes the rest and leaves nothing, which ends the loop.
    std::string_view rest = kIdentityColumns;
    while (!rest.empty()) {
      const std::size_t comma = std::min(rest.find(", "), rest.size());
      columns += ", c." + std::string(rest.substr(0, comma));
      rest.remove_prefix(std::min(comma + 2, rest.size()));
    }
  }
  // People stays the outer loop of a LEFT JOIN, so the index gives the
  // order and each record's identity is one seek by its rowid.
  Statement statement = prepare(
      db, "SELECT " + columns + " FROM " + quotedName(kPeopleTableName) + " AS p INDEXED BY " +
              quotedName(index.name) +
              (join ? " LEFT JOIN " + std::string(kCardTableName) + " AS c ON c.record = p.rowid" : "") +
              " ORDER BY p." + quotedName(kPeopleColumns[index.column]) + ", p.rowid");
  ResetOnExit reset(statement.get());
  // Both are reused for every row, so the record, its views and its identity pointer hold only
  // during the visit.
  WalkedRecord record;
  CardIdentity identity;
  // Column 0 is the rowid and 1 to 6 are the fields, so the identity starts at 7.
  constexpr int kFirstIdentityColumn = 1 + PeopleRecord::kFieldCount;
  while (stepRow(statement.get())) {
    record.id = RecordId{sqlite3_column_int64(statement.get(), 0)};
    for (std::size_t slot = 0; slot < record.fields.size(); ++slot) {
      const int column = static_cast<int>(slot) + 1;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
      record.fields[slot] =
          text ? std::string_view(text,
                                  static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column)))
               : std::string_view();
    }
    // Cleared for each row, or a record without a card would keep pointing at the identity of the
    // one before. The LEFT JOIN gives such a record NULL in the identity columns.
    record.identity = nullptr;
    if (join && sqlite3_column_type(statement.get(), kFirstIdentityColumn) != SQLITE_NULL) {
      readIdentity(statement.get(), kFirstIdentityColumn, identity);
      record.identity = &identity;
    }
    visit(record);
  }
}

// Both forEachInOrder() overloads end here. The visitor gets copies, but in strings that the next
// row overwrites.
void PeopleTable::Impl::walk(const IndexMoves& index,
                             const std::function<void(RecordId, const StoredFields&)>& visit) {
  Statement statement =
      prepare(db.get(), "SELECT rowid, " + columnList() + " FROM " + quotedName(kPeopleTableName) +
                            " INDEXED BY " + quotedName(index.name) + " ORDER BY " +
                            quotedName(kPeopleColumns[index.column]) + ", rowid");
  ResetOnExit reset(statement.get());
  StoredFields fields;
  while (stepRow(statement.get())) {
    for (std::size_t slot = 0; slot < fields.size(); ++slot) {
      const int column = static_cast<int>(slot) + 1;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
      fields[slot].assign(text ? text : "",
                          static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column)));
    }
    visit(RecordId{sqlite3_column_int64(statement.get(), 0)}, fields);
  }
}

}  // namespace kivoran::records
