// SPDX-License-Identifier: MIT
#include "store/sync_state.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "base/visible_text.h"
#include "store/packed_texts.h"

namespace kivoran::records {

using namespace sqlite;

namespace {

// Reads and writes the table that holds, per folder and UID, what the last sync left, and makes
// the digests by which later contents are told apart. keep refuses a file name that is not plain,
// then has prepareForWriting bring the table to its current columns and index before it inserts.
// cardOf and forEachCardOf select the same six columns from either form of the table and pass each
// row through rowOf, which drops names that are not plain. The functions that read or delete take
// a missing table as an empty one.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;

// Takes the hash so far, so texts can be fed in pieces: "ab" then "c" gives the same as "abc". The
// cast keeps a byte such as 0xE9 from being sign-extended where char is signed, which would flip
// the upper bits too. The product wraps at 64 bits, as the hash needs.
std::uint64_t fnv(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string hexOf(std::uint64_t hash) {
  // Sixteen hex digits and the closing NUL. The padding with zeros gives every digest the same
  // length.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

constexpr std::size_t kLongestFileName = 255;
constexpr std::string_view kCardExtension = ".vcf";

// The row a statement stands on, its columns as selectColumns orders them;
// nothing when its file name is not plain.
std::optional<SyncedCard> rowOf(sqlite3_stmt* statement) {
  SyncedCard card{columnText(statement, 0), columnText(statement, 1), columnText(statement, 2),
                  columnText(statement, 3), columnText(statement, 4), std::nullopt};
  if (!isPlainCardFileName(card.file)) return std::nullopt;
  if (sqlite3_column_type(statement, 5) != SQLITE_NULL) {
    const std::optional<std::vector<std::string>> fields = unpackTexts(columnText(statement, 5));
    // The loop below indexes exactly six texts. Fields that do not unpack, or unpack to another
    // number, leave the card without fields but still usable.
    if (fields && fields->size() == 6) {
      card.fields.emplace();
      for (std::size_t f = 0; f < 6; ++f) (*card.fields)[f] = (*fields)[f];
    }
  }
  // Without its fields a row cannot be the base of a merge; its digests
  // still tell what changed.
  return card;
}

}  // namespace

std::string contentDigest(std::string_view bytes) { return hexOf(fnv(kFnvOffset, bytes)); }

std::string recordSyncDigest(const ContactFieldNames& names, const ContactValues& fields,
                             const CardIdentity* identity) {
  // The digest of the texts packed (packed_texts.h), made as they come,
  // without the packed text.
  std::uint64_t hash = kFnvOffset;
  // The length before each text keeps the borders apart: "ab", "c" is hashed as "2:ab1:c" but "a",
  // "bc" as "1:a2:bc". Changing this form or the order of the feeds would make unchanged records
  // differ from the digests already stored.
  const auto feed = [&](std::string_view text) {
    hash = fnv(hash, std::to_string(text.size()));
    hash = fnv(hash, ":");
    hash = fnv(hash, text);
  };
  for (const std::string& name : names) feed(name);
  for (const std::string& field : fields) feed(field);
  // A null identity adds nothing, so it differs from one with an empty card, which still adds
  // "0:".
  if (identity != nullptr) {
    feed(identity->card);
    for (const std::string& shaped : identity->shaped) feed(shaped);
    for (const int origin : identity->origins) feed(std::to_string(origin));
  }
  return hexOf(hash);
}

bool isPlainCardFileName(std::string_view name) {
  return name.size() > kCardExtension.size() && name.size() <= kLongestFileName && name[0] != '.' &&
         name.ends_with(kCardExtension) &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool SyncState::hasCurrentColumns() const {
  if (current_) return true;
  if (!exists()) return false;
  Statement query = prepare(
      db_,
      "SELECT count(*) FROM pragma_table_info('KivoranSyncState') WHERE name IN ('file_bytes', 'fields')");
  // Both columns must be there. Only a yes is remembered; a no is asked again at the next call.
  current_ = singleInteger(query.get()) == 2;
  return current_;
}

void SyncState::prepareForWriting() {
  if (hasCurrentColumns()) {
    // A table can have both columns and still lack the index.
    indexByFile();
    return;
  }
  // The two columns belong together: a table with only one would still not count as current, and
  // adding that column again would fail as a duplicate.
  underSavepoint(db_, [&] {
    if (!exists()) {
      execute(db_,
              "CREATE TABLE IF NOT EXISTS KivoranSyncState (folder TEXT NOT NULL, uid TEXT NOT NULL, file "
              "TEXT NOT NULL, record_digest TEXT NOT NULL, file_digest TEXT NOT NULL, file_bytes TEXT, "
              "fields TEXT, PRIMARY KEY (folder, uid))");
      // Leaves only the lambda; the index is still made below.
      return;
    }
    execute(db_, "ALTER TABLE KivoranSyncState ADD COLUMN file_bytes TEXT");
    execute(db_, "ALTER TABLE KivoranSyncState ADD COLUMN fields TEXT");
  });
  indexByFile();
  // The statements were prepared for the columns the table had.
  forgetWhatWasLearnt();
  current_ = false;
}

bool SyncState::hasIndexByFile() const {
  if (indexed_) return true;
  Statement query = prepare(
      db_, "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = 'KivoranSyncStateByFile'");
  indexed_ = singleInteger(query.get()) > 0;
  return indexed_;
}

void SyncState::indexByFile() {
  if (hasIndexByFile()) return;
  // Covering what a sync asks of a file it finds as it was, so that the
  // question reads the index alone.
  execute(
      db_,
      "CREATE INDEX IF NOT EXISTS KivoranSyncStateByFile ON KivoranSyncState (folder, file, uid, file_bytes, "
      "file_digest)");
  indexed_ = true;
}

std::string SyncState::selectColumns() const {
  // Both forms give the same six positions, which rowOf relies on. A NULL in file_bytes is read as
  // empty text, which makes the card legacy.
  return hasCurrentColumns() ? "uid, file, record_digest, file_digest, coalesce(file_bytes, ''), fields"
                             : "uid, file, record_digest, file_digest, '', NULL";
}

void SyncState::forEachCardOf(std::string_view folder,
                              const std::function<void(const SyncedCard&)>& visit) const {
  if (!exists()) return;
  Statement query = prepare(db_, "SELECT " + selectColumns() + " FROM KivoranSyncState WHERE folder = ?1");
  bindText(query.get(), 1, folder);
  ResetOnExit reset(query.get());
  while (stepRow(query.get())) {
    if (const std::optional<SyncedCard> card = rowOf(query.get())) visit(*card);
  }
}

std::vector<SyncedCard> SyncState::cardsOf(std::string_view folder) const {
  std::vector<SyncedCard> cards;
  forEachCardOf(folder, [&](const SyncedCard& card) { cards.push_back(card); });
  return cards;
}

std::optional<SyncedCard> SyncState::cardOf(std::string_view folder, std::string_view uid) const {
  if (!exists()) return std::nullopt;
  // The test spares building the SQL text for each card.
  if (!cardOf_)
    statement(cardOf_, "SELECT " + selectColumns() + " FROM KivoranSyncState WHERE folder = ?1 AND uid = ?2");
  sqlite3_stmt* query = cardOf_.get();
  bindText(query, 1, folder);
  bindText(query, 2, uid);
  ResetOnExit reset(query);
  if (!stepRow(query)) return std::nullopt;
  // The card is built from the columns before reset goes out of scope and ends the row.
  return rowOf(query);
}

void SyncState::keep(std::string_view folder, const SyncedCard& card) {
  // Checked first, so a refused name does not even make the table.
  if (!isPlainCardFileName(card.file)) failDatabase("not a card file name: " + visibleText(card.file));
  prepareForWriting();
  sqlite3_stmt* insert =
      statement(keep_,
                "INSERT OR REPLACE INTO KivoranSyncState (folder, uid, file, record_digest, file_digest, "
                "file_bytes, fields) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  ResetOnExit reset(insert);
  // A reset statement keeps its bindings. Without this, a card with no bytes or fields would be
  // stored with those of the card kept before it, as 6 and 7 are bound only when present.
  check(sqlite3_clear_bindings(insert), db_);
  bindText(insert, 1, folder);
  bindText(insert, 2, card.uid);
  bindText(insert, 3, card.file);
  bindText(insert, 4, card.recordDigest);
  bindText(insert, 5, card.fileDigest);
  if (!card.fileBytes.empty()) bindText(insert, 6, card.fileBytes);
  if (card.fields) bindText(insert, 7, packTexts(*card.fields));
  stepRow(insert);
}

void SyncState::forget(std::string_view folder, std::string_view uid) {
  if (!exists()) return;
  sqlite3_stmt* remove = statement(forget_, "DELETE FROM KivoranSyncState WHERE folder = ?1 AND uid = ?2");
  bindText(remove, 1, folder);
  bindText(remove, 2, uid);
  ResetOnExit reset(remove);
  stepRow(remove);
}

std::vector<std::string> SyncState::problems() const {
  std::vector<std::string> found;
  if (!exists()) return found;
  // Reads the columns directly, over all folders, since rowOf would drop the very rows looked for.
  Statement query = prepare(db_, "SELECT folder, uid, file FROM KivoranSyncState");
  ResetOnExit reset(query.get());
  while (stepRow(query.get())) {
    const std::string file = columnText(query.get(), 2);
    if (isPlainCardFileName(file)) continue;
    found.push_back("the sync state of " + visibleText(columnText(query.get(), 0)) +
                    " names a file that is no card "
                    "file of that folder: " +
                    visibleText(file) + " (UID " + visibleText(columnText(query.get(), 1)) + ")");
  }
  return found;
}

std::size_t SyncState::removeUnsafeRows() {
  if (!exists()) return 0;
  // The keys are gathered first and the query is closed with its block, so no row is deleted while
  // the table is still being read.
  std::vector<std::pair<std::string, std::string>> unsafe;
  {
    Statement query = prepare(db_, "SELECT folder, uid, file FROM KivoranSyncState");
    ResetOnExit reset(query.get());
    while (stepRow(query.get())) {
      if (!isPlainCardFileName(columnText(query.get(), 2)))
        unsafe.emplace_back(columnText(query.get(), 0), columnText(query.get(), 1));
    }
  }
  for (const auto& [folder, uid] : unsafe) forget(folder, uid);
  return unsafe.size();
}

}  // namespace kivoran::records
