// SPDX-License-Identifier: MIT
#pragma once
// The few ways the engine's units speak to SQLite: owned connections and
// statements, a statement reset at the end of a scope, and SQLite's errors
// as Failure with number error::kDatabase and SQLite's own text.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

namespace kivoran::records::sqlite {

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

[[noreturn]] void failDatabase(std::string_view text);
[[noreturn]] void failDatabase(sqlite3* db);
void check(int code, sqlite3* db);

// An identifier in double quotes, its quotes doubled.
std::string quotedName(std::string_view identifier);

// Prepared to be kept and run many times.
Statement prepare(sqlite3* db, const std::string& sql);
void execute(sqlite3* db, const std::string& sql);

// Resets a statement when the scope ends, so that no read stays open and no
// lock is held between calls.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
  ~ResetOnExit() { sqlite3_reset(statement_); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// One step: true with a row, false when done, a Failure otherwise.
bool stepRow(sqlite3_stmt* statement);
void bindText(sqlite3_stmt* statement, int parameter, std::string_view text);
void bindInteger(sqlite3_stmt* statement, int parameter, sqlite3_int64 value);
std::string columnText(sqlite3_stmt* statement, int column);
// The first column of the first row, 0 without a row; the statement is reset.
sqlite3_int64 singleInteger(sqlite3_stmt* statement);

// Runs work under a savepoint: released when work returns, rolled back to
// and released when it throws. Nests inside a transaction or another
// savepoint; alone it is a transaction of its own.
template <class Work>
void underSavepoint(sqlite3* db, Work&& work) {
  execute(db, "SAVEPOINT kivoran_step");
  try {
    work();
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK TO kivoran_step; RELEASE kivoran_step", nullptr, nullptr, nullptr);
    throw;
  }
  execute(db, "RELEASE kivoran_step");
}

}  // namespace kivoran::records::sqlite
