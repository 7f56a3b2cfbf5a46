// SPDX-License-Identifier: MIT
#include "store/people_table.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>

#include "base/ascii.h"
#include "base/failure.h"
#include "base/files.h"
#include "base/stop_request.h"
#include "store/card_identities.h"
#include "store/import_scratch.h"
#include "store/search_index.h"
#include "store/sqlite_statement.h"
#include "store/sync_scratch.h"
#include "store/sync_state.h"
#include "store/text_compare.h"

namespace kivoran::records {
namespace {

namespace fs = std::filesystem;
using namespace sqlite;

constexpr std::string_view kNoCurrentRecord = "No current record";

std::optional<std::size_t> columnSlot(std::string_view column) {
  for (std::size_t slot = 0; slot < kPeopleColumns.size(); ++slot) {
    if (equalsIgnoringCase(kPeopleColumns[slot], column)) return slot;
  }
  return std::nullopt;
}

std::string columnList() {
  std::string list;
  for (std::string_view column : kPeopleColumns) list += (list.empty() ? "" : ", ") + quotedName(column);
  return list;
}

// A statement gives up when the program is to end: SIGTERM during a long
// query still ends the program. Asked every thousand steps of SQLite's
// machine, a few microseconds apart.
int giveUpWhenStopping(void*) { return stopRequested() ? 1 : 0; }

void setSwitch(sqlite3* db, int option, int value) {
  check(sqlite3_db_config(db, option, value, nullptr), db);
}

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

bool mayWrite(const fs::path& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

// The triggers and views of the file, in the order of its schema.
std::vector<PeopleTable::SchemaObject> triggersAndViews(sqlite3* db) {
  Statement list =
      prepare(db, "SELECT type, name FROM sqlite_schema WHERE type IN ('trigger', 'view') ORDER BY rowid");
  ResetOnExit reset(list.get());
  std::vector<PeopleTable::SchemaObject> found;
  while (stepRow(list.get())) found.push_back({columnText(list.get(), 0), columnText(list.get(), 1)});
  return found;
}

// The statements of the moves and seeks through one index.
struct IndexMoves {
  std::string name;  // as created
  std::size_t column = 0;
  Statement first, last, next, previous, seekEqual, seekAtLeast, seekGreater;
  // Runs of rows for a list, ?3 of them: from the start, from the end, after
  // and before a row. Prepared when first needed.
  Statement runFromStart, runFromEnd, runAfter, runBefore;

  std::vector<std::pair<std::string, sqlite3_stmt*>> named() const {
    return {{"first", first.get()},
            {"last", last.get()},
            {"next", next.get()},
            {"previous", previous.get()},
            {"seekEqual", seekEqual.get()},
            {"seekAtLeast", seekAtLeast.get()},
            {"seekGreater", seekGreater.get()}};
  }
};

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

void prepareRuns(sqlite3* db, IndexMoves& moves) {
  const std::string column = quotedName(kPeopleColumns[moves.column]);
  const std::string select = "SELECT rowid, " + columnList() + " FROM " + quotedName(kPeopleTableName) +
                             " INDEXED BY " + quotedName(moves.name);
  const std::string ascending = " ORDER BY " + column + ", rowid";
  const std::string descending = " ORDER BY " + column + " DESC, rowid DESC";
  const std::string limit = " LIMIT ?3";
  const auto either = [&](const std::string& sameValue, const std::string& otherValue) {
    return "SELECT * FROM (" + sameValue + limit + ") UNION ALL SELECT * FROM (" + otherValue + limit + ")" +
           limit;
  };
  moves.runFromStart = prepare(db, select + ascending + " LIMIT ?3");
  moves.runFromEnd = prepare(db, select + descending + " LIMIT ?3");
  moves.runAfter = prepare(db, either(select + " WHERE " + column + " = ?1 AND rowid > ?2" + ascending,
                                      select + " WHERE " + column + " > ?1" + ascending));
  moves.runBefore = prepare(db, either(select + " WHERE " + column + " = ?1 AND rowid < ?2" + descending,
                                       select + " WHERE " + column + " < ?1" + descending));
}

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

void stampTextOrderVersion(sqlite3* db) {
  execute(db, "PRAGMA user_version = " + std::to_string(kTextCollationVersion));
}

enum class Place { kAtStart, kOnRecord, kAtEnd, kRemoved };

struct StoredRow {
  sqlite3_int64 rowid = 0;
  std::array<std::string, PeopleRecord::kFieldCount> fields;
};

// What tells whether the data file has changed: the bytes at 18 and 19 (1
// and 1 in rollback-journal mode) and the change counter at 24, which every
// commit in that mode changes. They are read with SQLite's own file handle
// and without a lock: a commit of another process is complete only once its
// page 1, counter included, is written, so an unchanged counter means the
// last complete commit is still the one that was read. In write-ahead-log
// mode commits leave the counter alone, so there no version is known.
struct FileVersion {
  std::array<unsigned char, 10> bytes{};
  bool known() const { return bytes[0] == 1 && bytes[1] == 1; }
  bool operator==(const FileVersion&) const = default;
};

// The data file as SQLite holds it open, for as long as the connection lasts.
sqlite3_file* mainFileOf(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK) return nullptr;
  return file;
}

std::optional<FileVersion> fileVersion(sqlite3_file* file) {
  if (file == nullptr || file->pMethods == nullptr) return std::nullopt;
  FileVersion version;
  if (file->pMethods->xRead(file, version.bytes.data(), static_cast<int>(version.bytes.size()), 18) !=
      SQLITE_OK)
    return std::nullopt;
  if (!version.known()) return std::nullopt;
  return version;
}

// The rows a next or previous query returned after the one it moved to,
// served to the steps that follow in the same direction while nothing can
// have changed them: the same index, the position they follow, no change
// made through this connection, and the same file version.
class ReadAhead {
 public:
  void keep(const void* index, bool forward, sqlite3_int64 after, sqlite3_int64 changes, FileVersion version,
            std::deque<StoredRow> rows) {
    index_ = index;
    forward_ = forward;
    after_ = after;
    changes_ = changes;
    version_ = version;
    rows_ = std::move(rows);
  }

