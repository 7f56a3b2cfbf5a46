// SPDX-License-Identifier: MIT
#pragma once
// Who each record is to other programs: a UID per record and, for a record
// that came as a vCard, the card as it came and the six values the import
// made of it, so that an export can give the card back whole. Kept in table
// KivoranCards of the data file, beside People, which stays exactly as it
// is; made the first time it is needed, in a transaction of its own, so that
// data files made before it open as they are.
//
// A row belongs to the People row of the same rowid. Only this program's
// own writes keep the table right: a Delete removes the row in the same
// transaction, and an insert removes a row left at the rowid SQLite gives
// it (which it may reuse after a delete by another program), so a new
// record never inherits a deleted one's UID.
//
// Failures throw Failure with number error::kDatabase.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/contact_values.h"
#include "store/search_index.h"
#include "store/side_table.h"
#include "store/sqlite_statement.h"

namespace kivoran::records {

inline constexpr std::string_view kCardTableName = "KivoranCards";

// What a record is known as outside.
struct CardIdentity {
  std::string uid;
  // The card as it came, unfolded lines joined by CR LF; empty when the
  // record never came from a card.
  std::string card;
  // The six values the import made of the card: a field that still holds
  // its value gives the card's own property back unchanged.
  ContactValues shaped;
  // For each field, the index among the card's properties of the one it
  // took its value from; -1 for none.
  std::array<int, 6> origins{-1, -1, -1, -1, -1, -1};
  // For a card that came without a UID, a digest of it as it came: the same
  // card imported again is known by it.
  std::string sourceDigest;

  bool operator==(const CardIdentity&) const = default;
};

// A fresh UID: "urn:uuid:" and a random (version 4) UUID.
std::string newCardUid();

// The columns of KivoranCards that make an identity, in the order
// readIdentity takes them: a query selects them as "c.uid, c.card, ..." with
// this list after each "c.".
inline constexpr std::string_view kIdentityColumns =
    "uid, card, shaped1, shaped2, shaped3, shaped4, shaped5, shaped6, origins, source_digest";
inline constexpr int kIdentityColumnCount = 10;
// The identity in the row a statement stands on, from its column first on
// (as kIdentityColumns orders them), into identity, whose strings keep their
// memory from one row to the next.
void readIdentity(sqlite3_stmt* statement, int first, CardIdentity& identity);

class CardIdentities : public SideTable {
 public:
  // Works on the connection of a PeopleTable, which outlives it.
  explicit CardIdentities(sqlite3* db) : SideTable(db, kCardTableName) {}

  // Makes the table, in a transaction of its own unless one is open.
  void create();

  std::optional<CardIdentity> of(std::int64_t record) const;
  std::optional<std::int64_t> recordOf(std::string_view uid) const;
  // Whether no record has a UID yet.
  bool empty() const;
  // The record that came from a card without a UID of this digest.
  std::optional<std::int64_t> recordOfSource(std::string_view digest) const;
  // Keeps the identity of a record, replacing the one it had. A UID that
  // another record has fails.
  void keep(std::int64_t record, const CardIdentity& identity);
  // Forgets the identity of a record; nothing when it had none.
  void forget(std::int64_t record);
  // Gives a fresh UID to every record of People that has none: what a
  // record made on the form gets the first time it leaves the card file.
  // Returns how many got one.
  std::size_t giveUidsToAll();

  // What check finds: UIDs held by two rows, rows of records that no longer
  // exist, rows without a UID. One problem a line; empty when sound.
  std::vector<std::string> problems() const;
  // The same from the counts of a pass that looked at the UID table
  // (tallyCompanions), which may have looked at the search index too.
  std::vector<std::string> problems(const CompanionTally& tally) const;
  // Removes the rows of records that no longer exist; returns how many.
  std::int64_t removeOrphans();

  // Called with the record once its identity is kept (by keep or keepNew),
  // in the same transaction: the search index takes in its card.
  void onKept(std::function<void(std::int64_t record)> kept) { kept_ = std::move(kept); }

  // Keeps the identity of a record just added, in one statement: false,
  // keeping nothing, when another record has its UID already.
  bool keepNew(std::int64_t record, const CardIdentity& identity);

 private:
  void bindIdentity(sqlite3_stmt* insert, std::int64_t record, const CardIdentity& identity);

  std::function<void(std::int64_t)> kept_;
  mutable sqlite::Statement of_, recordOf_, recordOfSource_, keep_, keepNew_, forget_;
};

}  // namespace kivoran::records
