// SPDX-License-Identifier: MIT
#include "store/sync_scratch.h"

#include <algorithm>
#include <array>

#include "store/packed_texts.h"

namespace kivoran::records {

using namespace sqlite;

namespace {

// A chunk of UIDs read in one read transaction of the data file: small
// enough that a Save on the record form waits for it a moment at most, and
// a bound on the bytes of kept cards it holds in memory.
constexpr std::size_t kChunkRows = 512;
constexpr std::size_t kChunkBytes = std::size_t{8} << 20;

constexpr const char* kDropTables =
    "DROP TABLE IF EXISTS temp.kivoran_sync_then; DROP TABLE IF EXISTS temp.kivoran_sync_seen; "
    "DROP TABLE IF EXISTS temp.kivoran_sync_doubles; DROP TABLE IF EXISTS temp.kivoran_sync_skipped; "
    "DROP TABLE IF EXISTS temp.kivoran_sync_mentioned; DROP TABLE IF EXISTS temp.kivoran_sync_plan";

constexpr const char* kTables =
    "CREATE TABLE temp.kivoran_sync_seen (uid TEXT PRIMARY KEY, file TEXT NOT NULL, bytes TEXT, digest TEXT, "
    "doubled INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID; "
    "CREATE TABLE temp.kivoran_sync_doubles (uid TEXT NOT NULL, file TEXT NOT NULL, bytes TEXT, digest "
    "TEXT); "
    "CREATE TABLE temp.kivoran_sync_skipped (file TEXT PRIMARY KEY, why TEXT, read INTEGER NOT NULL); "
    "CREATE TABLE temp.kivoran_sync_mentioned (uid TEXT PRIMARY KEY); "
    "CREATE TABLE temp.kivoran_sync_plan (n INTEGER PRIMARY KEY, change BLOB NOT NULL)";

// isPlainCardFileName for SQL: what a query of the state keeps.
void plainCardFile(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
  const auto size = static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]));
  sqlite3_result_int(context, text != nullptr && isPlainCardFileName(std::string_view(text, size)) ? 1 : 0);
}

std::optional<ContactValues> fieldsOf(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  const std::optional<std::vector<std::string>> fields = unpackTexts(columnText(statement, column));
  if (!fields || fields->size() != 6) return std::nullopt;
  ContactValues values;
  for (std::size_t f = 0; f < 6; ++f) values[f] = (*fields)[f];
  return values;
}

std::size_t rowBytes(sqlite3_stmt* statement) {
  std::size_t bytes = 0;
  for (int column = 0; column < sqlite3_column_count(statement); ++column)
    bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  return bytes;
}

// One side's rows of a chunk, in the order of their UIDs: those after the
// chunk before, up to kChunkRows of them or about kChunkBytes. full says
// the side may hold more beyond the last.
template <class Row>
struct Page {
  std::vector<Row> rows;
  bool full = false;
};

// The page a query gives, its parameters bound: the UID after which it
// begins as ?2 (the first page: none), the most rows as ?3.
template <class Row, class Read>
Page<Row> pageOf(sqlite3_stmt* first, sqlite3_stmt* next, const std::optional<std::string>& after,
                 Read read) {
  Page<Row> page;
  sqlite3_stmt* query = after ? next : first;
  if (after) bindText(query, 2, *after);
  bindInteger(query, 3, static_cast<sqlite3_int64>(kChunkRows));
  ResetOnExit reset(query);
  std::size_t bytes = 0;
  while (stepRow(query)) {
    page.rows.push_back(read(query));
    bytes += rowBytes(query);
    if (bytes >= kChunkBytes) break;
  }
  page.full = page.rows.size() == kChunkRows || bytes >= kChunkBytes;
  return page;
}

// A page query in its two forms: from the first UID on, and after ?2.
struct PageQuery {
  Statement first, next;
  PageQuery(sqlite3* db, const std::string& select, const std::string& where, const std::string& order) {
    first =
        prepare(db, select + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + order + " LIMIT ?3");
    next = prepare(db, select + " WHERE " + (where.empty() ? "" : where + " AND ") + order +
                           " > ?2 ORDER BY " + order + " LIMIT ?3");
  }
};

