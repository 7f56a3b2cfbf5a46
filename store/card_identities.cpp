// SPDX-License-Identifier: MIT
#include "store/card_identities.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "base/failure.h"
#include "store/sqlite_statement.h"

namespace kivoran::records {

using namespace sqlite;

namespace {

// Keeps one KivoranCards row per record, read and written by rowid, and found by UID or source
// digest as well. Look-ups and deletes take a missing table as holding nothing, while the methods
// that add rows call create() first. keep() and keepNew() fill their inserts through
// bindIdentity() and then tell kept_; a UID that is already taken makes the first throw and the
// second return false. The column order is shared: readIdentity() counts from uid, while the
// inserts number their parameters from record, one further on.
constexpr const char* kCreate =
    "CREATE TABLE KivoranCards (record INTEGER PRIMARY KEY, uid TEXT NOT NULL UNIQUE, card TEXT, "
    "shaped1 TEXT, shaped2 TEXT, shaped3 TEXT, shaped4 TEXT, shaped5 TEXT, shaped6 TEXT, origins TEXT, "
    "source_digest TEXT); "
    "CREATE INDEX KivoranCardsBySource ON KivoranCards (source_digest) WHERE source_digest IS NOT NULL";

// Joins the six indexes with commas, -1 included, as originsOf() reads them back:
// "0,2,-1,-1,3,-1".
std::string originsText(const std::array<int, 6>& origins) {
  std::string text;
  for (const int origin : origins) text += (text.empty() ? "" : ",") + std::to_string(origin);
  return text;
}

// A part that is absent or no number leaves its field at -1, and parts past the sixth are ignored.
// "3,,5" gives 3, -1, 5, -1, -1, -1.
std::array<int, 6> originsOf(const std::string& text) {
  std::array<int, 6> origins{-1, -1, -1, -1, -1, -1};
  std::size_t pos = 0;
  for (int& origin : origins) {
    if (pos >= text.size()) break;
    // The last part has no comma after it: find() then gives npos, which is cut to the end of the
    // text.
    const std::size_t end = std::min(text.find(',', pos), text.size());
    try {
      origin = std::stoi(text.substr(pos, end - pos));
    } catch (const std::exception&) {
      origin = -1;
    }
    pos = end + 1;
  }
  return origins;
}

}  // namespace

void readIdentity(sqlite3_stmt* statement, int first, CardIdentity& identity) {
  const auto text = [&](int column, std::string& into) {
    // The text is asked for before its length, so that the length counts the bytes of that same
    // UTF-8 form. A NULL column gives a null pointer and length 0, and so an empty string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, first + column));
    into.assign(bytes ? bytes : "",
                static_cast<std::size_t>(sqlite3_column_bytes(statement, first + column)));
  };
  text(0, identity.uid);
  text(1, identity.card);
  for (int n = 0; n < 6; ++n) text(2 + n, identity.shaped[static_cast<std::size_t>(n)]);
  std::string origins;
  text(8, origins);
  identity.origins = originsOf(origins);
  text(9, identity.sourceDigest);
}

std::string newCardUid() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // from what is filled until all 16 bytes are random.
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw systemFailure(errno, "cannot make a UID");
    filled += static_cast<std::size_t>(got);
  }
  // Only the high half of the byte is fixed: 0xAB becomes 0x4B. In byte 8 only the top two bits
  // are, so 0xFF becomes 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string uid = "urn:uuid:";
  char hex[3];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the usual groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) uid += '-';
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    uid += hex;
  }
  return uid;
}

void CardIdentities::create() {
  if (exists()) return;
  underSavepoint(db_, [&] {
    // Looked for again inside the savepoint, because kCreate has no IF NOT EXISTS and would fail
    // on a table made since the first look.
    if (!exists()) execute(db_, kCreate);
  });
  // Reached only when the savepoint succeeded: a failure throws past it, and the table is not
  // marked as made.
  markMade();
}

std::optional<CardIdentity> CardIdentities::of(std::int64_t record) const {
  if (!exists()) return std::nullopt;
  sqlite3_stmt* query = statement(
      of_,
      "SELECT uid, card, shaped1, shaped2, shaped3, shaped4, shaped5, shaped6, origins, source_digest FROM "
      "KivoranCards WHERE record = ?1");
  bindInteger(query, 1, record);
  // The reset runs on every way out, exceptions included. A statement left standing on a row would
  // hold its read transaction open and refuse new bindings at the next call.
  ResetOnExit reset(query);
  if (!stepRow(query)) return std::nullopt;
  CardIdentity identity;
  readIdentity(query, 0, identity);
  return identity;
}

