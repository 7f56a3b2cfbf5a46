// SPDX-License-Identifier: MIT
// Opening a data file, and the checks a file must pass before it is trusted.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "base/ascii.h"
#include "base/stop_request.h"
#include "store/people_table_impl.h"
#include "store/text_compare.h"

namespace kivoran::records {

namespace fs = std::filesystem;
using namespace sqlite;

namespace {

// A statement gives up when the program is to end: SIGTERM during a long
// query still ends the program. Asked every thousand steps of SQLite's
// machine, a few microseconds apart.
int giveUpWhenStopping(void*) { return stopRequested() ? 1 : 0; }

void setSwitch(sqlite3* db, int option, int value) {
  check(sqlite3_db_config(db, option, value, nullptr), db);
}

}  // namespace

namespace detail {

// SQLite opens a path beginning "file:" as a URI when URIs are enabled; an
// absolute path never does. Triggers and views are switched off and the
// schema is not trusted: whatever a file from elsewhere holds, only this
// program's own statements run on it. Commits wait for the folder to be
// flushed too (synchronous = EXTRA), as the removal of the journal that
// commits a change is an entry of the folder.
Connection openConnection(const fs::path& path, std::chrono::milliseconds busyTimeout, bool readOnly) {
  sqlite3* raw = nullptr;
  const std::string name = fs::absolute(path).string();
  // A handle is used by one thread at a time, so SQLite need not lock it at
  // every call (a tenth of a walk's time).
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  Connection db(raw);
  if (code != SQLITE_OK) failDatabase(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(code));
  setSwitch(db.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0);
  setSwitch(db.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0);
  setSwitch(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
  setSwitch(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1);
  check(registerTextCollation(db.get()), db.get());
  check(sqlite3_busy_timeout(db.get(), static_cast<int>(busyTimeout.count())), db.get());
  sqlite3_progress_handler(db.get(), 1000, giveUpWhenStopping, nullptr);
  execute(db.get(), "PRAGMA synchronous = EXTRA");
  if (!readOnly && sqlite3_db_readonly(db.get(), "main") == 1) failDatabase(sqlite3_errstr(SQLITE_READONLY));
  return db;
}

std::vector<PeopleTable::SchemaObject> triggersAndViews(sqlite3* db) {
  Statement list =
      prepare(db, "SELECT type, name FROM sqlite_schema WHERE type IN ('trigger', 'view') ORDER BY rowid");
  ResetOnExit reset(list.get());
  std::vector<PeopleTable::SchemaObject> found;
  while (stepRow(list.get())) found.push_back({columnText(list.get(), 0), columnText(list.get(), 1)});
  return found;
}

}  // namespace detail

using detail::columnSlot;
using detail::mainFileOf;
using detail::openConnection;
using detail::triggersAndViews;

namespace {

bool mayWrite(const fs::path& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

bool hasTextAffinity(std::string declaredType) {
  for (char& c : declaredType) c = upperAscii(c);
  if (declaredType.find("INT") != std::string::npos) return false;
  return declaredType.find("CHAR") != std::string::npos || declaredType.find("CLOB") != std::string::npos ||
         declaredType.find("TEXT") != std::string::npos;
}

// Throws unless the data file holds table People with the six text columns
// in order, each compared by our collation. Reads only.
void validateColumns(sqlite3* db) {
  const std::string table(kPeopleTableName);
  Statement tables =
      prepare(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
  bindText(tables.get(), 1, table);
  if (singleInteger(tables.get()) == 0) failDatabase("no such table: " + table);

  Statement columns = prepare(db, "SELECT name, type FROM pragma_table_info(?1) ORDER BY cid");
  bindText(columns.get(), 1, table);
  std::vector<std::pair<std::string, std::string>> found;  // name, declared type
  {
    ResetOnExit reset(columns.get());
    while (stepRow(columns.get()))
      found.emplace_back(columnText(columns.get(), 0), columnText(columns.get(), 1));
  }
  bool matches = found.size() == kPeopleColumns.size();
  for (std::size_t slot = 0; matches && slot < found.size(); ++slot) {
    matches =
        equalsIgnoringCase(found[slot].first, kPeopleColumns[slot]) && hasTextAffinity(found[slot].second);
  }
  if (!matches)
    failDatabase("table People does not have the text columns Nam, Tel, Notes, F4, F5, F6 in that order");

  for (std::string_view name : kPeopleColumns) {
    const std::string column(name);
    const char* collation = nullptr;
    check(sqlite3_table_column_metadata(db, "main", table.c_str(), column.c_str(), nullptr, &collation,
                                        nullptr, nullptr, nullptr),
          db);
    if (!collation || !equalsIgnoringCase(collation, kTextCollationName)) {
      failDatabase("column " + column + " of table People is not compared by " +
                   std::string(kTextCollationName));
    }
  }
}

// Whether the named index is a plain index (not unique, not partial) over
// exactly the given column with our collation.
bool isPlainIndexOver(sqlite3* db, const std::string& index, std::string_view column) {
  Statement keys = prepare(db, "SELECT name, coll FROM pragma_index_xinfo(?1) WHERE key = 1");
  bindText(keys.get(), 1, index);
  ResetOnExit reset(keys.get());
  int count = 0;
  while (stepRow(keys.get())) {
    if (!equalsIgnoringCase(columnText(keys.get(), 0), column) ||
        !equalsIgnoringCase(columnText(keys.get(), 1), kTextCollationName)) {
      return false;
    }
    ++count;
  }
  return count == 1;
}

struct IndexEntry {
  std::string name;
  std::size_t column;
};

// The six indexes as the data file names them. Throws when one is missing or
// is not a plain index over its column. Extra indexes are left alone.
std::vector<IndexEntry> validateIndexes(sqlite3* db) {
  Statement list = prepare(db, "SELECT name, \"unique\", partial FROM pragma_index_list(?1)");
  bindText(list.get(), 1, kPeopleTableName);
  std::vector<IndexEntry> found;
  for (std::size_t slot = 0; slot < kPeopleIndexes.size(); ++slot) {
    const IndexDefinition& wanted = kPeopleIndexes[slot];
    std::optional<std::string> name;
    bool plain = false;
    {
      ResetOnExit reset(list.get());
      while (!name && stepRow(list.get())) {
        if (!equalsIgnoringCase(columnText(list.get(), 0), wanted.name)) continue;
        name = columnText(list.get(), 0);
        plain = sqlite3_column_int(list.get(), 1) == 0 && sqlite3_column_int(list.get(), 2) == 0;
      }
    }
    if (!name) failDatabase("no such index: " + std::string(wanted.name));
    if (!plain || !isPlainIndexOver(db, *name, wanted.column)) {
      failDatabase("index " + *name + " is not an index over column " + std::string(wanted.column) +
                   " alone");
    }
    found.push_back({*name, *columnSlot(wanted.column)});
  }
  return found;
}

// The version of the text order a data file's indexes were built in.
int textOrderVersion(sqlite3* db) {
  Statement version = prepare(db, "PRAGMA user_version");
  return static_cast<int>(singleInteger(version.get()));
}

}  // namespace

void PeopleTable::open(const fs::path& path, const OpenOptions& options) {
  close();
  const bool readOnly = options.readOnly && !mayWrite(path);
  Connection db = openConnection(path, impl_->busyTimeout, readOnly);
  validateColumns(db.get());
  std::vector<IndexEntry> indexes = validateIndexes(db.get());
  if (!options.foreignObjectsAllowed) {
    const std::vector<SchemaObject> foreign = triggersAndViews(db.get());
    if (!foreign.empty()) {
      failDatabase(path.filename().string() + " holds a " + foreign.front().type +
                   " this program did not make: " + foreign.front().name);
    }
  }
  const bool olderOrder = textOrderVersion(db.get()) < kTextCollationVersion;
  impl_->db = std::move(db);
  impl_->cards = std::make_unique<CardIdentities>(impl_->db.get());
  impl_->search = std::make_unique<SearchIndex>(impl_->db.get());
  impl_->cards->onKept([search = impl_->search.get()](std::int64_t record) { search->refresh(record); });
  impl_->syncState = std::make_unique<SyncState>(impl_->db.get());
  impl_->readOnly = readOnly;
  impl_->mainFile = mainFileOf(impl_->db.get());
  try {
    // Indexes built by an older version of the text order are in an order
    // the comparison no longer gives: rebuilt before any read. A file that
    // may not be written is read in the order it has.
    if (olderOrder && !readOnly) rebuildIndexes();
    for (IndexEntry& index : indexes) impl_->addIndex(std::move(index.name), index.column);
    impl_->prepareRecordStatements();
  } catch (...) {
    close();
    throw;
  }
}

bool PeopleTable::isReadOnly() const { return impl_->readOnly; }

}  // namespace kivoran::records
