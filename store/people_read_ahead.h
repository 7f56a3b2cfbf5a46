// SPDX-License-Identifier: MIT
#pragma once
// The rows a step of PeopleTable's cursor read beyond the one it moved to,
// and the data file's version that tells whether they still hold.
#include <sqlite3.h>

#include <array>
#include <deque>
#include <optional>
#include <string>

#include "store/people_record.h"

namespace kivoran::records::detail {

// A row of People as stored: its rowid and its six fields without their
// trailing spaces.
struct StoredRow {
  sqlite3_int64 rowid = 0;
  std::array<std::string, PeopleRecord::kFieldCount> fields;
};

// The row a statement stands on: rowid in column 0, the fields after it.
StoredRow rowOf(sqlite3_stmt* statement);

// What tells whether the data file has changed: the bytes at 18 and 19 (1
// and 1 in rollback-journal mode) and the change counter at 24, which every
// commit in that mode changes. They are read with SQLite's own file handle
// and without a lock: a commit of another process is complete only once its
// page 1, counter included, is written, so an unchanged counter means the
// last complete commit is still the one that was read. In write-ahead-log
// mode commits leave the counter alone, so there no version is known.
struct FileVersion {
  std::array<unsigned char, 10> bytes{};
  bool known() const { return bytes[0] == 1 && bytes[1] == 1; }
  bool operator==(const FileVersion&) const = default;
};

// The data file as SQLite holds it open, for as long as the connection lasts.
sqlite3_file* mainFileOf(sqlite3* db);
std::optional<FileVersion> fileVersion(sqlite3_file* file);

// The rows a next or previous query returned after the one it moved to,
// served to the steps that follow in the same direction while nothing can
// have changed them: the same index, the position they follow, no change
// made through this connection, and the same file version.
class ReadAhead {
 public:
  void keep(const void* index, bool forward, sqlite3_int64 after, sqlite3_int64 changes, FileVersion version,
            std::deque<StoredRow> rows);
  // The row that follows `after`, when it is known still to follow it.
  std::optional<StoredRow> take(const void* index, bool forward, sqlite3_int64 after, sqlite3* db,
                                sqlite3_file* file);
  void clear() { rows_.clear(); }

 private:
  const void* index_ = nullptr;
  bool forward_ = true;
  sqlite3_int64 after_ = 0;
  sqlite3_int64 changes_ = 0;
  FileVersion version_;
  std::deque<StoredRow> rows_;
};

}  // namespace kivoran::records::detail
