// SPDX-License-Identifier: MIT
#include "records/sync_state.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace kivoran::records {

using namespace sqlite;

// Stores per folder and UID what the last sync saw, and makes the digests by which contents are
// compared. Reading and forgetting do nothing while the table is not there; keep creates it first.
// Digests are stored as text, so a change to contentDigest would make every stored one differ.
std::string contentDigest(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    // The cast keeps bytes from 0x80 up from being sign-extended, which would alter the upper bits
    // of the hash where char is signed.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  // Sixteen digits, zero-padded, and the terminator.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

bool SyncState::exists() const {
  if (exists_) return true;
  Statement query =
      prepare(db_, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'KivoranSyncState'");
  // Only presence is remembered; absence is asked again on each call.
  exists_ = singleInteger(query.get()) > 0;
  return exists_;
}

void SyncState::create() {
  if (exists()) return;
  execute(db_,
          "CREATE TABLE IF NOT EXISTS KivoranSyncState (folder TEXT NOT NULL, uid TEXT NOT NULL, file TEXT "
          "NOT NULL, "
          "record_digest TEXT NOT NULL, file_digest TEXT NOT NULL, PRIMARY KEY (folder, uid))");
}

// The rows come in no promised order, as the query asks for none.
std::vector<SyncedCard> SyncState::cardsOf(std::string_view folder) const {
  std::vector<SyncedCard> cards;
  if (!exists()) return cards;
  Statement query =
      prepare(db_, "SELECT uid, file, record_digest, file_digest FROM KivoranSyncState WHERE folder = ?1");
  bindText(query.get(), 1, folder);
  ResetOnExit reset(query.get());
  while (stepRow(query.get())) {
    cards.push_back({columnText(query.get(), 0), columnText(query.get(), 1), columnText(query.get(), 2),
                     columnText(query.get(), 3)});
  }
  return cards;
}

void SyncState::keep(std::string_view folder, const SyncedCard& card) {
  create();
  // The key is folder and uid together, so keeping a UID again replaces its row in that folder and
  // leaves other folders alone.
  Statement insert =
      prepare(db_,
              "INSERT OR REPLACE INTO KivoranSyncState (folder, uid, file, record_digest, file_digest) "
              "VALUES (?1, ?2, ?3, ?4, ?5)");
  bindText(insert.get(), 1, folder);
  bindText(insert.get(), 2, card.uid);
  bindText(insert.get(), 3, card.file);
  bindText(insert.get(), 4, card.recordDigest);
  bindText(insert.get(), 5, card.fileDigest);
  ResetOnExit reset(insert.get());
  stepRow(insert.get());
}

// Forgetting a UID that was not kept deletes nothing and is no error.
void SyncState::forget(std::string_view folder, std::string_view uid) {
  if (!exists()) return;
  Statement remove = prepare(db_, "DELETE FROM KivoranSyncState WHERE folder = ?1 AND uid = ?2");
  bindText(remove.get(), 1, folder);
  bindText(remove.get(), 2, uid);
  ResetOnExit reset(remove.get());
  stepRow(remove.get());
}

}  // namespace kivoran::records