  // The row that follows `after`, when it is known still to follow it.
  std::optional<StoredRow> take(const void* index, bool forward, sqlite3_int64 after, sqlite3* db,
                                sqlite3_file* file) {
    if (rows_.empty() || index != index_ || forward != forward_ || after != after_ ||
        sqlite3_total_changes64(db) != changes_ || fileVersion(file) != version_) {
      rows_.clear();
      return std::nullopt;
    }
    StoredRow row = std::move(rows_.front());
    rows_.pop_front();
    after_ = row.rowid;
    return row;
  }

  void clear() { rows_.clear(); }

 private:
  const void* index_ = nullptr;
  bool forward_ = true;
  sqlite3_int64 after_ = 0;
  sqlite3_int64 changes_ = 0;
  FileVersion version_;
  std::deque<StoredRow> rows_;
};

StoredRow rowOf(sqlite3_stmt* statement) {
  StoredRow row;
  row.rowid = sqlite3_column_int64(statement, 0);
  for (std::size_t slot = 0; slot < row.fields.size(); ++slot)
    row.fields[slot] = columnText(statement, static_cast<int>(slot) + 1);
  return row;
}

}  // namespace

struct PeopleTable::Impl {
  std::chrono::milliseconds busyTimeout;
  Connection db;
  std::vector<std::unique_ptr<IndexMoves>> indexes;  // statements prepared on first selection
  IndexMoves* current = nullptr;
  Statement insert, remove, countAll, countUpToTwo, readByRowid;
  Statement readByRowids;  // prepared when first needed
  // findStored through the index of each field, prepared when first needed.
  std::array<Statement, PeopleRecord::kFieldCount> findStored;
  // An update of each set of columns (bit n for field n + 1), prepared when
  // first needed.
  std::array<Statement, 1 << PeopleRecord::kFieldCount> updates;

  // The position: the current record's rowid and stored values; after a
  // delete, those of the record that was removed.
  Place place = Place::kAtStart;
  sqlite3_int64 rowid = 0;
  std::array<std::string, PeopleRecord::kFieldCount> row;
  ReadAhead readAhead;
  std::unique_ptr<CardIdentities> cards;  // on db
  std::unique_ptr<SearchIndex> search;    // on db
  std::unique_ptr<SyncState> syncState;   // on db

