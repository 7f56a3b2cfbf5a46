// SPDX-License-Identifier: MIT
#include "store/import_scratch.h"

#include <cstring>

#include "store/packed_texts.h"

namespace kivoran::records {

using namespace sqlite;

namespace {

// Notes keys and added records in two temporary tables, then hands back the added records whose
// digests recur. add() asks a DigestFilter about each digest, notes one that may have come before
// and queues the record, which flush() writes out. forEachSharingADigest() writes what is still
// queued and reads back the rows of noted digests. The tables are made by the first call of
// statement(); the final query bypasses it, relying on anyNoted_ being set only after a note() has
// made them.
constexpr const char* kDropTables =
    "DROP TABLE IF EXISTS temp.kivoran_import_noted; DROP TABLE IF EXISTS temp.kivoran_import_added";

// A DigestFilter's megabyte.
constexpr std::size_t kFilterWords = (std::size_t{1} << 20) / sizeof(std::uint64_t);

// The inserts leave n out, so SQLite numbers the rows as they come; the final query sorts by it to
// give the order added. record and fields may each be NULL.
constexpr const char* kTables =
    "CREATE TABLE temp.kivoran_import_noted (kind INTEGER NOT NULL, key TEXT NOT NULL, "
    "PRIMARY KEY (kind, key)) WITHOUT ROWID; "
    "CREATE TABLE temp.kivoran_import_added (n INTEGER PRIMARY KEY, digest INTEGER NOT NULL, record INTEGER, "
    "fields BLOB, by_content INTEGER NOT NULL)";

// Eight bytes at a time, each word mixed in by a multiply.
std::uint64_t feed(std::uint64_t hash, std::string_view bytes) {
  const auto mixIn = [&](std::uint64_t word) {
    hash = (hash ^ word) * 0x9e3779b97f4a7c15ULL;
    // A multiply carries bits only upwards; the shift brings high ones back down, so that they
    // affect the low bits too.
    hash ^= hash >> 29;
  };
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    mixIn(word);
  }
  std::uint64_t tail = bytes.size() - at;  // the length too, so that fields stay apart
  // The low byte holds the count of bytes left, 0 to 7, and the bytes follow above it: "abc" gives
  // 0x63626103. An empty field still mixes in a word, so "ab" and "" differ from "a" and "b".
  for (std::size_t i = at; i < bytes.size(); ++i)
    tail |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * (i - at + 1));
  mixIn(tail);
  return hash;
}

// At four parameters a row a full batch binds 1024, which must stay within SQLite's limit on
// parameters in one statement.
constexpr std::size_t kBatch = 256;

}  // namespace

std::int64_t fieldsDigest(const std::array<std::string_view, PeopleRecord::kFieldCount>& fields) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::string_view field : fields) hash = feed(hash, field);
  // A last mixing over the whole hash, as DigestFilter takes its two bits from separate halves of
  // the digest.
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdULL;
  hash ^= hash >> 33;
  return static_cast<std::int64_t>(hash);
}

DigestFilter::DigestFilter() : bits_(kFilterWords, 0) {}

namespace {

// The two bits of a digest: from its low half and its high half.
std::array<std::uint64_t, 2> bitsOf(std::int64_t digest) {
  // Unsigned, so that a negative digest gives no negative remainder. The filter has 8388608 bits;
  // digest 5 takes bits 5 and 0, and 4294967301 takes bits 5 and 1.
  const auto value = static_cast<std::uint64_t>(digest);
  return {value % (kFilterWords * 64), (value >> 32) % (kFilterWords * 64)};
}

}  // namespace

bool DigestFilter::give(std::int64_t digest) {
  // Asked before the bits are set, or the answer would be true for every digest.
  const bool before = mayHold(digest);
  for (const std::uint64_t bit : bitsOf(digest)) bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  return before;
}

