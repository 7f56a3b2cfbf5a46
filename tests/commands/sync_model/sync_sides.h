// SPDX-License-Identifier: MIT
#pragma once
// The two real sides of a sync as the model test reads and edits them: the
// records of the data file with their UIDs and kept cards, and every entry
// of the folder of cards with what would tell a rewrite (bytes, inode,
// time).
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "store/people_table.h"
#include "sync_model/card_text.h"

namespace kivoran::testing::sync {

struct Row {
  records::RecordId id;
  Fields fields;
  std::string uid;
  std::string kept;  // the card it keeps, as the table holds it
  bool operator==(const Row&) const = default;
};

// Every record, in the order of its identity.
std::vector<Row> readRows(const std::filesystem::path& dataFile);
records::RecordId addRecord(const std::filesystem::path& dataFile, const Fields& fields);
void changeRecord(const std::filesystem::path& dataFile, records::RecordId id, const Fields& fields);
void deleteRecord(const std::filesystem::path& dataFile, records::RecordId id);

// A folder entry as it is: a link is its target.
struct Shot {
  bool link = false;
  std::string bytes;
  std::uint64_t inode = 0;
  std::int64_t mtime = 0;  // in nanoseconds
  bool operator==(const Shot&) const = default;
};
using Shots = std::map<std::string, Shot>;
// Every entry of the folder, hidden ones too.
Shots shootFolder(const std::filesystem::path& dir);

std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, std::string_view bytes);

}  // namespace kivoran::testing::sync
