// SPDX-License-Identifier: MIT
#pragma once
// Another process holding the data file: while it lives, every read and
// write of the program waits for the busy time-out, then fails.
#include <sqlite3.h>

#include <filesystem>

#include "store/text_compare.h"

namespace kivoran::testing {

class LockedDataFile {
 public:
  explicit LockedDataFile(const std::filesystem::path& file) {
    sqlite3_open(file.c_str(), &db_);
    records::registerTextCollation(db_);
    sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  }
  ~LockedDataFile() { release(); }
  LockedDataFile(const LockedDataFile&) = delete;
  LockedDataFile& operator=(const LockedDataFile&) = delete;

  void release() {
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace kivoran::testing
