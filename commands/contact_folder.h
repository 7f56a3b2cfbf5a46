// SPDX-License-Identifier: MIT
#pragma once
// The folder a command works on: its data file and its settings file, found
// as the record form finds them (names in any letter case), opened through
// the same table engine, collation and settings reader.
#include <chrono>
#include <filesystem>
#include <optional>

#include "base/failure.h"
#include "formats/contact_fields.h"
#include "store/people_table.h"

namespace kivoran::commands {

class ContactFolder {
 public:
  explicit ContactFolder(std::filesystem::path dir,
                         std::chrono::milliseconds busyTimeout = records::PeopleTable::kDefaultBusyTimeout);

  const std::filesystem::path& dir() const { return dir_; }

  // The six field names of the settings file, or "Field #1" .. "Field #6"
  // when there is none. Throws Failure naming the file when it cannot be
  // read or holds fewer than seven values.
  records::ContactFieldNames fieldNames() const;

  // The data file, when the folder has one.
  std::optional<std::filesystem::path> dataFile() const;

  // A handle waiting for another process's lock as long as this folder's
  // commands do.
  records::PeopleTable newTable() const { return records::PeopleTable(busyTimeout_); }

  // A handle opens with SQLite's own page cache (2 MB): an export or a
  // check reads each page about once, so a larger one would gain nothing.
  // Sync's, which looks its records up by UID a chunk at a time, keeps
  // more, but a bound: its memory must not grow with the table.
  static constexpr std::size_t kSyncCacheBytes = std::size_t{32} << 20;
  // An import's, so that its memory stays flat however large the file. An
  // import into a data file that is there keeps its changes in memory up to
  // this much, the file readable by the card file meanwhile; beyond it,
  // SQLite writes them to the file before the commit and holds the file
  // until then.
  static constexpr std::size_t kImportCacheBytes = std::size_t{64} << 20;
  // One that builds a new file: its pages go to the hidden file it is built
  // in as the cache fills, which nobody reads, and the six indexes sorted at
  // the end sort in runs of about this size.
  static constexpr std::size_t kNewFileImportCacheBytes = std::size_t{16} << 20;

  // Opens the data file; Failure saying so when the folder has none.
  void open(records::PeopleTable& table, const records::PeopleTable::OpenOptions& options = {}) const;

 private:
  std::filesystem::path dir_;
  std::chrono::milliseconds busyTimeout_;
};

// A failure of the table engine named after the data file ("KIVORAN.MDB:
// file is not a database"), once; a lock held by another program as
// records::kDataFileInUse; any other failure as it is, as it names its file.
Failure namingDataFile(const Failure& failure);

}  // namespace kivoran::commands
