// SPDX-License-Identifier: MIT
#pragma once
// The names of the data file, its table People, the table's columns and its
// six indexes, and the identity of a record: what the units beside the
// table (the sync's working tables among them) need of it without its
// handle.
#include <array>
#include <cstdint>
#include <string_view>

#include "store/people_record.h"

namespace kivoran::records {

inline constexpr std::string_view kDataFileName = "KIVORAN.MDB";
inline constexpr std::string_view kPeopleTableName = "People";

// The columns, in order: column n holds field n of PeopleRecord.
inline constexpr std::array<std::string_view, PeopleRecord::kFieldCount> kPeopleColumns = {
    "Nam", "Tel", "Notes", "F4", "F5", "F6"};

struct IndexDefinition {
  std::string_view name;  // as created; selected without regard to case
  std::string_view column;
};

// The indexes of a new data file, in the order they are created.
inline constexpr std::array<IndexDefinition, 6> kPeopleIndexes = {{
    {"NamIndex", "Nam"},
    {"TelIndex", "Tel"},
    {"NotesIndex", "Notes"},
    {"F4index", "F4"},
    {"F5index", "F5"},
    {"F6index", "F6"},
}};

// Which record, whatever its values: two records of equal values (two
// Bakers) are told apart by it. A record keeps its identity while it lives;
// a deleted record's identity may be given to a record added later.
struct RecordId {
  std::int64_t value = 0;
  auto operator<=>(const RecordId&) const = default;
};

// The index of the sort order by field n (1..6).
constexpr std::string_view indexOfField(int field) {
  return kPeopleIndexes[static_cast<std::size_t>(field - 1)].name;
}

}  // namespace kivoran::records