// An empty digest finds nothing without a query, as bindIdentity() stores it as NULL. The index on
// source_digest is not unique: if several rows share a digest, the first one SQLite steps to is
// returned.
std::optional<std::int64_t> CardIdentities::recordOfSource(std::string_view digest) const {
  if (!exists() || digest.empty()) return std::nullopt;
  sqlite3_stmt* query =
      statement(recordOfSource_, "SELECT record FROM KivoranCards WHERE source_digest = ?1");
  bindText(query, 1, digest);
  ResetOnExit reset(query);
  if (!stepRow(query)) return std::nullopt;
  return sqlite3_column_int64(query, 0);
}

bool CardIdentities::empty() const {
  if (!exists()) return true;
  // The inner LIMIT stops at the first row, so the count is 0 or 1 and the cost does not grow with
  // the table.
  Statement any = prepare(db_, "SELECT count(*) FROM (SELECT 1 FROM KivoranCards LIMIT 1)");
  return singleInteger(any.get()) == 0;
}

std::optional<std::int64_t> CardIdentities::recordOf(std::string_view uid) const {
  if (!exists()) return std::nullopt;
  sqlite3_stmt* query = statement(recordOf_, "SELECT record FROM KivoranCards WHERE uid = ?1");
  bindText(query, 1, uid);
  ResetOnExit reset(query);
  if (!stepRow(query)) return std::nullopt;
  return sqlite3_column_int64(query, 0);
}

