// SPDX-License-Identifier: MIT
#pragma once
// What a folder of cards (a vdir) held at the last export or sync to it,
// card by card: for each UID the file that holds it, what the record was
// then, what the file's card said and its bytes, and the record's six
// fields then (what both sides are compared with, and the base a merge of
// two edits starts from). Kept in table KivoranSyncState of the data file,
// beside People, per folder (its absolute path), made the first time it is
// needed.
//
// The table is data from a file, never trusted as a path: a row whose file
// is not a plain card file name of the folder (isPlainCardFileName) is never
// handed out; check names such rows and check --repair removes them.
//
// Rows written before the state kept the bytes and the fields are legacy:
// their record digest is the contentDigest of the card the record gave,
// their file digest that of the file's bytes.
//
// Failures throw Failure with number error::kDatabase.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/card_identities.h"
#include "store/contact_values.h"
#include "store/side_table.h"
#include "store/sqlite_statement.h"

namespace kivoran::records {

struct SyncedCard {
  std::string uid;
  std::string file;                     // its name in the folder
  std::string recordDigest;             // recordSyncDigest of the record then
  std::string fileDigest;               // cardDigest of the file's card then
  std::string fileBytes;                // contentDigest of the file's bytes then; empty in a legacy row
  std::optional<ContactValues> fields;  // the record's fields then; none in a legacy row

  bool legacy() const { return fileBytes.empty(); }
  bool operator==(const SyncedCard&) const = default;
};

// A digest for telling contents apart: 64-bit FNV-1a, in hex. Pure.
std::string contentDigest(std::string_view bytes);

// What a record is to a sync, in a digest: the field names it goes out
// under, its six fields as stored and its kept card (identity may be null).
// Pure.
std::string recordSyncDigest(const ContactFieldNames& names, const ContactValues& fields,
                             const CardIdentity* identity);

// Whether a name names a card file inside its folder and nothing else: not
// empty, at most 255 bytes, ending in ".vcf", without "/" or NUL, not
// beginning with a dot (so neither "." nor ".." nor a hidden temporary).
// Pure.
bool isPlainCardFileName(std::string_view name);

inline constexpr std::string_view kSyncStateTableName = "KivoranSyncState";

class SyncState : public SideTable {
 public:
  explicit SyncState(sqlite3* db) : SideTable(db, kSyncStateTableName) {}

  // Makes the table, or gives a table of an earlier version its new
  // columns and its index by file; inside the transaction open, else in
  // one of its own.
  void prepareForWriting();

  // Every card of a folder at its last sync whose file name is plain.
  std::vector<SyncedCard> cardsOf(std::string_view folder) const;
  // The same, one row at a time, in no particular order.
  void forEachCardOf(std::string_view folder, const std::function<void(const SyncedCard&)>& visit) const;
  // The row of a UID, or nothing (also for a row whose file is not plain).
  std::optional<SyncedCard> cardOf(std::string_view folder, std::string_view uid) const;
  void keep(std::string_view folder, const SyncedCard& card);
  void forget(std::string_view folder, std::string_view uid);

  // What check finds: rows whose file is not a plain card file name, one a
  // line; empty when sound.
  std::vector<std::string> problems() const;
  // Removes those rows; returns how many.
  std::size_t removeUnsafeRows();

  // Whether the table has the columns of this version (file_bytes, fields).
  bool hasCurrentColumns() const;
  // Whether it has the index that finds a folder's row by its file.
  bool hasIndexByFile() const;

 private:
  std::string selectColumns() const;
  void indexByFile();

  mutable bool current_ = false;
  mutable bool indexed_ = false;
  // Prepared when first needed: a sync asks them once a card.
  mutable sqlite::Statement cardOf_, keep_, forget_;
};

}  // namespace kivoran::records