struct RecordRow {
  std::string uid;
  RecordId record;
  ContactValues fields;
  CardIdentity identity;
};

struct ThenRow {
  SyncedCard card;
  bool plain = true;
};

struct SeenRow {
  SeenCard card;
  bool doubled = false;  // another file holds the UID too
};

ThenRow thenRowOf(sqlite3_stmt* q) {
  return ThenRow{{columnText(q, 0), columnText(q, 1), columnText(q, 2), columnText(q, 3), columnText(q, 4),
                  fieldsOf(q, 5)},
                 sqlite3_column_int(q, 6) != 0};
}

SeenRow seenRowOf(sqlite3_stmt* q) {
  return SeenRow{SeenCard{columnText(q, 0), columnText(q, 1), columnText(q, 2), columnText(q, 3)},
                 sqlite3_column_int(q, 4) != 0};
}

constexpr int kFirstIdentity = 2 + PeopleRecord::kFieldCount;

RecordRow recordRowOf(sqlite3_stmt* q) {
  RecordRow row{columnText(q, 0), RecordId{sqlite3_column_int64(q, 1)}, {}, {}};
  for (std::size_t f = 0; f < row.fields.size(); ++f) row.fields[f] = columnText(q, 2 + static_cast<int>(f));
  readIdentity(q, kFirstIdentity, row.identity);
  return row;
}

// What recordRowOf reads: a record's UID, rowid and fields, then its
// identity from column kFirstIdentity on.
std::string recordColumns() {
  std::string columns = "c.uid, p.rowid";
  for (const std::string_view column : kPeopleColumns) columns += ", p." + quotedName(column);
  std::string_view rest = kIdentityColumns;
  while (!rest.empty()) {
    const std::size_t comma = std::min(rest.find(", "), rest.size());
    columns += ", c." + std::string(rest.substr(0, comma));
    rest.remove_prefix(std::min(comma + 2, rest.size()));
  }
  return columns;
}

// The page queries of the three sides: the state (when there is one), the
// cards seen, the records with a UID (when any has one).
struct SideQueries {
  std::optional<PageQuery> then;
  PageQuery seen;
  std::optional<PageQuery> records;

  SideQueries(sqlite3* db, const std::string& stateTable, const std::string& stateFolder, bool state,
              bool cards)
      : seen(db, "SELECT uid, file, bytes, digest, doubled FROM temp.kivoran_sync_seen", "", "uid") {
    if (state) {
      then.emplace(db,
                   "SELECT t.uid, t.file, t.record_digest, t.file_digest, coalesce(t.file_bytes, ''), "
                   "t.fields, kivoran_plain_card_file(t.file) FROM " +
                       stateTable + " AS t",
                   "t.folder = ?1", "t.uid");
      bindText(then->first.get(), 1, stateFolder);
      bindText(then->next.get(), 1, stateFolder);
    }
    if (cards)
      records.emplace(db,
                      "SELECT " + recordColumns() + " FROM main.KivoranCards c JOIN main." +
                          quotedName(kPeopleTableName) + " p ON p.rowid = c.record",
                      "", "c.uid");
  }
};

// The three sides' pages of one chunk.
struct Chunk {
  Page<ThenRow> then;
  Page<SeenRow> seen;
  Page<RecordRow> records;
};

Chunk readChunk(const SideQueries& queries, const std::optional<std::string>& after) {
  Chunk chunk;
  if (queries.then)
    chunk.then = pageOf<ThenRow>(queries.then->first.get(), queries.then->next.get(), after, thenRowOf);
  chunk.seen = pageOf<SeenRow>(queries.seen.first.get(), queries.seen.next.get(), after, seenRowOf);
  if (queries.records)
    chunk.records =
        pageOf<RecordRow>(queries.records->first.get(), queries.records->next.get(), after, recordRowOf);
  return chunk;
}

