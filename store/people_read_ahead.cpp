// SPDX-License-Identifier: MIT
// The cursor's read-ahead: rows kept past a step, and the file version.
#include "store/people_read_ahead.h"

#include "store/sqlite_statement.h"

namespace kivoran::records::detail {

// Serves rows an earlier query already returned. keep() replaces the batch and the conditions it
// was read under; take() hands out the front row only while they all still hold. The file version
// reveals commits made through other connections.
StoredRow rowOf(sqlite3_stmt* statement) {
  StoredRow row;
  row.rowid = sqlite3_column_int64(statement, 0);
  for (std::size_t slot = 0; slot < row.fields.size(); ++slot)
    row.fields[slot] = sqlite::columnText(statement, static_cast<int>(slot) + 1);
  return row;
}

sqlite3_file* mainFileOf(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK) return nullptr;
  return file;
}

std::optional<FileVersion> fileVersion(sqlite3_file* file) {
  if (file == nullptr || file->pMethods == nullptr) return std::nullopt;
  FileVersion version;
  // Ten bytes from offset 18 reach through 27, the end of the four-byte change counter; a shorter
  // file fails the read and has no version.
  if (file->pMethods->xRead(file, version.bytes.data(), static_cast<int>(version.bytes.size()), 18) !=
      SQLITE_OK)
    return std::nullopt;
  if (!version.known()) return std::nullopt;
  return version;
}

void ReadAhead::keep(const void* index, bool forward, sqlite3_int64 after, sqlite3_int64 changes,
                     FileVersion version, std::deque<StoredRow> rows) {
  index_ = index;
  forward_ = forward;
  after_ = after;
  changes_ = changes;
  version_ = version;
  rows_ = std::move(rows);
}

std::optional<StoredRow> ReadAhead::take(const void* index, bool forward, sqlite3_int64 after, sqlite3* db,
                                         sqlite3_file* file) {
  // An unknown version compares unequal too, and one mismatch drops the whole batch.
  if (rows_.empty() || index != index_ || forward != forward_ || after != after_ ||
      sqlite3_total_changes64(db) != changes_ || fileVersion(file) != version_) {
    rows_.clear();
    return std::nullopt;
  }
  StoredRow row = std::move(rows_.front());
  rows_.pop_front();
  // With rows 7 and 9 kept after 5, serving 7 lets the next step, from 7, match and yield 9.
  after_ = row.rowid;
  return row;
}

}  // namespace kivoran::records::detail
