// SPDX-License-Identifier: MIT
#pragma once
// The working tables of one import, in SQLite's temporary database (on
// disk, in the system's temporary folder, gone when the connection closes):
// what the import did so far that the data file cannot tell, so that its
// memory holds no list that grows with the file.
//
//  - The keys it noted: the records it found by their UID or gave one to,
//    and in a dry run the UIDs and the digests of cards it would have
//    written, so that a later card of one of them is known for a second.
//  - The records it added, each by a digest of its six fields, to find at
//    the end those that repeat one added before: while a new file is built
//    its table has no index to find them by at once, and a dry run adds
//    nothing to look in. They are only appended; a DigestFilter tells which
//    digests may have come before, and at the end only the records of those
//    are read and sorted.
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
#include "store/people_record.h"
#include "store/side_table.h"
#include "store/sqlite_statement.h"

namespace kivoran::records {

// A digest of six stored fields: records whose fields are the same have the
// same one.
std::int64_t fieldsDigest(const std::array<std::string_view, PeopleRecord::kFieldCount>& fields);

// Which digests may have been given it: two bits a digest in a megabyte,
// so a digest never given is taken for one now and then (one in twenty at a
// million), one given always. Its memory stays the same however many.
class DigestFilter {
 public:
  DigestFilter();
  // Gives the digest; whether it may have been given before.
  bool give(std::int64_t digest);
  bool mayHold(std::int64_t digest) const;

 private:
  std::vector<std::uint64_t> bits_;
};

// A record an import added, or in a dry run would have added.
struct AddedRecord {
  std::int64_t digest = 0;
  std::optional<std::int64_t> record;   // added: its rowid
  std::optional<ContactValues> fields;  // in a dry run: its fields, as stored
  bool byContent = false;               // a row to be known by its fields, not by a UID
};

class ImportScratch : private PreparedStatements {
 public:
  enum class Key { kRecord, kUid, kCardDigest, kDigest };

  // On the connection of a data file, which outlives it.
  explicit ImportScratch(sqlite3* db);
  // On a connection of its own, for a dry run where there is no data file.
  ImportScratch();
  ~ImportScratch();  // the tables go

  // Notes a key; false when it was noted before.
  bool note(Key kind, std::string_view key);
  bool note(std::int64_t record) { return note(Key::kRecord, std::to_string(record)); }

  void add(const AddedRecord& added);
  // Each record added whose digest another record added shares (and now
  // and then one whose digest only seemed to be), ordered by digest, then
  // in the order added: what may repeat one before it.
  void forEachSharingADigest(const std::function<void(const AddedRecord&)>& visit);

 private:
  explicit ImportScratch(sqlite::Connection own);
  // The tables are made before the first statement on them.
  sqlite3_stmt* statement(sqlite::Statement& slot, std::string_view sql);
  void flush();

  sqlite::Connection own_;  // when it has a connection of its own
  bool made_ = false;
  sqlite::Statement note_, add_, addBatch_;
  // Added and not yet written: one statement a batch costs far less than
  // one a record.
  std::vector<AddedRecord> pending_;
  // A digest that may have come before is noted, to be looked at.
  std::optional<DigestFilter> seen_;
  bool anyNoted_ = false;
};

}  // namespace kivoran::records
