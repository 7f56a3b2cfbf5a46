// SPDX-License-Identifier: MIT
// The shared base of the side tables: whether the table exists, statements on demand.
#include "store/side_table.h"

namespace kivoran::records {

using namespace sqlite;

// The SQL text counts only while the slot is empty; a filled slot returns its statement whatever
// sql says.
sqlite3_stmt* PreparedStatements::statement(Statement& slot, std::string_view sql) const {
  if (!slot) {
    slot = prepare(db_, std::string(sql));
    prepared_.push_back(&slot);
  }
  return slot.get();
}

void PreparedStatements::forgetStatements() const {
  // Slots are remembered by address, so each must stay in place until this runs.
  for (Statement* slot : prepared_) slot->reset();
  prepared_.clear();
}

bool SideTable::exists() const {
  if (exists_) return true;
  if (absent_) return false;
  if (!existsQuery_) {
    existsQuery_ = prepare(db_, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    // One binding serves every later run, because the reset in singleInteger leaves bound values
    // in place.
    bindText(existsQuery_.get(), 1, name_);
  }
  exists_ = singleInteger(existsQuery_.get()) > 0;
  absent_ = !exists_ && held_;
  return exists_;
}

void SideTable::forgetWhatWasLearnt() {
  exists_ = false;
  absent_ = false;
  forgetStatements();
}

}  // namespace kivoran::records
