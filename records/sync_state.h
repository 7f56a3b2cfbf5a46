// SPDX-License-Identifier: MIT
#pragma once
// What a folder of cards (a vdir) held at the last export or sync to it,
// card by card: for each UID the file that holds it and digests of the
// record's card and of the file as they were then. Kept in table
// KivoranSyncState of the data file, beside People, per folder (its
// absolute path), made the first time it is needed. A sync compares both
// sides with it; an export to a vdir uses it to know which files it wrote
// for records that are gone since.
//
// Failures throw Failure with number error::kDatabase.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/sqlite_statement.h"

namespace kivoran::records {

struct SyncedCard {
  std::string uid;
  std::string file;          // its name in the folder
  std::string recordDigest;  // of the card the record gave then
  std::string fileDigest;    // of the file's bytes then

  bool operator==(const SyncedCard&) const = default;
};

// A digest for telling contents apart: 64-bit FNV-1a, in hex. Pure.
std::string contentDigest(std::string_view bytes);

class SyncState {
 public:
  explicit SyncState(sqlite3* db) : db_(db) {}
  SyncState(const SyncState&) = delete;
  SyncState& operator=(const SyncState&) = delete;

  // Every card of a folder at its last sync, by UID.
  std::vector<SyncedCard> cardsOf(std::string_view folder) const;
  void keep(std::string_view folder, const SyncedCard& card);
  void forget(std::string_view folder, std::string_view uid);

 private:
  bool exists() const;
  void create();

  sqlite3* db_;
  mutable bool exists_ = false;
};

}  // namespace kivoran::records
