// SPDX-License-Identifier: MIT
#pragma once
// The working tables of one sync, in SQLite's temporary database on the
// data file's connection (on disk, in the system's temporary folder, gone
// when the connection closes): the folder's state as of the last sync, the
// cards the folder holds now, the files that could not be used, the UIDs of
// all three sides in order, and the changes planned. So a sync of any size
// holds a chunk of UIDs and a batch of changes in memory, never a side.
//
// Only the temporary database is written here; the data file is read, each
// chunk of UIDs in a read transaction of its own, so that the record form
// never waits long for a sync.
//
// Failures throw Failure with number error::kDatabase.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/card_identities.h"
#include "store/people_schema.h"
#include "store/side_table.h"
#include "store/sqlite_statement.h"
#include "store/sync_state.h"

namespace kivoran::records {

// A card of the folder that could be read: one card with a UID.
struct SeenCard {
  std::string uid;
  std::string file;
  std::string bytesDigest;  // contentDigest of its bytes
  std::string cardDigest;   // cardDigest of its card
};

// A file of the folder that could not be used.
struct SkippedFile {
  std::string file;
  std::string why;
  bool read = false;  // the cards it may hold are known: its bytes were read, or the state knew it
};

// All a sync knows of one UID.
struct SyncRow {
  std::string uid;
  std::optional<SyncedCard> then;  // as the last sync left it
  bool adopted = false;            // then is the state of the folder before it moved
  std::optional<RecordId> record;
  ContactValues fields;                  // the record's, as stored
  std::optional<CardIdentity> identity;  // its row of KivoranCards
  std::vector<SeenCard> seen;            // the files that hold it now
  bool untouched = false;                // its file was skipped, or a skipped file names it
};

class SyncScratch : private PreparedStatements {
 public:
  // Makes the tables for a sync of folder. Its state is read where it is
  // kept, or from a copy when the data file has it in an earlier form (a
  // dry run changes nothing of it).
  SyncScratch(sqlite3* db, const SyncState& state, std::string folder);
  ~SyncScratch();  // the tables go

  // Runs work in one transaction of the temporary tables, which takes no
  // lock of the data file unless work reads it.
  void inBatch(const std::function<void()>& work);

  // What the state knows of a file: the UID it held and the digests of its
  // bytes and of its card then.
  struct KnownFile {
    std::string uid, bytesDigest, cardDigest;
    bool legacy = false;
  };
  std::optional<KnownFile> knownFile(std::string_view file);
  std::size_t thenCount();
  // A card of the folder; known says it is the card of the state's row
  // for its file (its bytes are as they were then). A second file with the
  // same UID is kept apart, and the UID counts as in several files.
  void addSeen(const SeenCard& card, bool known);
  void addSkipped(const SkippedFile& file);
  void addMention(std::string_view uid);

  // When the folder has no state of its own: the state of another folder
  // that held most of the cards this one holds (the folder was moved or
  // copied), taken as this folder's. Its name, or nothing.
  std::optional<std::string> adoptStateOfMovedFolder();

  // How many rows of the state name no card file of the folder (known once
  // forEachRow has run); they are left out.
  std::size_t unsafeRows() const { return unsafe_; }

  // Of the cards the state holds (held), how many are gone from the folder
  // (not seen, not in a skipped file), and how many of those still have
  // their record.
  struct Gone {
    std::size_t held = 0, all = 0, withRecord = 0;
  };
  Gone goneCards();
  // Whether an entry of the folder could not be read and the state does
  // not know it, so that any card gone may be in it.
  bool anyUnread();
  std::size_t skippedCount();
  std::vector<SkippedFile> skippedFiles(std::size_t atMost);

  // Calls visit for each UID of the three sides in order, a chunk at a
  // time, each chunk read in a transaction of its own (a merge of the three
  // in the order of their UIDs, which needs no list of them); visit may add
  // planned changes. With uidless, then each record without a UID under
  // "new:<rowid>" (what a dry run sees).
  void forEachRow(bool uidless, const std::function<void(const SyncRow&)>& visit);

  // A change planned, kept as bytes until it is made.
  void addPlanned(std::string_view change);
  // The planned changes in the order added, a batch at a time (at most
  // batchCount changes or about batchBytes of them).
  void forEachPlannedBatch(std::size_t batchCount, std::size_t batchBytes,
                           const std::function<void(const std::vector<std::string>&)>& work);

 private:
  void copyState(std::string_view folder);
  // The condition on table t that keeps the state's usable rows.
  std::string stateRows() const;
  void visitUidless(const std::function<void(const SyncRow&)>& visit);
  void fillUntouchedAndDoubles(SyncRow& row);

  const SyncState& state_;
  std::string folder_;
  std::string stateTable_;   // where the state is read: the data file's table, or a copy
  std::string stateFolder_;  // whose state it is: folder_, or the folder it was moved from
  std::size_t known_ = 0;    // cards seen that are as the state knew them
  std::size_t unsafe_ = 0;
  std::optional<std::size_t> thenCount_;
  sqlite::Statement knownFile_, addSeen_, addDouble_, addSkipped_, addMention_, addPlanned_, doubles_,
      untouched_;
};

}  // namespace kivoran::records