void CardIdentities::keep(std::int64_t record, const CardIdentity& identity) {
  create();
  // INSERT OR REPLACE would also drop the row of another record that has
  // the same UID: refused instead.
  if (const std::optional<std::int64_t> holder = recordOf(identity.uid); holder && *holder != record)
    failDatabase("UID " + identity.uid + " belongs to another record");
  // By now the UID is free or this record's own, so REPLACE can only drop this record's old row.
  // The new row is whole, not merged: what the identity leaves empty does not survive from the old
  // one.
  sqlite3_stmt* insert =
      statement(keep_,
                "INSERT OR REPLACE INTO KivoranCards (record, uid, card, shaped1, shaped2, "
                "shaped3, shaped4, shaped5, shaped6, origins, source_digest) VALUES (?1, ?2, ?3, "
                "?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  ResetOnExit reset(insert);
  bindIdentity(insert, record, identity);
  stepRow(insert);
  if (kept_) kept_(record);
}

void CardIdentities::bindIdentity(sqlite3_stmt* insert, std::int64_t record, const CardIdentity& identity) {
  // A reset keeps the values bound before. Without this, a record without a card would be stored
  // with the card of the record written before it.
  check(sqlite3_clear_bindings(insert), db_);
  bindInteger(insert, 1, record);
  bindText(insert, 2, identity.uid);
  // Left NULL when empty, which keeps the row out of the partial index on source_digest.
  if (!identity.sourceDigest.empty()) bindText(insert, 11, identity.sourceDigest);
  // Without a card, parameters 3 to 10 stay NULL, even if shaped or origins hold something;
  // readIdentity() then gives back empty strings and six -1s.
  if (!identity.card.empty()) {
    bindText(insert, 3, identity.card);
    for (int n = 0; n < 6; ++n) bindText(insert, 4 + n, identity.shaped[static_cast<std::size_t>(n)]);
    bindText(insert, 10, originsText(identity.origins));
  }
}

bool CardIdentities::keepNew(std::int64_t record, const CardIdentity& identity) {
  create();
  // No lookup first: the UNIQUE constraint on uid says when it is taken.
  sqlite3_stmt* insert =
      statement(keepNew_,
                "INSERT INTO KivoranCards (record, uid, card, shaped1, shaped2, shaped3, "
                "shaped4, shaped5, shaped6, origins, source_digest) VALUES (?1, ?2, ?3, ?4, ?5, "
                "?6, ?7, ?8, ?9, ?10, ?11)");
  ResetOnExit reset(insert);
  bindIdentity(insert, record, identity);
  // Stepped directly rather than through stepRow(), so that a taken UID can be told from other
  // failures and answered with false.
  const int code = sqlite3_step(insert);
  // Only a clash on uid counts here. A record that already has a row breaks the primary key
  // instead, which has another extended code and goes on to check().
  if (code == SQLITE_CONSTRAINT && sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) return false;
  if (code != SQLITE_DONE) check(code, db_);
  if (kept_) kept_(record);
  return true;
}

void CardIdentities::forget(std::int64_t record) {
  if (!exists()) return;
  sqlite3_stmt* remove = statement(forget_, "DELETE FROM KivoranCards WHERE record = ?1");
  bindInteger(remove, 1, record);
  ResetOnExit reset(remove);
  stepRow(remove);
}

// Rows written here hold only record and uid, and kept_ is not called for them.
std::size_t CardIdentities::giveUidsToAll() {
  create();
  // The rowids are gathered first and the query closed at the end of the block, so that no row is
  // inserted into KivoranCards while a query is still reading it.
  std::vector<std::int64_t> without;
  {
    Statement query =
        prepare(db_, "SELECT rowid FROM People WHERE rowid NOT IN (SELECT record FROM KivoranCards)");
    ResetOnExit reset(query.get());
    while (stepRow(query.get())) without.push_back(sqlite3_column_int64(query.get(), 0));
  }
  // Uses the slot of keep(), so the SQL here and there must stay the same, parameter numbers
  // included.
  sqlite3_stmt* insert =
      statement(keep_,
                "INSERT OR REPLACE INTO KivoranCards (record, uid, card, shaped1, shaped2, "
                "shaped3, shaped4, shaped5, shaped6, origins, source_digest) VALUES (?1, ?2, ?3, "
                "?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  for (const std::int64_t record : without) {
    // Inside the loop, so that the statement is reset after each record and can be bound again for
    // the next.
    ResetOnExit reset(insert);
    check(sqlite3_clear_bindings(insert), db_);
    bindInteger(insert, 1, record);
    bindText(insert, 2, newCardUid());
    stepRow(insert);
  }
  return without.size();
}

std::vector<std::string> CardIdentities::problems() const {
  if (!exists()) return {};
  return problems(tallyCompanions(db_, true, false));
}

std::vector<std::string> CardIdentities::problems(const CompanionTally& tally) const {
  std::vector<std::string> found;
  if (!exists()) return found;
  // The table's UNIQUE index keeps a UID to one row, and the integrity check
  // finds an index that does not: the rows are grouped only when a table of
  // this name came without one.
  Statement unique =
      prepare(db_,
              "SELECT count(*) FROM pragma_index_list('KivoranCards') AS list WHERE list.\"unique\" "
              "AND list.partial = 0 AND (SELECT group_concat(name) FROM pragma_index_info(list.name)) "
              "= 'uid'");
  // Only a full unique index on uid alone counts. One on uid and another column would allow a UID
  // twice, and a partial one would not cover every row.
  if (singleInteger(unique.get()) == 0) {
    Statement twice = prepare(db_, "SELECT uid, count(*) FROM KivoranCards GROUP BY uid HAVING count(*) > 1");
    ResetOnExit reset(twice.get());
    while (stepRow(twice.get()))
      found.push_back("UID " + columnText(twice.get(), 0) + " is held by " + columnText(twice.get(), 1) +
                      " records");
  }
  // The wording follows the count: 1 gives "1 UID belongs", 3 gives "3 UIDs belong".
  if (const std::int64_t count = tally.orphanUids; count > 0)
    found.push_back(std::to_string(count) + " UID" + (count == 1 ? " belongs" : "s belong") +
                    " to no record (deleted by another program)");
  if (const std::int64_t count = tally.emptyUids; count > 0)
    found.push_back(std::to_string(count) + " empty UID" + (count == 1 ? "" : "s"));
  return found;
}

std::int64_t CardIdentities::removeOrphans() {
  if (!exists()) return 0;
  execute(db_, "DELETE FROM KivoranCards WHERE record NOT IN (SELECT rowid FROM People)");
  // Counts the rows of the latest completed write on the connection, so nothing may write between
  // the delete and this call.
  return sqlite3_changes(db_);
}

}  // namespace kivoran::records
