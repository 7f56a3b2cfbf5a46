// SPDX-License-Identifier: MIT
#pragma once
// How an import knows a person again, and what it does with each record of
// the file:
//  - a card, or a row of a column named UID, whose UID is a record's
//    updates that record, or leaves it when nothing differs (a card that
//    says what the record's own card says differs in nothing);
//  - a card without a UID is known by a digest of it as it came, a row
//    without one by its six values as the table stores them: byte for byte
//    those of a record there, or of a record added before it, it is
//    unchanged;
//  - a UID that a card or row before it in the file had is given a fresh
//    one, so that both people stay;
//  - anything else is added.
// A dry run counts the same without writing: what the data file cannot tell
// of the records it would have written, its working tables do.
#include <cstddef>
#include <memory>
#include <optional>

#include <string>
#include <vector>

#include "formats/contact_fields.h"
#include "formats/contact_reader.h"
#include "store/import_scratch.h"
#include "store/people_table.h"

namespace kivoran::commands {

// A record of a file to import, and, when it came as a card, where from.
using ImportedRecord = records::ReadRecord;

// A card or row whose UID a card or row before it in the file had: it got
// a fresh one, so that both people stay.
struct FreshUid {
  int line = 0;
  std::string uid;    // as the file gave it
  std::string fresh;  // empty in a dry run
};

struct MatchCounts {
  // Of the records read: new ones added, and those known again that changed
  // their record or found it as it was.
  std::size_t added = 0, updated = 0, unchanged = 0;
  // How those known again were known: by their UID, or by what they say
  // (a card without a UID by its digest, a row by its six values).
  std::size_t knownByUid = 0, knownByContent = 0;
  std::size_t freshUidCount = 0;
  std::vector<FreshUid> freshUids;  // the first of them
};

class ImportMatcher {
 public:
  enum class Mode {
    kInto,     // the data file there, written
    kNewFile,  // a new data file being built: its table has no index yet
    kDryRun,   // the data file there, read only, or none (table null)
  };
  // Rows looked up in the data file one by one before a filter of the
  // digests of every record there (read once) spares most lookups, unless
  // the table holds more than eight records a row looked up by then.
  static constexpr std::size_t kLookupsBeforeAFilter = 65536;

  // Counts into outcome, and names there at most detailsKept of the cards
  // or rows given a fresh UID. csv: rows may be known by their values.
  ImportMatcher(records::PeopleTable* table, const records::ContactFieldNames& names, Mode mode, bool csv,
                std::size_t detailsKept, MatchCounts& outcome,
                std::size_t lookupsBeforeAFilter = kLookupsBeforeAFilter);
  ~ImportMatcher();
  ImportMatcher(const ImportMatcher&) = delete;
  ImportMatcher& operator=(const ImportMatcher&) = delete;

  void store(const ImportedRecord& imported);
  // Once the file has ended, in the same transaction: the rows that repeat
  // a record added before them count as unchanged, and go from a new file.
  void finish();

 private:
  void storeByContent(const ImportedRecord& imported, const records::PeopleTable::StoredView& values);
  void storeRow(const ImportedRecord& imported, const records::PeopleTable::StoredView& values);
  void storeCard(const ImportedRecord& imported, const records::PeopleTable::StoredView& values);
  bool mayBeThere(const records::PeopleTable::StoredView& values);
  std::optional<std::int64_t> knownAs(std::string& uid, int line);
  void freshen(std::string& uid, int line);
  std::optional<records::RecordId> add(const records::PeopleTable::StoredView& values, bool byContent);
  void keepNew(records::RecordId id, records::CardIdentity& identity, const records::CardSource* source,
               int line);
  void updateKnown(std::int64_t record, const ImportedRecord& imported,
                   const records::CardIdentity& identity);
  bool saysWhatTheRecordSays(const records::CardIdentity* kept, const records::ContactValues& stored,
                             const records::CardIdentity& identity, const records::CardSource& source) const;

  records::PeopleTable* table_;
  records::ContactFieldNames names_;
  Mode mode_;
  bool write_;
  bool ledger_;      // records added are noted, to find at the end those that repeat one
  bool uidsBefore_;  // some record had a UID when the import began
  std::size_t detailsKept_;
  MatchCounts& outcome_;
  std::unique_ptr<records::ImportScratch> scratch_;
  std::size_t lookups_ = 0, filterAt_;
  std::optional<records::DigestFilter> there_;  // the digests of the records there, once made
};

}  // namespace kivoran::commands
