// SPDX-License-Identifier: MIT
#pragma once
// PeopleTable's state behind its handle, shared by the people_table_*.cpp
// files that define its members group by group; no other file includes it.
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/card_identities.h"
#include "store/people_read_ahead.h"
#include "store/people_table.h"
#include "store/search_index.h"
#include "store/sqlite_statement.h"
#include "store/sync_state.h"

namespace kivoran::records {
namespace detail {

inline constexpr std::string_view kNoCurrentRecord = "No current record";

// The slot (0..5) of a column of People by its name in any letter case.
std::optional<std::size_t> columnSlot(std::string_view column);
// The six columns quoted, in order, parted by commas.
std::string columnList();

// A connection to the data file with this program's switches and text
// order; opening for writing fails on a file SQLite may only read.
sqlite::Connection openConnection(const std::filesystem::path& path, std::chrono::milliseconds busyTimeout,
                                  bool readOnly);
// The triggers and views of the file, in the order of its schema.
std::vector<PeopleTable::SchemaObject> triggersAndViews(sqlite3* db);
// Records in the file that its indexes are in this version of the text order.
void stampTextOrderVersion(sqlite3* db);

enum class Place { kAtStart, kOnRecord, kAtEnd, kRemoved };

// The statements of the moves and seeks through one index.
struct IndexMoves {
  std::string name;  // as created
  std::size_t column = 0;
  sqlite::Statement first, last, next, previous, seekEqual, seekAtLeast, seekGreater;
  // Runs of rows for a list, ?3 of them: from the start, from the end, after
  // and before a row. Prepared when first needed.
  sqlite::Statement runFromStart, runFromEnd, runAfter, runBefore;

  std::vector<std::pair<std::string, sqlite3_stmt*>> named() const {
    return {{"first", first.get()},
            {"last", last.get()},
            {"next", next.get()},
            {"previous", previous.get()},
            {"seekEqual", seekEqual.get()},
            {"seekAtLeast", seekAtLeast.get()},
            {"seekGreater", seekGreater.get()}};
  }
};

}  // namespace detail

struct PeopleTable::Impl {
  using IndexMoves = detail::IndexMoves;
  using Place = detail::Place;
  using StoredRow = detail::StoredRow;

  std::chrono::milliseconds busyTimeout;
  sqlite::Connection db;
  std::vector<std::unique_ptr<IndexMoves>> indexes;  // statements prepared on first selection
  IndexMoves* current = nullptr;
  sqlite::Statement insert, remove, countAll, countUpToTwo, readByRowid;
  sqlite::Statement readByRowids;  // prepared when first needed
  // findStored through the index of each field, prepared when first needed.
  std::array<sqlite::Statement, PeopleRecord::kFieldCount> findStored;
  // An update of each set of columns (bit n for field n + 1), prepared when
  // first needed.
  std::array<sqlite::Statement, 1 << PeopleRecord::kFieldCount> updates;

  // The position: the current record's rowid and stored values; after a
  // delete, those of the record that was removed.
  Place place = Place::kAtStart;
  sqlite3_int64 rowid = 0;
  std::array<std::string, PeopleRecord::kFieldCount> row;
  detail::ReadAhead readAhead;
  std::unique_ptr<CardIdentities> cards;  // on db
  std::unique_ptr<SearchIndex> search;    // on db
  std::unique_ptr<SyncState> syncState;   // on db

  // Whether a change of a record is more than the statement on People.
  bool keepsCompanions() const { return cards->exists() || search->exists(); }
  void forgetCompanions() {
    cards->forgetWhatWasLearnt();
    search->forgetWhatWasLearnt();
  }
  void holdSchema(bool held) {
    cards->holdSchema(held);
    search->holdSchema(held);
  }
  // While a new file is built: no row of the companions can be left at a
  // rowid People hands out.
  bool buildingNewFile = false;
  sqlite3_file* mainFile = nullptr;  // SQLite's, for the file version
  bool readOnly = false;

  sqlite3* handle() const {
    if (!db) sqlite::failDatabase("The data file is not open");
    return db.get();
  }
  IndexMoves& moves() const {
    handle();
    if (!current) sqlite::failDatabase("No index is selected");
    return *current;
  }
  void requireCurrent() const {
    if (place != Place::kOnRecord) sqlite::failDatabase(detail::kNoCurrentRecord);
  }

  // people_table.cpp: what every group uses.
  void addIndex(std::string name, std::size_t column);
  void prepareRecordStatements();
  StoredFields storedRow(sqlite3_int64 id);

  // people_table_cursor.cpp: the position.
  bool runMove(sqlite3_stmt* statement, Place whenNone);
  void moveTo(StoredRow found);
  bool step(sqlite3_stmt* statement, bool forward, Place whenNone);
  bool seek(sqlite3_stmt* statement, std::string_view key);

  // people_table_create.cpp
  void buildNewFile(PeopleTable& table, const std::filesystem::path& path, const std::function<void()>& fill);

  // people_table_writes.cpp
  sqlite3_stmt* updateOf(unsigned mask);
  template <class Work>
  void whole(Work&& work, bool severalStatements);
  Meanwhile meanwhile(StoredFields& stored);

  // people_table_walks.cpp
  IndexMoves& indexOverField(int field) const;
  void walk(const IndexMoves& index, const std::function<void(RecordId, const StoredFields&)>& visit);
};

}  // namespace kivoran::records
