// SPDX-License-Identifier: MIT
#include "records/sync_scratch.h"

#include "records/packed_texts.h"

namespace kivoran::records {

using namespace sqlite;

namespace {

// A chunk of UIDs read in one read transaction of the data file: small
// enough that a Save on the record form waits for it a moment at most.
constexpr sqlite3_int64 kChunk = 512;

// The drops come first because temp tables live as long as the connection, and a leftover would
// make CREATE fail. The remembered cards are keyed by uid and the seen ones by file, so two files
// with the same uid both stay; each table has an index for the opposite lookup. The n columns are
// row numbers that SQLite hands out in rising order, and the walks below go by them.
constexpr const char* kTables =
    "DROP TABLE IF EXISTS temp.kivoran_sync_then; DROP TABLE IF EXISTS temp.kivoran_sync_seen; "
    "DROP TABLE IF EXISTS temp.kivoran_sync_skipped; DROP TABLE IF EXISTS temp.kivoran_sync_mentioned; "
    "DROP TABLE IF EXISTS temp.kivoran_sync_uids; DROP TABLE IF EXISTS temp.kivoran_sync_plan; "
    "CREATE TABLE temp.kivoran_sync_then (uid TEXT PRIMARY KEY, file TEXT NOT NULL, record_digest TEXT, "
    "file_digest TEXT, file_bytes TEXT, fields TEXT, adopted INTEGER NOT NULL); "
    "CREATE INDEX temp.kivoran_sync_then_by_file ON kivoran_sync_then (file); "
    "CREATE TABLE temp.kivoran_sync_seen (file TEXT PRIMARY KEY, uid TEXT NOT NULL, bytes TEXT, digest "
    "TEXT); "
    "CREATE INDEX temp.kivoran_sync_seen_by_uid ON kivoran_sync_seen (uid); "
    "CREATE TABLE temp.kivoran_sync_skipped (file TEXT PRIMARY KEY, why TEXT, read INTEGER NOT NULL); "
    "CREATE TABLE temp.kivoran_sync_mentioned (uid TEXT PRIMARY KEY); "
    "CREATE TABLE temp.kivoran_sync_uids (n INTEGER PRIMARY KEY, uid TEXT NOT NULL, record INTEGER); "
    "CREATE TABLE temp.kivoran_sync_plan (n INTEGER PRIMARY KEY, change BLOB NOT NULL)";

// Must name the same tables as kTables, or a table would outlive the sync on its connection.
constexpr const char* kDropTables =
    "DROP TABLE IF EXISTS temp.kivoran_sync_then; DROP TABLE IF EXISTS temp.kivoran_sync_seen; "
    "DROP TABLE IF EXISTS temp.kivoran_sync_skipped; DROP TABLE IF EXISTS temp.kivoran_sync_mentioned; "
    "DROP TABLE IF EXISTS temp.kivoran_sync_uids; DROP TABLE IF EXISTS temp.kivoran_sync_plan";

// A NULL column, a text that does not unpack and a list of other than six fields all give nullopt,
// so a caller sees either six values or none.
std::optional<ContactValues> fieldsOf(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  const std::optional<std::vector<std::string>> fields = unpackTexts(columnText(statement, column));
  if (!fields || fields->size() != 6) return std::nullopt;
  ContactValues values;
  for (std::size_t f = 0; f < 6; ++f) values[f] = (*fields)[f];
  return values;
}

// Reads six columns from first on, in the order uid, file, record_digest, file_digest, file_bytes,
// fields. thenOfFile() and forEachRow() must select them in that order.
SyncedCard thenOf(sqlite3_stmt* statement, int first) {
  return {columnText(statement, first),     columnText(statement, first + 1),
          columnText(statement, first + 2), columnText(statement, first + 3),
          columnText(statement, first + 4), fieldsOf(statement, first + 5)};
}

}  // namespace

SyncScratch::SyncScratch(sqlite3* db, const SyncState& state, std::string folder)
    : db_(db), state_(state), folder_(std::move(folder)) {
  // The working tables stay on disk and out of the way of memory: the
  // sync's memory must not grow with the folder.
  execute(db_, "PRAGMA temp_store = FILE");
  // Has to follow the temp_store setting, as SQLite drops the existing temp tables when that
  // setting changes.
  execute(db_, kTables);
  // A negative cache size is in KiB, so this allows about 8 MiB of pages for the temp tables.
  execute(db_, "PRAGMA temp.cache_size = -8192");
  inBatch([&] { copyState(state_, folder_, false); });
}

// The kept statements go before the tables, since a read still open on a table would make its DROP
// fail. The result of the drop is ignored because a destructor must not throw.
SyncScratch::~SyncScratch() {
  thenOfFile_.reset();
  addSeen_.reset();
  addSkipped_.reset();
  addMention_.reset();
  addPlanned_.reset();
  addThen_.reset();
  seenOf_.reset();
  sqlite3_exec(db_, kDropTables, nullptr, nullptr, nullptr);
}

// Prepares on first use and then returns what the slot holds without looking at sql again, so a
// slot must be used with one SQL text only. The slot keeps ownership of the statement.
sqlite3_stmt* SyncScratch::statement(Statement& slot, const char* sql) {
  if (!slot) slot = prepare(db_, sql);
  return slot.get();
}

// Runs work in one transaction, which is committed whole or rolled back. SQLite does not nest
// BEGIN, so neither the caller nor work may have a transaction of its own. BEGIN stands outside
// the try so that its failure does not roll back a transaction someone else opened.
void SyncScratch::inBatch(const std::function<void()>& work) {
  execute(db_, "BEGIN");
  try {
    work();
    execute(db_, "COMMIT");
  } catch (...) {
    // After some errors, such as a full disk, SQLite has already rolled back by itself, and
    // autocommit is on again. The plain sqlite3_exec does not throw, so the first error is the one
    // passed on.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void SyncScratch::copyState(const SyncState& state, std::string_view folder, bool adopted) {
  sqlite3_stmt* insert =
      statement(addThen_,
                "INSERT OR REPLACE INTO temp.kivoran_sync_then (uid, file, record_digest, file_digest, "
                "file_bytes, fields, adopted) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  state.forEachCardOf(folder, [&](const SyncedCard& card) {
    ResetOnExit reset(insert);
    // Bindings survive a reset. Without this, a card that has no fields would be stored with the
    // fields of the card before it, as parameter 6 is bound only when there are some.
    check(sqlite3_clear_bindings(insert), db_);
    bindText(insert, 1, card.uid);
    bindText(insert, 2, card.file);
    bindText(insert, 3, card.recordDigest);
    bindText(insert, 4, card.fileDigest);
    bindText(insert, 5, card.fileBytes);
    if (card.fields) bindText(insert, 6, packTexts(*card.fields));
    bindInteger(insert, 7, adopted ? 1 : 0);
    stepRow(insert);
  });
}

// The result is built before the reset runs, while the columns can still be read. The file column
// is indexed but not unique; if several cards name the file, the first row found is returned.
std::optional<SyncedCard> SyncScratch::thenOfFile(std::string_view file) {
  sqlite3_stmt* query = statement(thenOfFile_,
                                  "SELECT uid, file, record_digest, file_digest, file_bytes, fields FROM "
                                  "temp.kivoran_sync_then WHERE file = ?1");
  bindText(query, 1, file);
  ResetOnExit reset(query);
  if (!stepRow(query)) return std::nullopt;
  return thenOf(query, 0);
}

std::size_t SyncScratch::thenCount() {
  Statement count = prepare(db_, "SELECT count(*) FROM temp.kivoran_sync_then");
  return static_cast<std::size_t>(singleInteger(count.get()));
}

// A file added again replaces its earlier row, so each file counts once.
void SyncScratch::addSeen(const SeenCard& card) {
  sqlite3_stmt* insert = statement(
      addSeen_,
      "INSERT OR REPLACE INTO temp.kivoran_sync_seen (file, uid, bytes, digest) VALUES (?1, ?2, ?3, ?4)");
  ResetOnExit reset(insert);
  bindText(insert, 1, card.file);
  bindText(insert, 2, card.uid);
  bindText(insert, 3, card.bytesDigest);
  bindText(insert, 4, card.cardDigest);
  stepRow(insert);
}

// The read flag is what anyUnread() looks for. A skipped file also keeps the remembered card of
// that file from counting as gone.
void SyncScratch::addSkipped(const SkippedFile& file) {
  sqlite3_stmt* insert = statement(
      addSkipped_, "INSERT OR REPLACE INTO temp.kivoran_sync_skipped (file, why, read) VALUES (?1, ?2, ?3)");
  ResetOnExit reset(insert);
  bindText(insert, 1, file.file);
  bindText(insert, 2, file.why);
  bindInteger(insert, 3, file.read ? 1 : 0);
  stepRow(insert);
}

// The same uid may be mentioned many times. One mention is enough to keep its card out of
// goneCards() and to mark its row untouched in forEachRow().
void SyncScratch::addMention(std::string_view uid) {
  sqlite3_stmt* insert =
      statement(addMention_, "INSERT OR IGNORE INTO temp.kivoran_sync_mentioned (uid) VALUES (?1)");
  ResetOnExit reset(insert);
  bindText(insert, 1, uid);
  stepRow(insert);
}

// Takes over the state of another folder when this one has none. It compares with the seen files,
// so it must run after they have been added; with none seen it adopts nothing.
std::optional<std::string> SyncScratch::adoptStateOfMovedFolder() {
  if (thenCount() > 0 || !state_.exists()) return std::nullopt;
  Statement seen = prepare(db_, "SELECT count(*) FROM temp.kivoran_sync_seen");
  const sqlite3_int64 cards = singleInteger(seen.get());
  if (cards == 0) return std::nullopt;
  // A state table without the current columns is compared by file_digest alone, since a query
  // naming a column that does not exist cannot be prepared. With them, equal bytes or an equal
  // card digest will do, and a file_digest that holds the digest of the bytes still matches.
  const std::string sameFile =
      state_.hasCurrentColumns()
          ? "(f.bytes = s.file_bytes OR f.digest = s.file_digest OR f.bytes = s.file_digest)"
          : "f.bytes = s.file_digest";
  // Counts, for each other folder, the cards whose uid, file name and content agree with a file
  // seen here, and takes the folder with the most.
  Statement best =
      prepare(db_,
              "SELECT s.folder, count(*) AS held FROM main.KivoranSyncState s JOIN "
              "temp.kivoran_sync_seen f ON f.uid = s.uid AND f.file = s.file AND " +
                  sameFile + " WHERE s.folder <> ?1 GROUP BY s.folder ORDER BY held DESC LIMIT 1");
  bindText(best.get(), 1, folder_);
  std::string other;
  sqlite3_int64 held = 0;
  {
    ResetOnExit reset(best.get());
    if (!stepRow(best.get())) return std::nullopt;
    other = columnText(best.get(), 0);
    held = sqlite3_column_int64(best.get(), 1);
  }
  // Most of what the folder holds must be that folder's cards as it left
  // them, or the two folders are not one.
  if (held * 2 < cards) return std::nullopt;
  // The cards are marked adopted, which forEachRow() passes on in each row.
  inBatch([&] { copyState(state_, other, true); });
  return other;
}

// A remembered card is gone when its uid was neither seen nor mentioned and its file was not
// skipped. If 10 are remembered, 3 of them have no seen or mentioned uid, and the file of one of
// those was skipped, held is 10 and all is 2. Seen, skipped and mentioned entries must be complete
// before this is asked.
SyncScratch::Gone SyncScratch::goneCards() {
  const bool cards = CardIdentities(db_).exists();
  // The sum over no rows is NULL, hence the coalesce. Where the identity table does not exist, a
  // constant 0 takes the place of the subquery, which could not be prepared; the join with People
  // leaves out identities whose record no longer exists.
  Statement count = prepare(
      db_,
      std::string("SELECT count(*), coalesce(sum(gone), 0), coalesce(sum(gone AND has_record), 0) FROM "
                  "(SELECT NOT EXISTS (SELECT 1 FROM temp.kivoran_sync_seen f WHERE f.uid = t.uid) AND NOT "
                  "EXISTS (SELECT 1 FROM temp.kivoran_sync_mentioned m WHERE m.uid = t.uid) AND NOT EXISTS "
                  "(SELECT 1 FROM temp.kivoran_sync_skipped k WHERE k.file = t.file) AS gone, ") +
          (cards ? "EXISTS (SELECT 1 FROM main.KivoranCards c JOIN main.People p ON p.rowid = c.record "
                   "WHERE c.uid = t.uid)"
                 : "0") +
          " AS has_record FROM temp.kivoran_sync_then t)");
  ResetOnExit reset(count.get());
  Gone gone;
  if (stepRow(count.get())) {
    gone.held = static_cast<std::size_t>(sqlite3_column_int64(count.get(), 0));
    gone.all = static_cast<std::size_t>(sqlite3_column_int64(count.get(), 1));
    gone.withRecord = static_cast<std::size_t>(sqlite3_column_int64(count.get(), 2));
  }
  return gone;
}

bool SyncScratch::anyUnread() {
  Statement any = prepare(db_, "SELECT count(*) FROM temp.kivoran_sync_skipped WHERE read = 0");
  return singleInteger(any.get()) > 0;
}

std::size_t SyncScratch::skippedCount() {
  Statement count = prepare(db_, "SELECT count(*) FROM temp.kivoran_sync_skipped");
  return static_cast<std::size_t>(singleInteger(count.get()));
}

// Sorted by file name, so that the limit cuts the list at the same place each time; skippedCount()
// still gives the full number.
std::vector<SkippedFile> SyncScratch::skippedFiles(std::size_t atMost) {
  std::vector<SkippedFile> files;
  Statement query =
      prepare(db_, "SELECT file, why, read FROM temp.kivoran_sync_skipped ORDER BY file LIMIT ?1");
  bindInteger(query.get(), 1, static_cast<sqlite3_int64>(atMost));
  ResetOnExit reset(query.get());
  while (stepRow(query.get()))
    files.push_back(
        {columnText(query.get(), 0), columnText(query.get(), 1), sqlite3_column_int(query.get(), 2) != 0});
  return files;
}

// Gathers every uid known to the remembered state, the seen files or the identities, once each,
// and numbers them. It must run before forEachRow(), which walks these numbers up to uids_.
std::size_t SyncScratch::gatherUids(bool uidless) {
  const bool cards = CardIdentities(db_).exists();
  std::string sides =
      "SELECT uid, NULL AS record FROM temp.kivoran_sync_then UNION ALL SELECT uid, NULL FROM "
      "temp.kivoran_sync_seen";
  if (cards)
    sides +=
        " UNION ALL SELECT c.uid, c.record FROM main.KivoranCards c JOIN main.People p ON p.rowid = c.record";
  if (uidless) {
    // A record without an identity gets a made-up uid from its row number: record 12 becomes
    // new:12.
    sides += " UNION ALL SELECT 'new:' || rowid, rowid FROM main.People";
    if (cards) sides += " WHERE rowid NOT IN (SELECT record FROM main.KivoranCards)";
  }
  inBatch([&] {
    execute(db_, "DELETE FROM temp.kivoran_sync_uids");
    // max() passes over NULL, so a uid listed by a seen file with no record and by an identity
    // with record 7 becomes one row with record 7. As the table was just emptied, n starts at 1
    // and runs without gaps in uid order, which the chunks of forEachRow() rely on.
    execute(db_, "INSERT INTO temp.kivoran_sync_uids (uid, record) SELECT uid, max(record) FROM (" + sides +
                     ") GROUP BY uid ORDER BY uid");
  });
  Statement count = prepare(db_, "SELECT count(*) FROM temp.kivoran_sync_uids");
  uids_ = static_cast<std::size_t>(singleInteger(count.get()));
  return uids_;
}

// Brings together, for each gathered uid, its record, identity, remembered card and seen files.
// Each chunk has its own transaction, and visit runs inside it: visit may call addPlanned() but
// must not start a transaction, and if it throws, what it wrote in that chunk is rolled back.
void SyncScratch::forEachRow(const std::function<void(const SyncRow&)>& visit) {
  const bool cards = CardIdentities(db_).exists();
  std::string columns = "u.uid, u.record, p.rowid";
  for (const std::string_view column : kPeopleColumns) columns += ", p." + quotedName(column);
  // The column numbers below follow the order in which the select list is built: three ids, the
  // record's fields, seven remembered columns, the untouched flag, then the identity. A column
  // added in one place shifts all those after it.
  constexpr int kFirstThen = 3 + PeopleRecord::kFieldCount;
  columns +=
      ", t.uid, t.file, t.record_digest, t.file_digest, t.file_bytes, t.fields, t.adopted, "
      "(EXISTS (SELECT 1 FROM temp.kivoran_sync_mentioned m WHERE m.uid = u.uid) OR EXISTS (SELECT 1 FROM "
      "temp.kivoran_sync_skipped k WHERE k.file = t.file))";
  constexpr int kUntouched = kFirstThen + 7;
  constexpr int kFirstIdentity = kUntouched + 1;
  if (cards) {
    // Puts the table alias before each name in the comma-separated list. The last name has no
    // comma after it, so both lengths are capped at what is left of the list.
    std::string_view rest = kIdentityColumns;
    while (!rest.empty()) {
      const std::size_t comma = std::min(rest.find(", "), rest.size());
      columns += ", c." + std::string(rest.substr(0, comma));
      rest.remove_prefix(std::min(comma + 2, rest.size()));
    }
  }
  // The left joins keep a uid that has no record, no remembered card or no identity; its columns
  // are then NULL and tested below.
  Statement rows =
      prepare(db_, "SELECT " + columns + " FROM temp.kivoran_sync_uids u LEFT JOIN main." +
                       quotedName(kPeopleTableName) +
                       " p ON p.rowid = u.record LEFT JOIN temp.kivoran_sync_then t ON t.uid = u.uid" +
                       (cards ? " LEFT JOIN main.KivoranCards c ON c.record = p.rowid" : "") +
                       " WHERE u.n BETWEEN ?1 AND ?2 ORDER BY u.n");
  sqlite3_stmt* seen = statement(
      seenOf_, "SELECT uid, file, bytes, digest FROM temp.kivoran_sync_seen WHERE uid = ?1 ORDER BY file");
  SyncRow row;
  // With 1000 uids the chunks are 1 to 512 and 513 to 1024, the second giving 488 rows.
  for (sqlite3_int64 first = 1; first <= static_cast<sqlite3_int64>(uids_); first += kChunk) {
    inBatch([&] {
      bindInteger(rows.get(), 1, first);
      bindInteger(rows.get(), 2, first + kChunk - 1);
      ResetOnExit reset(rows.get());
      while (stepRow(rows.get())) {
        sqlite3_stmt* r = rows.get();
        row.uid = columnText(r, 0);
        row.record.reset();
        row.identity.reset();
        // Tests the row number found in People, not the one gathered: a record deleted between two
        // chunks then shows as having none. The row object is reused, and its fields keep older
        // values in that case, so they count only when record is set.
        if (sqlite3_column_type(r, 2) != SQLITE_NULL) {
          row.record = RecordId{sqlite3_column_int64(r, 2)};
          for (std::size_t f = 0; f < row.fields.size(); ++f)
            row.fields[f] = columnText(r, 3 + static_cast<int>(f));
          if (cards && sqlite3_column_type(r, kFirstIdentity) != SQLITE_NULL) {
            row.identity.emplace();
            readIdentity(r, kFirstIdentity, *row.identity);
          }
        }
        row.then.reset();
        row.adopted = false;
        if (sqlite3_column_type(r, kFirstThen) != SQLITE_NULL) {
          row.then = thenOf(r, kFirstThen);
          row.adopted = sqlite3_column_int(r, kFirstThen + 6) != 0;
        }
        row.untouched = sqlite3_column_int(r, kUntouched) != 0;
        // Two files with the same uid give two entries here, in order of file name.
        row.seen.clear();
        bindText(seen, 1, row.uid);
        ResetOnExit resetSeen(seen);
        while (stepRow(seen))
          row.seen.push_back(
              {columnText(seen, 0), columnText(seen, 1), columnText(seen, 2), columnText(seen, 3)});
        // Ends this lookup before visit runs; resetSeen alone would do so only afterwards, and is
        // there for an error while reading.
        sqlite3_reset(seen);
        visit(row);
      }
    });
  }
}

// The change is stored as a blob, so it may hold any bytes, and comes back in the order added.
void SyncScratch::addPlanned(std::string_view change) {
  sqlite3_stmt* insert = statement(addPlanned_, "INSERT INTO temp.kivoran_sync_plan (change) VALUES (?1)");
  ResetOnExit reset(insert);
  check(sqlite3_bind_blob64(insert, 1, change.data(), change.size(), SQLITE_TRANSIENT), db_);
  stepRow(insert);
}

// Hands out the plan in order, in batches limited by count and by bytes; both limits must be above
// zero. The plan is left in place, so another call starts again from its first change.
void SyncScratch::forEachPlannedBatch(std::size_t batchCount, std::size_t batchBytes,
                                      const std::function<void(const std::vector<std::string>&)>& work) {
  Statement query =
      prepare(db_, "SELECT n, change FROM temp.kivoran_sync_plan WHERE n > ?1 ORDER BY n LIMIT ?2");
  sqlite3_int64 after = 0;
  std::vector<std::string> batch;
  for (;;) {
    batch.clear();
    {
      bindInteger(query.get(), 1, after);
      bindInteger(query.get(), 2, static_cast<sqlite3_int64>(batchCount));
      // Resets the query before work is called, so that no read is open while work writes. The
      // next batch goes on from the last n taken.
      ResetOnExit reset(query.get());
      std::size_t bytes = 0;
      // The bytes are tested before a row is read, so the last change may go over the limit. With
      // a limit of 1000 and three changes of 600, the first batch holds two and the second one,
      // and a change larger than the limit still gets through.
      while (bytes < batchBytes && stepRow(query.get())) {
        after = sqlite3_column_int64(query.get(), 0);
        const auto* data = static_cast<const char*>(sqlite3_column_blob(query.get(), 1));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(query.get(), 1));
        // SQLite gives a null pointer for an empty blob. The bytes are copied because its pointer
        // is good only until the next step.
        batch.emplace_back(data ? data : "", size);
        bytes += size;
      }
    }
    if (batch.empty()) return;
    work(batch);
  }
}

}  // namespace kivoran::records
