// SPDX-License-Identifier: MIT
#include "records/import_scratch.h"

#include "records/packed_texts.h"

namespace kivoran::records {

using namespace sqlite;

namespace {

// Run before the tables are made as well as at the end, hence IF EXISTS. The temp schema keeps
// them out of the main database file and visible to this connection alone.
constexpr const char* kDropTables =
    "DROP TABLE IF EXISTS temp.kivoran_import_noted; DROP TABLE IF EXISTS temp.kivoran_import_added";

// The primary key on kind and key is what lets note recognize a repeat. n is left to SQLite to
// number and keeps records of equal digest in the order they were added.
constexpr const char* kTables =
    "CREATE TABLE temp.kivoran_import_noted (kind INTEGER NOT NULL, key TEXT NOT NULL, "
    "PRIMARY KEY (kind, key)) WITHOUT ROWID; "
    "CREATE TABLE temp.kivoran_import_added (n INTEGER PRIMARY KEY, digest INTEGER NOT NULL, record INTEGER, "
    "fields BLOB, by_content INTEGER NOT NULL)";

// FNV-1a over each field's length and bytes, then mixed, so that the low
// bits a B-tree sorts by are as good as the high ones.
std::uint64_t feed(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    // Without the cast, a signed char of 0x80 or above would be widened with its sign and flip the
    // upper bits as well.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace

std::int64_t fieldsDigest(const std::array<std::string_view, PeopleRecord::kFieldCount>& fields) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::string_view field : fields) {
    // The length marks where a field ends: "ab", "c" is fed as "2:ab1:c", but "a", "bc" as
    // "1:a2:bc". Equal digests still only suggest equal fields.
    hash = feed(hash, std::to_string(field.size()) + ":");
    hash = feed(hash, field);
  }
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdULL;
  hash ^= hash >> 33;
  // SQLite's integers are signed, so the same 64 bits are stored as a signed number.
  return static_cast<std::int64_t>(hash);
}

ImportScratch::ImportScratch(sqlite3* db) : db_(db) {}

ImportScratch::ImportScratch() {
  sqlite3* db = nullptr;
  // An empty name: a database of its own on disk, deleted when closed.
  const int code = sqlite3_open_v2("", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Owned before the check, because SQLite can hand back a connection even when opening fails, and
  // that one has to be closed too.
  own_.reset(db);
  check(code, db);
  db_ = db;
}

ImportScratch::~ImportScratch() {
  // The statements go before the tables they use, and before a connection owned here is closed.
  note_.reset();
  add_.reset();
  if (made_) sqlite3_exec(db_, kDropTables, nullptr, nullptr, nullptr);
}

sqlite3_stmt* ImportScratch::statement(Statement& slot, const char* sql) {
  // The tables are made on first use, so an import that notes and adds nothing leaves no trace.
  // made_ is set last: if making them fails, the next call starts over with the drop.
  if (!made_) {
    execute(db_, kDropTables);
    execute(db_, kTables);
    made_ = true;
  }
  if (!slot) slot = prepare(db_, sql);
  return slot.get();
}

bool ImportScratch::note(Key kind, std::string_view key) {
  sqlite3_stmt* insert =
      statement(note_, "INSERT OR IGNORE INTO temp.kivoran_import_noted (kind, key) VALUES (?1, ?2)");
  ResetOnExit reset(insert);
  bindInteger(insert, 1, static_cast<int>(kind));
  bindText(insert, 2, key);
  stepRow(insert);
  // An ignored repeat changes no row, so this is true only the first time a key is noted under its
  // kind.
  return sqlite3_changes(db_) > 0;
}

void ImportScratch::add(const AddedRecord& added) {
  sqlite3_stmt* insert = statement(add_,
                                   "INSERT INTO temp.kivoran_import_added (digest, record, fields, "
                                   "by_content) VALUES (?1, ?2, ?3, ?4)");
  ResetOnExit reset(insert);
  // Resetting a statement keeps its old bindings; without this, a record with no number or fields
  // would be stored with those of the one before.
  check(sqlite3_clear_bindings(insert), db_);
  bindInteger(insert, 1, added.digest);
  if (added.record) bindInteger(insert, 2, *added.record);
  if (added.fields) bindText(insert, 3, packTexts(*added.fields));
  bindInteger(insert, 4, added.byContent ? 1 : 0);
  stepRow(insert);
}

void ImportScratch::forEachSharingADigest(const std::function<void(const AddedRecord&)>& visit) {
  if (!made_) return;
  // One sort of the digests alone finds the few that are shared; only the
  // records of those are read.
  Statement query = prepare(db_,
                            "SELECT digest, record, fields, by_content FROM temp.kivoran_import_added "
                            "WHERE digest IN (SELECT digest FROM temp.kivoran_import_added GROUP BY digest "
                            "HAVING count(*) > 1) ORDER BY digest, n");
  ResetOnExit reset(query.get());
  // One object serves all rows, so visit has to copy what it wants to keep, and the optional parts
  // are emptied for each row. Records of one digest arrive one after another.
  AddedRecord added;
  while (stepRow(query.get())) {
    added.digest = sqlite3_column_int64(query.get(), 0);
    added.record.reset();
    added.fields.reset();
    if (sqlite3_column_type(query.get(), 1) != SQLITE_NULL)
      added.record = sqlite3_column_int64(query.get(), 1);
    if (sqlite3_column_type(query.get(), 2) != SQLITE_NULL) {
      const std::optional<std::vector<std::string>> texts = unpackTexts(columnText(query.get(), 2));
      // emplace makes the array to be filled, and its size is the number of texts the row must
      // hold.
      if (!texts || texts->size() != added.fields.emplace().size()) failDatabase("a broken working table");
      for (std::size_t f = 0; f < texts->size(); ++f) (*added.fields)[f] = (*texts)[f];
    }
    added.byContent = sqlite3_column_int64(query.get(), 3) != 0;
    visit(added);
  }
}

}  // namespace kivoran::records
