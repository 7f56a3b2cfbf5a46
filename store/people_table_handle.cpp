// SPDX-License-Identifier: MIT
// The handle itself: its life, its companions, its transactions.
#include "store/people_table.h"

#include <sqlite3.h>

#include <algorithm>

#include "base/ascii.h"
#include "store/import_scratch.h"
#include "store/people_table_impl.h"
#include "store/sync_scratch.h"

namespace kivoran::records {

using namespace sqlite;

namespace detail {

// Keeps the state behind an open table from construction to close(). Opening a file adds its index
// entries and prepares the record statements here; close() takes all of it down and leaves a
// handle that can be opened again. Members that need the file go through handle(), which throws
// when there is no connection. Work that must succeed or fail as a whole runs in
// inOneTransaction().
std::optional<std::size_t> columnSlot(std::string_view column) {
  for (std::size_t slot = 0; slot < kPeopleColumns.size(); ++slot) {
    if (equalsIgnoringCase(kPeopleColumns[slot], column)) return slot;
  }
  return std::nullopt;
}

// The INSERT numbers its parameters, and the readers number their result columns, by this order,
// so it must stay that of kPeopleColumns.
std::string columnList() {
  std::string list;
  for (std::string_view column : kPeopleColumns) list += (list.empty() ? "" : ", ") + quotedName(column);
  return list;
}

}  // namespace detail

using detail::columnList;
using detail::kNoCurrentRecord;
using detail::Place;

// Each entry has its own heap block, so a pointer such as current stays valid while the vector
// grows.
void PeopleTable::Impl::addIndex(std::string name, std::size_t column) {
  auto moves = std::make_unique<IndexMoves>();
  moves->name = std::move(name);
  moves->column = column;
  indexes.push_back(std::move(moves));
}

void PeopleTable::Impl::prepareRecordStatements() {
  const std::string table = quotedName(kPeopleTableName);
  insert =
      prepare(db.get(), "INSERT INTO " + table + " (" + columnList() + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  remove = prepare(db.get(), "DELETE FROM " + table + " WHERE rowid = ?1");
  countAll = prepare(db.get(), "SELECT count(*) FROM " + table);
  // LIMIT 2 ends the scan early: a table of 500,000 records gives 2 after two rows.
  countUpToTwo = prepare(db.get(), "SELECT count(*) FROM (SELECT 1 FROM " + table + " LIMIT 2)");
  readByRowid = prepare(db.get(), "SELECT rowid, " + columnList() + " FROM " + table + " WHERE rowid = ?1");
}

PeopleTable::StoredFields PeopleTable::Impl::storedRow(sqlite3_int64 id) {
  sqlite3_stmt* statement = readByRowid.get();
  ResetOnExit reset(statement);
  check(sqlite3_bind_int64(statement, 1, id), db.get());
  if (!stepRow(statement)) failDatabase(kNoCurrentRecord);
  return detail::rowOf(statement).fields;
}

PeopleTable::PeopleTable(std::chrono::milliseconds busyTimeout) : impl_(std::make_unique<Impl>()) {
  impl_->busyTimeout = busyTimeout;
}
PeopleTable::~PeopleTable() = default;
PeopleTable::PeopleTable(PeopleTable&&) noexcept = default;
PeopleTable& PeopleTable::operator=(PeopleTable&&) noexcept = default;

// open() calls this first, and again when its last steps throw, so it must also work on a handle
// that is empty or half filled.
void PeopleTable::close() {
  // Statements go before the connection they belong to.
  impl_->current = nullptr;
  impl_->indexes.clear();
  impl_->insert.reset();
  for (Statement& update : impl_->updates) update.reset();
  impl_->remove.reset();
  impl_->countAll.reset();
  impl_->countUpToTwo.reset();
  impl_->readByRowid.reset();
  impl_->readByRowids.reset();
  for (Statement& find : impl_->findStored) find.reset();
  impl_->mainFile = nullptr;
  // These three were built on the raw pointer of db, so they go before it.
  impl_->cards.reset();
  impl_->search.reset();
  impl_->syncState.reset();
  impl_->readOnly = false;
  impl_->buildingNewFile = false;
  impl_->db.reset();
  impl_->place = Place::kAtStart;
  impl_->readAhead.clear();
}

bool PeopleTable::isOpen() const { return impl_->db != nullptr; }

CardIdentities& PeopleTable::cards() {
  impl_->handle();
  return *impl_->cards;
}

SearchIndex& PeopleTable::search() {
  impl_->handle();
  return *impl_->search;
}

SyncState& PeopleTable::syncState() {
  impl_->handle();
  return *impl_->syncState;
}

std::unique_ptr<SyncScratch> PeopleTable::newSyncScratch(std::string folder) {
  return std::make_unique<SyncScratch>(impl_->handle(), *impl_->syncState, std::move(folder));
}

std::unique_ptr<ImportScratch> PeopleTable::newImportScratch() {
  return std::make_unique<ImportScratch>(impl_->handle());
}

void PeopleTable::inOneTransaction(const std::function<void()>& work) {
  sqlite3* db = impl_->handle();
  // IMMEDIATE takes the write lock before work runs, so a busy file fails here, outside the try,
  // with nothing to roll back. A nested call fails here too, as SQLite does not nest BEGIN.
  execute(db, "BEGIN IMMEDIATE");
  impl_->holdSchema(true);
  try {
    work();
    execute(db, "COMMIT");
  } catch (...) {
    impl_->holdSchema(false);
    // A failed statement may have ended the transaction already.
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // What they learnt during work may describe rows that the rollback has undone.
    impl_->forgetCompanions();
    throw;
  }
  impl_->holdSchema(false);
}

// A negative cache_size counts KiB, not pages: 10,000 bytes become -9, and anything under 1,024
// bytes becomes -1 instead of 0.
void PeopleTable::setCacheSize(std::size_t bytes) {
  execute(impl_->handle(), "PRAGMA cache_size = -" + std::to_string(std::max<std::size_t>(bytes / 1024, 1)));
}

}  // namespace kivoran::records
