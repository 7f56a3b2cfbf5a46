// SPDX-License-Identifier: MIT
// The writes: insert, find before insert, update and delete, plain and checked.
#include <sqlite3.h>

#include <algorithm>

#include "store/people_table_impl.h"

namespace kivoran::records {

using namespace sqlite;
using detail::columnList;
using detail::kNoCurrentRecord;
using detail::Place;
using detail::rowOf;

namespace {

PeopleTable::StoredFields storedFieldsOf(const PeopleRecord& record) {
  PeopleTable::StoredFields fields;
  for (int n = 1; n <= PeopleRecord::kFieldCount; ++n)
    fields[static_cast<std::size_t>(n - 1)] = record.storedField(n);
  return fields;
}

// Binds the six stored fields as parameters 1..6.
void bindRecord(sqlite3_stmt* statement, const PeopleRecord& record) {
  for (int n = 1; n <= PeopleRecord::kFieldCount; ++n) bindText(statement, n, record.storedField(n));
}

}  // namespace

// The update that sets the columns of a mask (bit n for field n + 1) to
// parameters ?1..?6 of the same numbers, for the row ?7.
sqlite3_stmt* PeopleTable::Impl::updateOf(unsigned mask) {
  Statement& statement = updates[mask];
  if (!statement) {
    std::string assignments;
    for (std::size_t slot = 0; slot < kPeopleColumns.size(); ++slot) {
      if ((mask & (1u << slot)) == 0) continue;
      assignments += (assignments.empty() ? "" : ", ") + quotedName(kPeopleColumns[slot]) + " = ?" +
                     std::to_string(slot + 1);
    }
    statement = prepare(
        db.get(), "UPDATE " + quotedName(kPeopleTableName) + " SET " + assignments + " WHERE rowid = ?7");
  }
  return statement.get();
}

// Runs work as one change of the file: inside an open transaction as part
// of it, else, when it takes more than one statement, under a savepoint.
template <class Work>
void PeopleTable::Impl::whole(Work&& work, bool severalStatements) {
  if (!severalStatements || !sqlite3_get_autocommit(db.get())) {
    work();
    return;
  }
  try {
    underSavepoint(db.get(), work);
  } catch (...) {
    forgetCompanions();
    throw;
  }
}

RecordId PeopleTable::insert(const PeopleRecord& record) {
  sqlite3* db = impl_->handle();
  RecordId id;
  impl_->whole(
      [&] {
        sqlite3_stmt* statement = impl_->insert.get();
        {
          ResetOnExit reset(statement);
          bindRecord(statement, record);
          stepRow(statement);
        }
        id = RecordId{sqlite3_last_insert_rowid(db)};
        // A UID left at the rowid SQLite gives the new row (another program
        // deleted its record) must not pass to it.
        impl_->cards->forget(id.value);
        impl_->search->add(id.value, storedFieldsOf(record));
      },
      impl_->keepsCompanions());
  return id;
}

RecordId PeopleTable::insertStored(const StoredView& fields) {
  sqlite3* db = impl_->handle();
  std::array<std::string_view, PeopleRecord::kFieldCount> stored;
  for (std::size_t slot = 0; slot < stored.size(); ++slot) {
    stored[slot] = storedFieldText(fields[slot]);
    if (stored[slot].empty()) stored[slot] = "";  // a view without bytes would bind NULL
  }
  RecordId id;
  impl_->whole(
      [&] {
        sqlite3_stmt* statement = impl_->insert.get();
        {
          ResetOnExit reset(statement);
          for (std::size_t slot = 0; slot < stored.size(); ++slot)
            bindText(statement, static_cast<int>(slot) + 1, stored[slot]);
          stepRow(statement);
        }
        id = RecordId{sqlite3_last_insert_rowid(db)};
        if (!impl_->buildingNewFile) impl_->cards->forget(id.value);
        if (impl_->search->exists()) {
          SearchFields text;
          for (std::size_t slot = 0; slot < stored.size(); ++slot) text[slot] = stored[slot];
          impl_->search->add(id.value, text);
        }
      },
      impl_->keepsCompanions());
  return id;
}

std::optional<RecordId> PeopleTable::findStored(const StoredView& fields) {
  sqlite3* db = impl_->handle();
  const auto first =
      std::find_if(fields.begin(), fields.end(), [](std::string_view f) { return !f.empty(); });
  if (first == fields.end() || impl_->buildingNewFile) return std::nullopt;
  const auto slot = static_cast<std::size_t>(first - fields.begin());
  Statement& statement = impl_->findStored[slot];
  if (!statement) {
    // The index finds the values that sort equal; BINARY keeps those of
    // the same bytes.
    const std::string column = quotedName(kPeopleColumns[slot]);
    std::string sql = "SELECT rowid FROM " + quotedName(kPeopleTableName) + " INDEXED BY " +
                      quotedName(kPeopleIndexes[slot].name) + " WHERE " + column + " = ?" +
                      std::to_string(slot + 1);
    for (std::size_t f = 0; f < kPeopleColumns.size(); ++f)
      sql += " AND " + quotedName(kPeopleColumns[f]) + " = ?" + std::to_string(f + 1) + " COLLATE BINARY";
    statement = prepare(db, sql + " LIMIT 1");
  }
  ResetOnExit reset(statement.get());
  for (std::size_t f = 0; f < fields.size(); ++f)
    bindText(statement.get(), static_cast<int>(f) + 1, storedFieldText(fields[f]));
  if (!stepRow(statement.get())) return std::nullopt;
  return RecordId{sqlite3_column_int64(statement.get(), 0)};
}

void PeopleTable::updateCurrent(const PeopleRecord& record) {
  sqlite3* db = impl_->handle();
  impl_->requireCurrent();
  // Only the fields that differ from the record as read are written, so an
  // unchanged field leaves its index alone.
  unsigned changed = 0;
  for (std::size_t slot = 0; slot < impl_->row.size(); ++slot) {
    if (record.storedField(static_cast<int>(slot) + 1) != impl_->row[slot]) changed |= 1u << slot;
  }
  if (changed == 0) {
    sqlite3_stmt* statement = impl_->readByRowid.get();
    ResetOnExit reset(statement);
    check(sqlite3_bind_int64(statement, 1, impl_->rowid), db);
    if (!stepRow(statement)) failDatabase(kNoCurrentRecord);
    return;
  }
  impl_->whole(
      [&] {
        sqlite3_stmt* statement = impl_->updateOf(changed);
        {
          ResetOnExit reset(statement);
          for (int n = 1; n <= PeopleRecord::kFieldCount; ++n) {
            if (changed & (1u << (n - 1))) bindText(statement, n, record.storedField(n));
          }
          check(sqlite3_bind_int64(statement, 7, impl_->rowid), db);
          stepRow(statement);
        }
        if (sqlite3_changes(db) == 0) failDatabase(kNoCurrentRecord);
        // The search text of the row as it now stands: the fields not written
        // are those of the file, which another program may have changed.
        if (impl_->search->exists()) impl_->search->add(impl_->rowid, impl_->storedRow(impl_->rowid));
      },
      impl_->search->exists());
  for (std::size_t slot = 0; slot < impl_->row.size(); ++slot) {
    impl_->row[slot] = record.storedField(static_cast<int>(slot) + 1);
  }
}

void PeopleTable::deleteCurrent() {
  sqlite3* db = impl_->handle();
  impl_->requireCurrent();
  // The record's identity and search text go with it, in the same
  // transaction.
  impl_->whole(
      [&] {
        sqlite3_stmt* statement = impl_->remove.get();
        {
          ResetOnExit reset(statement);
          check(sqlite3_bind_int64(statement, 1, impl_->rowid), db);
          stepRow(statement);
        }
        impl_->cards->forget(impl_->rowid);
        impl_->search->remove(impl_->rowid);
      },
      impl_->keepsCompanions());
  impl_->place = Place::kRemoved;
}

PeopleTable::Meanwhile PeopleTable::Impl::meanwhile(StoredFields& stored) {
  requireCurrent();
  sqlite3_stmt* statement = readByRowid.get();
  ResetOnExit reset(statement);
  check(sqlite3_bind_int64(statement, 1, rowid), db.get());
  if (!stepRow(statement)) return Meanwhile::kDeleted;
  stored = rowOf(statement).fields;
  return stored == row ? Meanwhile::kUnchanged : Meanwhile::kChanged;
}

PeopleTable::Meanwhile PeopleTable::writeCurrentChecked(bool writeChanged,
                                                        const std::function<void()>& write) {
  impl_->handle();
  Meanwhile found = Meanwhile::kUnchanged;
  // A commit that fails leaves the record as it was read, position included.
  const Place place = impl_->place;
  const StoredFields row = impl_->row;
  try {
    inOneTransaction([&] {
      StoredFields stored;
      found = impl_->meanwhile(stored);
      if (found == Meanwhile::kChanged && writeChanged) {
        impl_->row = std::move(stored);  // the write goes over what the file holds now
        write();
      } else if (found == Meanwhile::kUnchanged) {
        write();
      }
    });
  } catch (...) {
    impl_->place = place;
    impl_->row = row;
    throw;
  }
  return found;
}

PeopleTable::Meanwhile PeopleTable::currentMeanwhile() {
  impl_->handle();
  StoredFields stored;
  return impl_->meanwhile(stored);
}

PeopleTable::Meanwhile PeopleTable::updateCurrentChecked(const PeopleRecord& record, bool overwriteChanged) {
  return writeCurrentChecked(overwriteChanged, [&] { updateCurrent(record); });
}

PeopleTable::Meanwhile PeopleTable::deleteCurrentChecked(bool deleteChanged) {
  return writeCurrentChecked(deleteChanged, [&] { deleteCurrent(); });
}

}  // namespace kivoran::records
