// SPDX-License-Identifier: MIT
#pragma once
// The one open handle on the People table of the data file, with its current
// index and current position.
//
// The data file is an SQLite 3 database. Table People has the six text
// columns Nam, Tel, Notes, F4, F5 and F6, each compared by compareText (the
// collation of text_compare.h, registered on every open), and six indexes of
// one column each that allow duplicates. Fields are stored without their
// trailing spaces and always read back at 35 characters.
//
// The position is the current record (its indexed value and its rowid), at
// start or at end. Equal values keep insertion (rowid) order. Every move and
// seek is one indexed query, so its cost grows with the logarithm of the
// table size; nothing loads the table into memory. Next and previous read up
// to 16 rows and serve the steps after them in the same direction from the
// ones left over, for as long as the data file's change counter shows that
// no commit has changed it.
//
// Every insert, update and delete is committed to disk before it returns:
// the rollback journal with synchronous=EXTRA. The journal is flushed before
// the data file changes and the data file before the journal is unlinked;
// the unlink is the commit, so the folder is flushed after it too (with FULL
// the unlink waits in the file system's own journal, for up to 5 seconds on
// ext4, and a power cut then rolls the change back). The rollback journal
// leaves no file beside the data file while idle (a write-ahead log would
// keep two), and a single user gains nothing from the log's concurrent
// readers.
//
// Engine failures throw Failure with number error::kDatabase and
// SQLite's own text; failures of the file system throw systemFailure.
//
// The members are defined by group, each in a file of its own:
// people_table_open.cpp (opening, trust checks), _create (new files),
// _cursor (moves, seeks, read-ahead), _writes, _walks (batch walks and
// reads), _maintenance (check, repair, reindex) and _handle (the handle's
// life, companions, transactions).
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/people_record.h"
#include "store/people_schema.h"
#include "store/search_index.h"

namespace kivoran::records {

class CardIdentities;
struct CardIdentity;
class ImportScratch;
class SearchIndex;
class SyncState;
class SyncScratch;

class PeopleTable {
 public:
  // How long a write waits for another process's lock before it fails.
  static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};