  // Whether a change of a record is more than the statement on People.
  bool keepsCompanions() const { return cards->exists() || search->exists(); }
  void forgetCompanions() {
    cards->forgetWhatWasLearnt();
    search->forgetWhatWasLearnt();
  }
  void holdSchema(bool held) {
    cards->holdSchema(held);
    search->holdSchema(held);
  }
  // While a new file is built: no row of the companions can be left at a
  // rowid People hands out.
  bool buildingNewFile = false;
  sqlite3_file* mainFile = nullptr;  // SQLite's, for the file version
  bool readOnly = false;

  sqlite3* handle() const {
    if (!db) failDatabase("The data file is not open");
    return db.get();
  }
  IndexMoves& moves() const {
    handle();
    if (!current) failDatabase("No index is selected");
    return *current;
  }
  void requireCurrent() const {
    if (place != Place::kOnRecord) failDatabase(kNoCurrentRecord);
  }

  void addIndex(std::string name, std::size_t column) {
    auto moves = std::make_unique<IndexMoves>();
    moves->name = std::move(name);
    moves->column = column;
    indexes.push_back(std::move(moves));
  }

  void prepareRecordStatements() {
    const std::string table = quotedName(kPeopleTableName);
    insert =
        prepare(db.get(), "INSERT INTO " + table + " (" + columnList() + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    remove = prepare(db.get(), "DELETE FROM " + table + " WHERE rowid = ?1");
    countAll = prepare(db.get(), "SELECT count(*) FROM " + table);
    countUpToTwo = prepare(db.get(), "SELECT count(*) FROM (SELECT 1 FROM " + table + " LIMIT 2)");
    readByRowid = prepare(db.get(), "SELECT rowid, " + columnList() + " FROM " + table + " WHERE rowid = ?1");
  }

  // The update that sets the columns of a mask (bit n for field n + 1) to
  // parameters ?1..?6 of the same numbers, for the row ?7.
  sqlite3_stmt* updateOf(unsigned mask) {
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

  // Runs a move or seek statement; without a row the handle goes to whenNone.
  bool runMove(sqlite3_stmt* statement, Place whenNone) {
    ResetOnExit reset(statement);
    if (!stepRow(statement)) {
      place = whenNone;
      return false;
    }
    moveTo(rowOf(statement));
    return true;
  }

  void moveTo(StoredRow found) {
    rowid = found.rowid;
    row = std::move(found.fields);
    place = Place::kOnRecord;
  }

  // A step from the current record: from the rows read ahead when they are
  // still what the query would return, else by the query, keeping the rows
  // after its first. The file version is read while the query's read
  // transaction is open, so it is the version of the rows it returned.
  bool step(sqlite3_stmt* statement, bool forward, Place whenNone) {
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
    const std::optional<FileVersion> version = fileVersion(mainFile);
    StoredRow first = rowOf(statement);
    std::deque<StoredRow> following;
    while (stepRow(statement)) following.push_back(rowOf(statement));
    if (version)
      readAhead.keep(current, forward, first.rowid, sqlite3_total_changes64(db.get()), *version,
                     std::move(following));
    moveTo(std::move(first));
    return true;
  }

  bool seek(sqlite3_stmt* statement, std::string_view key) {
    bindText(statement, 1, key);
    return runMove(statement, Place::kAtEnd);
  }

  StoredFields storedRow(sqlite3_int64 id) {
    sqlite3_stmt* statement = readByRowid.get();
    ResetOnExit reset(statement);
    check(sqlite3_bind_int64(statement, 1, id), db.get());
    if (!stepRow(statement)) failDatabase(kNoCurrentRecord);
    return rowOf(statement).fields;
  }

  static StoredFields storedFieldsOf(const PeopleRecord& record) {
    StoredFields fields;
    for (int n = 1; n <= PeopleRecord::kFieldCount; ++n)
      fields[static_cast<std::size_t>(n - 1)] = record.storedField(n);
    return fields;
  }

  // Binds the six stored fields as parameters 1..6.
  // Runs work as one change of the file: inside an open transaction as part
  // of it, else, when it takes more than one statement, under a savepoint.
  template <class Work>
  void whole(Work&& work, bool severalStatements) {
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

  void bindRecord(sqlite3_stmt* statement, const PeopleRecord& record) {
    for (int n = 1; n <= PeopleRecord::kFieldCount; ++n) bindText(statement, n, record.storedField(n));
  }

  void buildNewFile(PeopleTable& table, const fs::path& path, const std::function<void()>& fill);
  Meanwhile meanwhile(StoredFields& stored);
  void walk(const IndexMoves& index, const std::function<void(RecordId, const StoredFields&)>& visit);
};

PeopleTable::PeopleTable(std::chrono::milliseconds busyTimeout) : impl_(std::make_unique<Impl>()) {
  impl_->busyTimeout = busyTimeout;
}
PeopleTable::~PeopleTable() = default;
PeopleTable::PeopleTable(PeopleTable&&) noexcept = default;
PeopleTable& PeopleTable::operator=(PeopleTable&&) noexcept = default;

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

std::vector<PeopleTable::SchemaObject> PeopleTable::foreignObjects() {
  return triggersAndViews(impl_->handle());
}

void PeopleTable::removeForeignObjects() {
  sqlite3* db = impl_->handle();
  inOneTransaction([&] {
    for (const SchemaObject& object : triggersAndViews(db)) {
      execute(db,
              "DROP " + std::string(object.type == "view" ? "VIEW " : "TRIGGER ") + quotedName(object.name));
    }
  });
}

void PeopleTable::Impl::buildNewFile(PeopleTable& table, const fs::path& path,
                                     const std::function<void()>& fill) {
  db = openConnection(path, busyTimeout, false);
  cards = std::make_unique<CardIdentities>(db.get());
  search = std::make_unique<SearchIndex>(db.get());
  cards->onKept([index = search.get()](std::int64_t record) { index->refresh(record); });
  execute(db.get(), "BEGIN IMMEDIATE");
  holdSchema(true);
  buildingNewFile = true;
  std::string columns;
  for (std::string_view column : kPeopleColumns) {
    columns += (columns.empty() ? "" : ", ") + quotedName(column) + " TEXT NOT NULL COLLATE " +
               std::string(kTextCollationName);
  }
  execute(db.get(), "CREATE TABLE " + quotedName(kPeopleTableName) + " (" + columns + ")");
  prepareRecordStatements();
  // The rows first, the indexes after them: sorting once is far cheaper
  // than keeping six indexes in order through every insert.
  fill();
  buildingNewFile = false;
  holdSchema(false);
  for (const IndexDefinition& index : kPeopleIndexes) table.createIndex(index.name, index.column);
  stampTextOrderVersion(db.get());
  execute(db.get(), "COMMIT");
}

void PeopleTable::create(const fs::path& finalPath) {
  if (!createFilled(finalPath, [this] { insert(PeopleRecord{}); })) open(finalPath);
}

bool PeopleTable::createFilled(const fs::path& finalPath, const std::function<void()>& fill) {
  bool moved = false;
  try {
    moved = createFile(finalPath, fill);
  } catch (const Failure& failure) {
    // Named as the user knows it, not by the hidden file it was built in.
    const std::string path = fs::absolute(finalPath).lexically_normal().string();
    throw Failure(failure.number(), "cannot create " + path + ": " + failure.reason(), failure.reason());
  }
  if (moved) open(finalPath);
  return moved;
}

bool PeopleTable::createFile(const fs::path& finalPath, const std::function<void()>& fill) {
  close();
  // A link or anything else of that name is left as it is, never written
  // through.
  struct stat existing {};
  if (::lstat(finalPath.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    throw Failure(error::kPathFileAccess, "not a regular file");
  TemporaryFile temporary(finalPath, 0644);
  temporary.close();  // SQLite opens it by its name
  temporary.removeCompanion("-journal");
  try {
    impl_->buildNewFile(*this, temporary.path(), fill);
  } catch (...) {
    close();
    throw;
  }
  close();
  syncPath(temporary.path());
  const bool moved = moveWithoutReplacing(temporary.path(), finalPath);
  if (moved) temporary.keep();
  syncDirectoryOf(finalPath);
  return moved;
}

void PeopleTable::createIndex(std::string_view name, std::string_view column) {
  sqlite3* db = impl_->handle();
  const std::optional<std::size_t> slot = columnSlot(column);
  if (!slot) failDatabase("no such column: " + std::string(column));
  execute(db, "CREATE INDEX " + quotedName(name) + " ON " + quotedName(kPeopleTableName) + " (" +
                  quotedName(kPeopleColumns[*slot]) + ")");
  impl_->addIndex(std::string(name), *slot);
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

RecordId PeopleTable::insert(const PeopleRecord& record) {
  sqlite3* db = impl_->handle();
  RecordId id;
  impl_->whole(
      [&] {
        sqlite3_stmt* statement = impl_->insert.get();
        {
          ResetOnExit reset(statement);
          impl_->bindRecord(statement, record);
          stepRow(statement);
        }
        id = RecordId{sqlite3_last_insert_rowid(db)};
        // A UID left at the rowid SQLite gives the new row (another program
        // deleted its record) must not pass to it.
        impl_->cards->forget(id.value);
        impl_->search->add(id.value, impl_->storedFieldsOf(record));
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

std::string PeopleTable::integrityCheck() {
  sqlite3* db = impl_->handle();
  Statement check = prepare(db, "PRAGMA integrity_check");
  ResetOnExit reset(check.get());
  std::string report;
  while (stepRow(check.get())) report += (report.empty() ? "" : "\n") + columnText(check.get(), 0);
  return report;
}

CompanionTally PeopleTable::tallyCompanions() {
  sqlite3* db = impl_->handle();
  return records::tallyCompanions(db, impl_->cards->exists(), impl_->search->exists());
}

std::uint32_t PeopleTable::recordCount() {
  impl_->handle();
  const sqlite3_int64 count = singleInteger(impl_->countAll.get());
  return static_cast<std::uint32_t>(
      std::min<sqlite3_int64>(count, std::numeric_limits<std::uint32_t>::max()));
}

bool PeopleTable::holdsMoreThanOneRecord() {
  impl_->handle();
  return singleInteger(impl_->countUpToTwo.get()) > 1;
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

void PeopleTable::forEachInOrder(std::string_view indexName,
                                 const std::function<void(const StoredFields&)>& visit) {
  impl_->handle();
  const auto found = std::find_if(impl_->indexes.begin(), impl_->indexes.end(), [&](const auto& index) {
    return equalsIgnoringCase(index->name, indexName);
  });
  if (found == impl_->indexes.end()) failDatabase("no such index: " + std::string(indexName));
  impl_->walk(**found, [&](RecordId, const StoredFields& fields) { visit(fields); });
}

void PeopleTable::forEachStored(const std::function<void(const StoredView&)>& visit) {
  Statement statement =
      prepare(impl_->handle(), "SELECT " + columnList() + " FROM " + quotedName(kPeopleTableName));
  ResetOnExit reset(statement.get());
  StoredView fields;
  while (stepRow(statement.get())) {
    for (int column = 0; column < PeopleRecord::kFieldCount; ++column) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
      fields[static_cast<std::size_t>(column)] = std::string_view(
          text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column)));
    }
    visit(fields);
  }
}

std::vector<PeopleTable::OrderedRow> PeopleTable::rowsFrom(int field, const OrderedRow* from, bool forward,
                                                           std::size_t limit) {
  sqlite3* db = impl_->handle();
  const auto found = std::find_if(impl_->indexes.begin(), impl_->indexes.end(), [&](const auto& index) {
    return index->column == static_cast<std::size_t>(field - 1);
  });
  if (found == impl_->indexes.end()) failDatabase("no index over field " + std::to_string(field));
  IndexMoves& index = **found;
  if (!index.runFromStart) prepareRuns(db, index);
  sqlite3_stmt* statement = from == nullptr ? (forward ? index.runFromStart : index.runFromEnd).get()
                                            : (forward ? index.runAfter : index.runBefore).get();
  ResetOnExit reset(statement);
  if (from != nullptr) {
    bindText(statement, 1, from->fields[index.column]);
    check(sqlite3_bind_int64(statement, 2, from->id.value), db);
  }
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
  if (!stepRow(statement)) return std::nullopt;
  return OrderedRow{id, rowOf(statement).fields};
}

std::vector<PeopleTable::OrderedRow> PeopleTable::rowsWithIds(const std::vector<RecordId>& ids) {
  sqlite3* db = impl_->handle();
  constexpr std::size_t kAtOnce = 64;
  if (!impl_->readByRowids) {
    std::string list;
    for (std::size_t n = 1; n <= kAtOnce; ++n) list += (n == 1 ? "?" : ", ?") + std::to_string(n);
    impl_->readByRowids = prepare(db, "SELECT rowid, " + columnList() + " FROM " +
                                          quotedName(kPeopleTableName) + " WHERE rowid IN (" + list + ")");
  }
  sqlite3_stmt* statement = impl_->readByRowids.get();
  std::vector<OrderedRow> rows;
  for (std::size_t from = 0; from < ids.size(); from += kAtOnce) {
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

std::vector<RecordId> PeopleTable::idsInOrder(int field) {
  sqlite3* db = impl_->handle();
  const auto found = std::find_if(impl_->indexes.begin(), impl_->indexes.end(), [&](const auto& index) {
    return index->column == static_cast<std::size_t>(field - 1);
  });
  if (found == impl_->indexes.end()) failDatabase("no index over field " + std::to_string(field));
  const IndexMoves& index = **found;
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
  const auto found = std::find_if(impl_->indexes.begin(), impl_->indexes.end(), [&](const auto& index) {
    return index->column == static_cast<std::size_t>(field - 1);
  });
  if (found == impl_->indexes.end()) failDatabase("no index over field " + std::to_string(field));
  impl_->walk(**found, visit);
}

void PeopleTable::walkInOrder(int field, bool identities,
                              const std::function<void(const WalkedRecord&)>& visit) {
  sqlite3* db = impl_->handle();
  const auto found = std::find_if(impl_->indexes.begin(), impl_->indexes.end(), [&](const auto& index) {
    return index->column == static_cast<std::size_t>(field - 1);
  });
  if (found == impl_->indexes.end()) failDatabase("no index over field " + std::to_string(field));
  const IndexMoves& index = **found;
  const bool join = identities && impl_->cards->exists();
  std::string columns = "p.rowid";
  for (std::string_view column : kPeopleColumns) columns += ", p." + quotedName(column);
  if (join) {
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
  WalkedRecord record;
  CardIdentity identity;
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
    record.identity = nullptr;
    if (join && sqlite3_column_type(statement.get(), kFirstIdentityColumn) != SQLITE_NULL) {
      readIdentity(statement.get(), kFirstIdentityColumn, identity);
      record.identity = &identity;
    }
    visit(record);
  }
}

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

void PeopleTable::inOneTransaction(const std::function<void()>& work) {
  sqlite3* db = impl_->handle();
  execute(db, "BEGIN IMMEDIATE");
  impl_->holdSchema(true);
  try {
    work();
    execute(db, "COMMIT");
  } catch (...) {
    impl_->holdSchema(false);
    // A failed statement may have ended the transaction already.
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    impl_->forgetCompanions();
    throw;
  }
  impl_->holdSchema(false);
}

void PeopleTable::rebuildIndexes() {
  sqlite3* db = impl_->handle();
  impl_->readAhead.clear();  // read in the order the indexes had
  inOneTransaction([&] {
    execute(db, "REINDEX " + quotedName(kPeopleTableName));
    // The search index holds texts folded as the order folds them.
    if (impl_->search->exists()) impl_->search->build();
    stampTextOrderVersion(db);
  });
}

void PeopleTable::setCacheSize(std::size_t bytes) {
  execute(impl_->handle(), "PRAGMA cache_size = -" + std::to_string(std::max<std::size_t>(bytes / 1024, 1)));
}

}  // namespace kivoran::records