// The UIDs all three pages hold whole: up to the least last UID of a page
// that may go on; nothing when every side ended in this chunk.
std::optional<std::string> wholeUpTo(const Chunk& chunk) {
  std::optional<std::string> bound;
  const auto limit = [&](bool full, const std::string& last) {
    if (full && (!bound || last < *bound)) bound = last;
  };
  if (!chunk.then.rows.empty()) limit(chunk.then.full, chunk.then.rows.back().card.uid);
  if (!chunk.seen.rows.empty()) limit(chunk.seen.full, chunk.seen.rows.back().card.uid);
  if (!chunk.records.rows.empty()) limit(chunk.records.full, chunk.records.rows.back().uid);
  return bound;
}

// The rows of a chunk merged by UID, up to its bound: each UID once, with
// what each side holds of it.
class ChunkMerge {
 public:
  // adopted: the state is that of the folder before it moved. A row of the
  // state that names no card file of the folder is left out and counted in
  // unsafe.
  ChunkMerge(const Chunk& chunk, const std::optional<std::string>& bound, bool adopted, std::size_t& unsafe)
      : chunk_(chunk), bound_(bound), adopted_(adopted), unsafe_(unsafe) {}

  // The next UID into row; false when the chunk is done.
  bool next(SyncRow& row) {
    const std::string* uid = nextUid();
    if (uid == nullptr || (bound_ && *uid > *bound_)) return false;
    clear(row, *uid);
    takeThen(row);
    takeSeen(row);
    takeRecord(row);
    return true;
  }
  // Whether the UID of the row last given is in more than one file.
  bool doubled() const { return doubled_; }

 private:
  const std::string* nextUid() const {
    const std::array<const std::string*, 3> heads = {
        t_ < chunk_.then.rows.size() ? &chunk_.then.rows[t_].card.uid : nullptr,
        s_ < chunk_.seen.rows.size() ? &chunk_.seen.rows[s_].card.uid : nullptr,
        r_ < chunk_.records.rows.size() ? &chunk_.records.rows[r_].uid : nullptr};
    const std::string* least = nullptr;
    for (const std::string* uid : heads)
      if (uid != nullptr && (least == nullptr || *uid < *least)) least = uid;
    return least;
  }

  void clear(SyncRow& row, const std::string& uid) {
    row.uid = uid;
    row.then.reset();
    row.adopted = false;
    row.record.reset();
    row.identity.reset();
    row.seen.clear();
    row.untouched = false;
    doubled_ = false;
  }

  void takeThen(SyncRow& row) {
    if (t_ >= chunk_.then.rows.size() || chunk_.then.rows[t_].card.uid != row.uid) return;
    const ThenRow& then = chunk_.then.rows[t_++];
    if (!then.plain) {
      ++unsafe_;
      return;
    }
    row.then = then.card;
    row.adopted = adopted_;
  }

  void takeSeen(SyncRow& row) {
    if (s_ >= chunk_.seen.rows.size() || chunk_.seen.rows[s_].card.uid != row.uid) return;
    const SeenRow& seen = chunk_.seen.rows[s_++];
    row.seen.push_back(seen.card);
    doubled_ = seen.doubled;
  }

  void takeRecord(SyncRow& row) {
    if (r_ >= chunk_.records.rows.size() || chunk_.records.rows[r_].uid != row.uid) return;
    const RecordRow& record = chunk_.records.rows[r_++];
    row.record = record.record;
    row.fields = record.fields;
    row.identity = record.identity;
  }

  const Chunk& chunk_;
  const std::optional<std::string>& bound_;
  const bool adopted_;
  std::size_t& unsafe_;
  std::size_t t_ = 0, s_ = 0, r_ = 0;
  bool doubled_ = false;
};

// A copy of the state of a data file that has it in an earlier form: the
// same columns, the same keys.
constexpr const char* kStateCopy =
    "CREATE TABLE temp.kivoran_sync_then (folder TEXT NOT NULL, uid TEXT NOT NULL, file TEXT NOT NULL, "
    "record_digest TEXT, file_digest TEXT, file_bytes TEXT, fields TEXT, PRIMARY KEY (folder, uid)); "
    "CREATE INDEX temp.kivoran_sync_then_by_file ON kivoran_sync_then (folder, file, uid, file_bytes, "
    "file_digest)";

}  // namespace

