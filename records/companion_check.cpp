/*
 * Counts the mismatches between People and its companion tables by a merge: People leads, and each
 * companion cursor moves forward until its rowid reaches the current record. A rowid passed on the
 * way has no record, while an equal one is a match whose contents are then judged. This depends on
 * every query ascending by its first column.
 */
#include "records/companion_check.h"

#include <optional>
#include <string>

#include "records/search_index.h"

namespace kivoran::records {

using namespace sqlite;

namespace {

// A query stepped along beside the others, its rowid in column 0.
class Cursor {
 public:
  Cursor(sqlite3* db, const std::string& sql) : statement_(prepare(db, sql)), reset_(statement_.get()) { next(); }
  bool done() const { return !rowid_; }
  std::int64_t rowid() const { return *rowid_; }
  sqlite3_stmt* row() const { return statement_.get(); }
  void next() {
    rowid_ = stepRow(statement_.get()) ? std::optional(sqlite3_column_int64(statement_.get(), 0)) : std::nullopt;
  }

 private:
  Statement statement_;
  ResetOnExit reset_;
  std::optional<std::int64_t> rowid_;
};

std::string_view textOf(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  // The text is fetched before its length, since the fetch may convert the value and change its
  // byte count.
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string_view();
}

}  // namespace

CompanionTally tallyCompanions(sqlite3* db, bool cards, bool search) {
  CompanionTally tally;
  if (!cards && !search) return tally;
  Cursor people(db, search ? "SELECT rowid, Nam, Tel, Notes, F4, F5, F6 FROM People ORDER BY rowid"
                           : "SELECT rowid FROM People ORDER BY rowid");
  std::optional<Cursor> identities, index;
  if (cards) identities.emplace(db, "SELECT record, uid = '' FROM KivoranCards ORDER BY record");
  if (search) index.emplace(db, "SELECT rowid, text FROM KivoranSearch ORDER BY rowid");
  SearchFields fields;
  for (; !people.done(); people.next()) {
    const std::int64_t record = people.rowid();
    if (identities) {
      // With People at 2 and 5 and cards at 1, 2 and 4, record 2 passes 1 and matches 2, then
      // record 5 passes 4: two orphans.
      for (; !identities->done() && identities->rowid() < record; identities->next()) ++tally.orphanUids;
      if (!identities->done() && identities->rowid() == record) {
        tally.emptyUids += sqlite3_column_int(identities->row(), 1);
        identities->next();
      }
    }
    if (index) {
      for (; !index->done() && index->rowid() < record; index->next()) ++tally.extraInSearch;
      if (!index->done() && index->rowid() == record) {
        for (int n = 0; n < 6; ++n) fields[static_cast<std::size_t>(n)] = textOf(people.row(), n + 1);
        if (textOf(index->row(), 1) != searchTextOf(fields)) ++tally.staleInSearch;
        index->next();
      } else {
        // The cursor stays put, since a larger rowid may match a later record.
        ++tally.missingFromSearch;
      }
    }
  }
  if (identities) {
    // What remains lies beyond the last record, or is the whole table when People is empty.
    for (; !identities->done(); identities->next()) ++tally.orphanUids;
  }
  if (index) {
    for (; !index->done(); index->next()) ++tally.extraInSearch;
  }
  return tally;
}

}  // namespace kivoran::records