bool DigestFilter::mayHold(std::int64_t digest) const {
  for (const std::uint64_t bit : bitsOf(digest)) {
    // One clear bit proves the digest was never given. Two set bits prove nothing, as other
    // digests may have set them.
    if ((bits_[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) return false;
  }
  return true;
}

namespace {

// An empty name: a database of its own on disk, deleted when closed.
Connection scratchConnection() {
  sqlite3* db = nullptr;
  const int code = sqlite3_open_v2("", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite can hand back a connection even when opening fails. It is owned before the check, so
  // that it is closed if the check throws.
  Connection own(db);
  check(code, db);
  return own;
}

}  // namespace

ImportScratch::ImportScratch(sqlite3* db) : PreparedStatements(db) {}

ImportScratch::ImportScratch() : ImportScratch(scratchConnection()) {}

// The base is initialised before own_, so the pointer is read before the connection is moved from.
ImportScratch::ImportScratch(Connection own) : PreparedStatements(own.get()), own_(std::move(own)) {}

ImportScratch::~ImportScratch() {
  // The statements go before the tables, since SQLite refuses to drop a table that a running
  // statement uses.
  forgetStatements();
  // Run directly with its result ignored, so that a failed drop throws nothing from the
  // destructor.
  if (made_) sqlite3_exec(db_, kDropTables, nullptr, nullptr, nullptr);
}

sqlite3_stmt* ImportScratch::statement(Statement& slot, std::string_view sql) {
  if (!made_) {
    // Tables left on the same connection by an earlier import would make the CREATE statements
    // fail.
    execute(db_, kDropTables);
    execute(db_, kTables);
    made_ = true;
  }
  return PreparedStatements::statement(slot, sql);
}

bool ImportScratch::note(Key kind, std::string_view key) {
  sqlite3_stmt* insert =
      statement(note_, "INSERT OR IGNORE INTO temp.kivoran_import_noted (kind, key) VALUES (?1, ?2)");
  ResetOnExit reset(insert);
  bindInteger(insert, 1, static_cast<int>(kind));
  bindText(insert, 2, key);
  stepRow(insert);
  // An ignored insert changes no rows, so 0 means the key was there already.
  return sqlite3_changes(db_) > 0;
}

void ImportScratch::add(const AddedRecord& added) {
  if (!seen_) seen_.emplace();
  // The first record of a digest passes unnoted and the second notes it, which is enough, as the
  // final query selects by digest. After digests 7, 9 and 7, only 7 is noted, and both of its
  // records come back.
  if (seen_->give(added.digest)) {
    note(Key::kDigest, std::to_string(added.digest));
    anyNoted_ = true;
  }
  pending_.push_back(added);
  if (pending_.size() == kBatch) flush();
}

// A full queue goes out as one insert of 256 rows; a shorter one, left at the end, goes out row by
// row through add_.
void ImportScratch::flush() {
  const std::string insert =
      "INSERT INTO temp.kivoran_import_added (digest, record, fields, by_content) VALUES ";
  std::string values = "(?, ?, ?, ?)";
  const bool batch = pending_.size() == kBatch;
  // The long text is built only while addBatch_ is still empty.
  if (batch && !addBatch_) {
    for (std::size_t i = 1; i < kBatch; ++i) values += ", (?, ?, ?, ?)";
  }
  sqlite3_stmt* rows = statement(batch ? addBatch_ : add_, insert + values);
  std::size_t bound = 0;
  const auto run = [&] {
    ResetOnExit reset(rows);
    stepRow(rows);
    // An absent record or fields is simply not bound, so a value left from the run before would be
    // stored in its place.
    check(sqlite3_clear_bindings(rows), db_);
    bound = 0;
  };
  for (const AddedRecord& added : pending_) {
    // Parameters count from 1: the second record of a batch takes 5 to 8.
    const int first = static_cast<int>(bound * 4);
    bindInteger(rows, first + 1, added.digest);
    if (added.record) bindInteger(rows, first + 2, *added.record);
    if (added.fields) bindText(rows, first + 3, packTexts(*added.fields));
    bindInteger(rows, first + 4, added.byContent ? 1 : 0);
    if (++bound == (batch ? kBatch : 1)) run();
  }
  pending_.clear();
}

void ImportScratch::forEachSharingADigest(const std::function<void(const AddedRecord&)>& visit) {
  if (!anyNoted_) return;  // no digest came twice
  // The query sees only the table, so records still queued would be missed.
  if (!pending_.empty()) flush();
  // One pass over the records added keeps those of the digests noted, the
  // only ones sorted.
  Statement query = prepare(db_,
                            "SELECT digest, record, fields, by_content FROM temp.kivoran_import_added "
                            "WHERE digest IN (SELECT CAST(key AS INTEGER) FROM temp.kivoran_import_noted "
                            "WHERE kind = " +
                                std::to_string(static_cast<int>(Key::kDigest)) + ") ORDER BY digest, n");
  ResetOnExit reset(query.get());
  AddedRecord added;
  while (stepRow(query.get())) {
    added.digest = sqlite3_column_int64(query.get(), 0);
    // One AddedRecord serves every row, so the optional parts of the row before are cleared. A
    // visitor that needs a record after its call must copy it.
    added.record.reset();
    added.fields.reset();
    if (sqlite3_column_type(query.get(), 1) != SQLITE_NULL)
      added.record = sqlite3_column_int64(query.get(), 1);
    if (sqlite3_column_type(query.get(), 2) != SQLITE_NULL) {
      const std::optional<std::vector<std::string>> texts = unpackTexts(columnText(query.get(), 2));
      // emplace() makes the six empty strings to fill and gives the count the unpacked texts must
      // match.
      if (!texts || texts->size() != added.fields.emplace().size()) failDatabase("a broken working table");
      for (std::size_t f = 0; f < texts->size(); ++f) (*added.fields)[f] = (*texts)[f];
    }
    added.byContent = sqlite3_column_int64(query.get(), 3) != 0;
    visit(added);
  }
}

}  // namespace kivoran::records
