// SPDX-License-Identifier: MIT
#include "store/sqlite_statement.h"

#include "base/failure.h"

namespace kivoran::records::sqlite {

void failDatabase(std::string_view text) { throw Failure(error::kDatabase, std::string(text)); }

// The message belongs to the connection and a later call may overwrite it, so it is copied into
// the Failure at once.
void failDatabase(sqlite3* db) { failDatabase(sqlite3_errmsg(db)); }

void check(int code, sqlite3* db) {
  if (code != SQLITE_OK) failDatabase(db);
}

// Doubling inner quotes keeps them from ending the identifier: a"b becomes "a""b".
std::string quotedName(std::string_view identifier) {
  std::string result = "\"";
  for (char c : identifier) {
    result += c;
    if (c == '"') result += '"';
  }
  return result + '"';
}

Statement prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  // When preparing fails SQLite leaves raw null, so the throw from check leaks no statement.
  check(sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                           nullptr),
        db);
  return Statement(raw);
}

void execute(sqlite3* db, const std::string& sql) {
  check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

bool stepRow(sqlite3_stmt* statement) {
  const int code = sqlite3_step(statement);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  failDatabase(sqlite3_db_handle(statement));
}

void bindText(sqlite3_stmt* statement, int parameter, std::string_view text) {
  // SQLite binds NULL for a null pointer, even of no bytes: an empty view
  // without storage behind it is still the empty text.
  const char* bytes = text.data() != nullptr ? text.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the view may end before the
  // statement runs.
  check(sqlite3_bind_text64(statement, parameter, bytes, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
        sqlite3_db_handle(statement));
}

void bindInteger(sqlite3_stmt* statement, int parameter, sqlite3_int64 value) {
  check(sqlite3_bind_int64(statement, parameter, value), sqlite3_db_handle(statement));
}

std::string columnText(sqlite3_stmt* statement, int column) {
  // The text is fetched before its length, since fetching may convert the value and change its
  // byte count. NULL comes back as an empty string, so a caller that must tell them apart checks
  // the column type first, as fieldsOf does.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

sqlite3_int64 singleInteger(sqlite3_stmt* statement) {
  // The reset runs after the return value has been computed, so the column is read while its row
  // is still current.
  ResetOnExit reset(statement);
  return stepRow(statement) ? sqlite3_column_int64(statement, 0) : 0;
}

}  // namespace kivoran::records::sqlite