SyncScratch::SyncScratch(sqlite3* db, const SyncState& state, std::string folder)
    : PreparedStatements(db), state_(state), folder_(std::move(folder)), stateFolder_(folder_) {
  // The working tables stay on disk and out of the way of memory: the
  // sync's memory must not grow with the folder.
  execute(db_, "PRAGMA temp_store = FILE");
  check(sqlite3_create_function(db_, "kivoran_plain_card_file", 1,
                                SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                plainCardFile, nullptr, nullptr),
        db_);
  execute(db_, kDropTables);
  execute(db_, kTables);
  execute(db_, "PRAGMA temp.cache_size = -8192");
  if (state_.hasCurrentColumns() && state_.hasIndexByFile()) {
    stateTable_ = "main.KivoranSyncState";
  } else {
    execute(db_, kStateCopy);
    stateTable_ = "temp.kivoran_sync_then";
    inBatch([&] { copyState(folder_); });
  }
}

SyncScratch::~SyncScratch() {
  forgetStatements();
  sqlite3_exec(db_, kDropTables, nullptr, nullptr, nullptr);
}

void SyncScratch::inBatch(const std::function<void()>& work) {
  execute(db_, "BEGIN");
  try {
    work();
    execute(db_, "COMMIT");
  } catch (...) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// The rows of a folder, into the copy.
void SyncScratch::copyState(std::string_view folder) {
  if (!state_.exists()) return;
  const std::string columns = state_.hasCurrentColumns() ? "file_bytes, fields" : "NULL, NULL";
  Statement copy =
      prepare(db_,
              "INSERT OR REPLACE INTO temp.kivoran_sync_then (folder, uid, file, record_digest, "
              "file_digest, file_bytes, fields) SELECT folder, uid, file, record_digest, file_digest, " +
                  columns + " FROM main.KivoranSyncState WHERE folder = ?1");
  bindText(copy.get(), 1, folder);
  ResetOnExit reset(copy.get());
  stepRow(copy.get());
}

// The usable rows of the state, of the table the query names t (and no
// other table of its FROM has a column file).
std::string SyncScratch::stateRows() const { return "t.folder = ?1 AND kivoran_plain_card_file(t.file)"; }

std::optional<SyncScratch::KnownFile> SyncScratch::knownFile(std::string_view file) {
  if (!state_.exists()) return std::nullopt;
  // A name read from the folder is a plain card file name: no row of
  // another name can match it, so its name needs no test here.
  if (!knownFile_)
    statement(knownFile_, "SELECT uid, coalesce(file_bytes, ''), file_digest FROM " + stateTable_ +
                              " WHERE folder = ?1 AND file = ?2");
  sqlite3_stmt* query = knownFile_.get();
  bindText(query, 1, stateFolder_);
  bindText(query, 2, file);
  ResetOnExit reset(query);
  if (!stepRow(query)) return std::nullopt;
  KnownFile known{columnText(query, 0), columnText(query, 1), columnText(query, 2), false};
  known.legacy = known.bytesDigest.empty();
  return known;
}

std::size_t SyncScratch::thenCount() {
  if (thenCount_) return *thenCount_;
  if (!state_.exists()) return 0;
  Statement count = prepare(db_, "SELECT count(*) FROM " + stateTable_ + " AS t WHERE " + stateRows());
  bindText(count.get(), 1, stateFolder_);
  thenCount_ = static_cast<std::size_t>(singleInteger(count.get()));
  return *thenCount_;
}

void SyncScratch::addSeen(const SeenCard& card, bool known) {
  if (known) ++known_;
  sqlite3_stmt* insert = statement(
      addSeen_,
      "INSERT OR IGNORE INTO temp.kivoran_sync_seen (uid, file, bytes, digest) VALUES (?1, ?2, ?3, ?4)");
  {
    ResetOnExit reset(insert);
    bindText(insert, 1, card.uid);
    bindText(insert, 2, card.file);
    bindText(insert, 3, card.bytesDigest);
    bindText(insert, 4, card.cardDigest);
    stepRow(insert);
  }
  if (sqlite3_changes(db_) == 1) return;
  // A second file of the UID: kept apart, the first marked.
  sqlite3_stmt* doubled = statement(
      addDouble_, "INSERT INTO temp.kivoran_sync_doubles (uid, file, bytes, digest) VALUES (?1, ?2, ?3, ?4)");
  {
    ResetOnExit reset(doubled);
    bindText(doubled, 1, card.uid);
    bindText(doubled, 2, card.file);
    bindText(doubled, 3, card.bytesDigest);
    bindText(doubled, 4, card.cardDigest);
    stepRow(doubled);
  }
  Statement mark = prepare(db_, "UPDATE temp.kivoran_sync_seen SET doubled = 1 WHERE uid = ?1");
  bindText(mark.get(), 1, card.uid);
  ResetOnExit reset(mark.get());
  stepRow(mark.get());
}

void SyncScratch::addSkipped(const SkippedFile& file) {
  sqlite3_stmt* insert = statement(
      addSkipped_, "INSERT OR REPLACE INTO temp.kivoran_sync_skipped (file, why, read) VALUES (?1, ?2, ?3)");
  ResetOnExit reset(insert);
  bindText(insert, 1, file.file);
  bindText(insert, 2, file.why);
  bindInteger(insert, 3, file.read ? 1 : 0);
  stepRow(insert);
}

void SyncScratch::addMention(std::string_view uid) {
  sqlite3_stmt* insert =
      statement(addMention_, "INSERT OR IGNORE INTO temp.kivoran_sync_mentioned (uid) VALUES (?1)");
  ResetOnExit reset(insert);
  bindText(insert, 1, uid);
  stepRow(insert);
}

std::optional<std::string> SyncScratch::adoptStateOfMovedFolder() {
  if (thenCount() > 0 || !state_.exists()) return std::nullopt;
  Statement seen = prepare(db_, "SELECT count(*) FROM temp.kivoran_sync_seen");
  const sqlite3_int64 cards = singleInteger(seen.get());
  if (cards == 0) return std::nullopt;
  const std::string sameFile =
      state_.hasCurrentColumns()
          ? "(f.bytes = s.file_bytes OR f.digest = s.file_digest OR f.bytes = s.file_digest)"
          : "f.bytes = s.file_digest";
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
  stateFolder_ = other;
  thenCount_.reset();
  if (stateTable_ != "main.KivoranSyncState") inBatch([&] { copyState(other); });
  return other;
}

SyncScratch::Gone SyncScratch::goneCards() {
  Gone gone;
  gone.held = thenCount();
  // Every card of the state seen as it was: nothing is gone, and nothing
  // needs looking up.
  if (known_ >= gone.held) return gone;
  const bool cards = CardIdentities(db_).exists();
  Statement count = prepare(
      db_,
      std::string("SELECT coalesce(sum(gone), 0), coalesce(sum(gone AND has_record), 0) FROM (SELECT NOT "
                  "EXISTS (SELECT 1 FROM temp.kivoran_sync_seen f WHERE f.uid = t.uid) AND NOT EXISTS "
                  "(SELECT 1 FROM temp.kivoran_sync_mentioned m WHERE m.uid = t.uid) AND NOT EXISTS (SELECT "
                  "1 FROM temp.kivoran_sync_skipped k WHERE k.file = t.file) AS gone, ") +
          (cards ? "EXISTS (SELECT 1 FROM main.KivoranCards c JOIN main.People p ON p.rowid = c.record "
                   "WHERE c.uid = t.uid)"
                 : "0") +
          " AS has_record FROM " + stateTable_ + " AS t WHERE " + stateRows() + ")");
  bindText(count.get(), 1, stateFolder_);
  ResetOnExit reset(count.get());
  if (stepRow(count.get())) {
    gone.all = static_cast<std::size_t>(sqlite3_column_int64(count.get(), 0));
    gone.withRecord = static_cast<std::size_t>(sqlite3_column_int64(count.get(), 1));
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

// A UID without a card file: whether a file that could not be used may
// hold its card. A UID in several files: all of them.
void SyncScratch::fillUntouchedAndDoubles(SyncRow& row) {
  if (row.seen.empty()) {
    sqlite3_stmt* query = statement(
        untouched_,
        "SELECT EXISTS (SELECT 1 FROM temp.kivoran_sync_mentioned WHERE uid = ?1) OR EXISTS (SELECT 1 "
        "FROM temp.kivoran_sync_skipped WHERE file = ?2)");
    bindText(query, 1, row.uid);
    bindText(query, 2, row.then ? row.then->file : std::string());
    row.untouched = singleInteger(query) != 0;
    return;
  }
  sqlite3_stmt* query = statement(
      doubles_,
      "SELECT uid, file, bytes, digest FROM temp.kivoran_sync_doubles WHERE uid = ?1 ORDER BY file");
  bindText(query, 1, row.uid);
  ResetOnExit reset(query);
  while (stepRow(query))
    row.seen.push_back(
        {columnText(query, 0), columnText(query, 1), columnText(query, 2), columnText(query, 3)});
  std::sort(row.seen.begin(), row.seen.end(),
            [](const SeenCard& a, const SeenCard& b) { return a.file < b.file; });
}

void SyncScratch::forEachRow(bool uidless, const std::function<void(const SyncRow&)>& visit) {
  const SideQueries queries(db_, stateTable_, stateFolder_, state_.exists(), CardIdentities(db_).exists());
  const bool adopted = stateFolder_ != folder_;
  std::optional<std::string> after;
  for (bool more = true; more;) {
    inBatch([&] {
      const Chunk chunk = readChunk(queries, after);
      const std::optional<std::string> bound = wholeUpTo(chunk);
      more = bound.has_value();
      ChunkMerge merge(chunk, bound, adopted, unsafe_);
      SyncRow row;
      while (merge.next(row)) {
        if (row.seen.empty() || merge.doubled()) fillUntouchedAndDoubles(row);
        visit(row);
      }
      after = bound;
    });
  }
  if (uidless) visitUidless(visit);
}

// The records that have no UID yet, as a dry run sees them.
void SyncScratch::visitUidless(const std::function<void(const SyncRow&)>& visit) {
  std::string columns = "rowid";
  for (const std::string_view column : kPeopleColumns) columns += ", " + quotedName(column);
  Statement query = prepare(
      db_,
      "SELECT " + columns + " FROM main." + quotedName(kPeopleTableName) +
          (CardIdentities(db_).exists() ? " WHERE rowid NOT IN (SELECT record FROM main.KivoranCards)" : ""));
  inBatch([&] {
    ResetOnExit reset(query.get());
    SyncRow row;
    while (stepRow(query.get())) {
      row.record = RecordId{sqlite3_column_int64(query.get(), 0)};
      row.uid = "new:" + std::to_string(row.record->value);
      for (std::size_t f = 0; f < row.fields.size(); ++f)
        row.fields[f] = columnText(query.get(), 1 + static_cast<int>(f));
      visit(row);
    }
  });
}

void SyncScratch::addPlanned(std::string_view change) {
  sqlite3_stmt* insert = statement(addPlanned_, "INSERT INTO temp.kivoran_sync_plan (change) VALUES (?1)");
  ResetOnExit reset(insert);
  check(sqlite3_bind_blob64(insert, 1, change.data(), change.size(), SQLITE_TRANSIENT), db_);
  stepRow(insert);
}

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
      ResetOnExit reset(query.get());
      std::size_t bytes = 0;
      while (bytes < batchBytes && stepRow(query.get())) {
        after = sqlite3_column_int64(query.get(), 0);
        const auto* data = static_cast<const char*>(sqlite3_column_blob(query.get(), 1));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(query.get(), 1));
        batch.emplace_back(data ? data : "", size);
        bytes += size;
      }
    }
    if (batch.empty()) return;
    work(batch);
  }
}

}  // namespace kivoran::records
