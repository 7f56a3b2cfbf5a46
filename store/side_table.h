// SPDX-License-Identifier: MIT
#pragma once
// What the tables beside People share: statements prepared when first
// needed and forgotten together, and for a table of the data file whether
// the file has it, asked of the file until it has.
#include <string>
#include <string_view>
#include <vector>

#include "store/sqlite_statement.h"

namespace kivoran::records {

// Statements kept in their owner's slots, prepared the first time each is
// asked for. The slots must go before the connection does.
class PreparedStatements {
 public:
  explicit PreparedStatements(sqlite3* db) : db_(db) {}
  PreparedStatements(const PreparedStatements&) = delete;
  PreparedStatements& operator=(const PreparedStatements&) = delete;

 protected:
  ~PreparedStatements() = default;

  // The statement in slot, prepared from sql when the slot is empty.
  sqlite3_stmt* statement(sqlite::Statement& slot, std::string_view sql) const;
  // Finalizes every statement prepared by statement(): before its tables
  // are dropped, or when what they were prepared for may have changed.
  void forgetStatements() const;

  sqlite3* const db_;

 private:
  mutable std::vector<sqlite::Statement*> prepared_;
};

// A table of the data file beside People, made the first time it is
// needed, so that files made before it open as they are.
class SideTable : protected PreparedStatements {
 public:
  // Whether the file has the table (asked of the file until it has).
  bool exists() const;
  // While this connection holds a write transaction no other can make the
  // table, so that its absence, once seen, needs no asking again until the
  // transaction ends.
  void holdSchema(bool held) {
    held_ = held;
    absent_ = false;
  }
  // After a rollback: what was learnt of the table may be undone.
  void forgetWhatWasLearnt();

 protected:
  // name: the table's, which outlives the object (a constant).
  SideTable(sqlite3* db, std::string_view name) : PreparedStatements(db), name_(name) {}
  ~SideTable() = default;

  // The table was made on this connection.
  void markMade() {
    exists_ = true;
    absent_ = false;
  }

 private:
  std::string_view name_;
  mutable bool exists_ = false;
  bool held_ = false;
  mutable bool absent_ = false;
  mutable sqlite::Statement existsQuery_;
};

}  // namespace kivoran::records