  explicit PeopleTable(std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
  ~PeopleTable();
  PeopleTable(PeopleTable&&) noexcept;
  PeopleTable& operator=(PeopleTable&&) noexcept;
  PeopleTable(const PeopleTable&) = delete;
  PeopleTable& operator=(const PeopleTable&) = delete;

  struct OpenOptions {
    // For work that only reads (export, check): a file this process may
    // not write is opened read-only instead of being refused. A file it may
    // write is opened for writing all the same, so that a journal left by a
    // crash can be rolled back.
    bool readOnly = false;
    // For check: a trigger or a view does not stop the open; foreignObjects()
    // lists them and removeForeignObjects() drops them.
    bool foreignObjectsAllowed = false;
  };

  // Opens an existing data file, closing the handle first if it is open. The
  // file must hold table People with its six columns and the six indexes,
  // and no trigger or view (this program makes none, and a file from
  // elsewhere could hide statements in one that run at every write);
  // otherwise the call fails and leaves the file exactly as it was. A file
  // whose indexes were built by an older version of the text order has them
  // rebuilt first, in one transaction, unless it is open read-only.
  //
  // On every handle triggers never fire and views cannot be read, whatever
  // the file holds, and a statement gives up ("interrupted") once
  // stopRequested() says the program is to end.
  void open(const std::filesystem::path& path) { open(path, OpenOptions{}); }
  void open(const std::filesystem::path& path, const OpenOptions& options);
  // Whether the handle may write.
  bool isReadOnly() const;

  // A trigger or view of the data file, which this program never makes.
  struct SchemaObject {
    std::string type;  // "trigger" or "view"
    std::string name;
    bool operator==(const SchemaObject&) const = default;
  };
  std::vector<SchemaObject> foreignObjects();
  // Drops them all, in one transaction.
  void removeForeignObjects();

  // Makes a new data file at finalPath: the table, the six indexes in order
  // and one blank record, built under a hidden temporary name in the same
  // directory and moved into place only when complete, so an interrupted
  // creation never leaves a half-made data file. A file that appears at
  // finalPath meanwhile is kept and opened instead. Then opens finalPath.
  // A failure says "cannot create" with finalPath's full name and the reason.
  void create(const std::filesystem::path& finalPath);

  // Makes a new data file as create does, holding what fill inserts instead
  // of the blank record: fill runs inside the transaction that builds the
  // file, after the table is made and before its six indexes are, so rows
  // go in without index upkeep. When fill throws, nothing is left behind
  // and no data file appears. Returns false, having kept nothing of fill's,
  // when a file appeared at finalPath meanwhile; true once the new file is
  // in place and open.
  bool createFilled(const std::filesystem::path& finalPath, const std::function<void()>& fill);

  // Adds an index over one of the six columns, duplicates allowed.
  void createIndex(std::string_view name, std::string_view column);

  void close();
  bool isOpen() const;

  // Makes the named index (any letter case) the order of the following moves
  // and seeks. The current record, if any, stays current.
  void selectIndex(std::string_view name);
  // selectIndex of the sort order by field n (1..6).
  void selectOrder(int field) { selectIndex(indexOfField(field)); }
  // The current index as created, or empty when none is selected.
  std::string currentIndex() const;

  // Moves. Each returns whether a record is current afterwards; a move or
  // seek that fails leaves the position as it was.
  bool first();     // on an empty table: at end
  bool last();      // on an empty table: at start
  bool next();      // past the last: at end; from at end it stays there; from at start: first
  bool previous();  // before the first: at start; from at start it stays there; from at end: last

  // Seeks by compareText through the current index; finding nothing leaves
  // the handle at end.
  bool seekEqual(std::string_view key);
  bool seekAtLeast(std::string_view key);
  bool seekGreater(std::string_view key);

  // Makes the record of that identity current, so that the moves go on
  // from it in the current order. False, leaving the handle at end, when no
  // record has it (it was deleted).
  bool moveTo(RecordId id);
  // The current record's identity; none at start, at end and after a delete.
  std::optional<RecordId> currentId() const;

  bool atStart() const;
  bool atEnd() const;
  // False at start, at end and after the current record was deleted. After a
  // delete, next and previous move on from where the record was.
  bool hasCurrent() const;

  // Copies the current record, each field at 35 characters.
  void read(PeopleRecord& record) const;
  // Adds a record; the position does not change.
  RecordId insert(const PeopleRecord& record);
  // The same from six texts, each stored as setField would make it (its
  // first 35 characters, without trailing spaces), without a PeopleRecord.
  using StoredView = std::array<std::string_view, PeopleRecord::kFieldCount>;
  RecordId insertStored(const StoredView& fields);
  // A record whose six fields are stored as these are, each as
  // storedFieldText makes it, byte for byte (one of them, of several): one
  // query through the index of the first field that is not empty, which
  // reads the records whose value there sorts equal (case and accents
  // aside). Nothing when every field is empty, and while a new file is
  // built, which has no index yet.
  std::optional<RecordId> findStored(const StoredView& fields);
  // Replaces the current record, which stays current with its new value.
  // Only the fields that differ from the record as this handle read it are
  // written (an unchanged field leaves its index alone); with none, nothing
  // is.
  void updateCurrent(const PeopleRecord& record);
  void deleteCurrent();

  // What another process did to the current record since this handle read
  // it: nothing, changed its fields, or deleted it.
  enum class Meanwhile { kUnchanged, kChanged, kDeleted };
  // updateCurrent and deleteCurrent for the record form, which must not
  // write over a change it never showed: in one transaction, the record as
  // stored is compared with the record as it was read, and the write is
  // made only when it is unchanged, or changed and overwriteChanged is set;
  // a deleted record is never written. Returns what was found.
  Meanwhile updateCurrentChecked(const PeopleRecord& record, bool overwriteChanged = false);
  // The same comparison, writing nothing.
  Meanwhile currentMeanwhile();
  Meanwhile deleteCurrentChecked(bool deleteChanged = false);

  // Who the records are to other programs: their UIDs and the cards they
  // came as (card_identities.h), on this handle's connection.
  CardIdentities& cards();
  // Finding records by any part of any field (search_index.h), kept in step
  // with every insert, update and delete once it is built.
  SearchIndex& search();
  // What folders of cards held at their last export or sync (sync_state.h).
  SyncState& syncState();
  // The working tables of a sync of that folder (sync_scratch.h), on this
  // handle's connection, which outlives them.
  std::unique_ptr<SyncScratch> newSyncScratch(std::string folder);
  // The working tables of an import (import_scratch.h), likewise.
  std::unique_ptr<ImportScratch> newImportScratch();

  // SQLite's integrity check with the text order in place: "ok", or the
  // problems found, one per line. Reads the whole file.
  std::string integrityCheck();
  // The pass that check makes over the UID table and the search index, both
  // at once where both are there (search_index.h): what their
  // problems(tally) tell.
  CompanionTally tallyCompanions();

  // Counts every record: the cost grows with the table size.
  std::uint32_t recordCount();
  // Looks at no more than two records.
  bool holdsMoreThanOneRecord();

  // The query plan (EXPLAIN QUERY PLAN details, one per line) of each move
  // and seek statement of the current index, by the move's name.
  std::vector<std::pair<std::string, std::string>> movePlans();

  // The six fields of a record as stored: without their trailing spaces.
  using StoredFields = std::array<std::string, PeopleRecord::kFieldCount>;

  // Calls visit with every record in the order of the named index (any
  // letter case), equal values in insertion order. One query, so the records
  // are those of one moment even while another process writes (a writer
  // waits until the walk ends); the fields passed are reused for the next
  // record. The position does not change.
  void forEachInOrder(std::string_view indexName, const std::function<void(const StoredFields&)>& visit);
  // The same walk in the sort order by field n (1..6), with each record's
  // identity.
  void forEachInOrder(int field, const std::function<void(RecordId, const StoredFields&)>& visit);

  // Calls visit with the six stored fields of every record, in no order
  // but the file's (the cheapest): one query. The views are good only until
  // the visit returns.
  void forEachStored(const std::function<void(const StoredView&)>& visit);

  // A record as walkInOrder hands it over: its fields are views of the
  // engine's own memory, good only until the visit returns.
  struct WalkedRecord {
    RecordId id;
    std::array<std::string_view, PeopleRecord::kFieldCount> fields;  // as stored
    // With identities: the record's row of KivoranCards (card_identities.h);
    // null when it has none.
    const CardIdentity* identity = nullptr;
  };
  // The walk of forEachInOrder(field, ...) that copies no field, and, with
  // identities, joins each record with its identity in the same query (in
  // the index's order, People first), instead of a lookup per record.
  void walkInOrder(int field, bool identities, const std::function<void(const WalkedRecord&)>& visit);

  // A record as a list shows it: who it is and its stored fields.
  struct OrderedRow {
    RecordId id;
    StoredFields fields;
  };
  // Up to limit records in the sort order by field n (1..6), one query:
  // forward, those after `from`, or from the first when from is null;
  // backward, those before it (nearest first), or from the last. The
  // position does not change.
  std::vector<OrderedRow> rowsFrom(int field, const OrderedRow* from, bool forward, std::size_t limit);
  // One record by its identity; none when it was deleted.
  std::optional<OrderedRow> rowWithId(RecordId id);
  // The records of these identities that exist, in no particular order: a
  // query for up to 64 of them at a time, so that a list reads a screenful
  // for about what a single record costs.
  std::vector<OrderedRow> rowsWithIds(const std::vector<RecordId>& ids);
  // The identity of every record in the sort order by field n (1..6),
  // equal values in insertion order: one query that reads the index alone
  // (about 40 ms at a million records). The position does not change.
  std::vector<RecordId> idsInOrder(int field);

  // Runs work in one transaction: committed when work returns, rolled back
  // when work (or the commit) throws, so the table holds all of work's
  // changes or none of them. Taking the write lock waits for another
  // process's lock up to the busy time-out, and other processes' writes wait
  // until the transaction ends. Transactions do not nest.
  void inOneTransaction(const std::function<void()>& work);

  // Rebuilds the six indexes from the table's rows, and the search index
  // where the file has one, in one transaction, in this version of the text
  // order, and records that version in the file.
  void rebuildIndexes();

  // Lets the handle keep up to this many bytes of the data file in memory,
  // for work that touches much of it (a walk of the whole table, a large
  // batch of inserts): fewer reads, and a batch whose changes fit stays in
  // memory until its commit, so other processes can read all the while. The
  // memory is taken only as pages are read.
  void setCacheSize(std::size_t bytes);

 private:
  bool createFile(const std::filesystem::path& finalPath, const std::function<void()>& fill);
  Meanwhile writeCurrentChecked(bool writeChanged, const std::function<void()>& write);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kivoran::records
