// SPDX-License-Identifier: MIT
#include "store/search_index.h"

#include <optional>

#include "base/utf8.h"
#include "store/text_compare.h"

namespace kivoran::records {

using namespace sqlite;

namespace {

constexpr char kWordMark = '\x01';
constexpr char kFieldEnd = '\x1F';
constexpr std::size_t kProgressStep = 10'000;

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += decodeCharacter(text, pos).length) ++count;
  return count;
}

// Whether word begins the text or follows a space in it.
bool startsAWord(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (at == 0 || text[at - 1] == ' ') return true;
  }
  return false;
}

// A word as an FTS5 string: in double quotes, its own doubled.
std::string quotedTerm(std::string_view term) {
  std::string quoted = "\"";
  for (char c : term) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

}  // namespace

namespace {

// A query stepped along beside the others, its rowid in column 0.
class Cursor {
 public:
  Cursor(sqlite3* db, const std::string& sql) : statement_(prepare(db, sql)), reset_(statement_.get()) {
    next();
  }
  bool done() const { return !rowid_; }
  std::int64_t rowid() const { return *rowid_; }
  sqlite3_stmt* row() const { return statement_.get(); }
  void next() {
    rowid_ =
        stepRow(statement_.get()) ? std::optional(sqlite3_column_int64(statement_.get(), 0)) : std::nullopt;
  }

 private:
  Statement statement_;
  ResetOnExit reset_;
  std::optional<std::int64_t> rowid_;
};

std::string_view textOf(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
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
        ++tally.missingFromSearch;
      }
    }
  }
  if (identities) {
    for (; !identities->done(); identities->next()) ++tally.orphanUids;
  }
  if (index) {
    for (; !index->done(); index->next()) ++tally.extraInSearch;
  }
  return tally;
}

std::vector<std::string> searchWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    std::string word = foldForSearch(text.substr(pos, end - pos));
    if (!word.empty()) words.push_back(std::move(word));
    pos = end + 1;
  }
  return words;
}

std::string searchTextOf(const SearchFields& fields) {
  std::string text;
  for (const std::string& field : fields) {
    text += kWordMark;
    text += kWordMark;
    for (const char c : foldForSearch(field)) {
      text += c;
      if (c == ' ') {
        text += kWordMark;
        text += kWordMark;
      }
    }
    text += kFieldEnd;
  }
  return text;
}

bool recordMatches(const SearchFields& fields, const std::vector<std::string>& words) {
  std::array<std::string, 6> folded;
  for (std::size_t n = 0; n < fields.size(); ++n) folded[n] = foldForSearch(fields[n]);
  for (const std::string& word : words) {
    const bool anywhere = characterCount(word) >= 3;
    bool found = false;
    for (const std::string& field : folded) {
      found = anywhere ? field.find(word) != std::string::npos : startsAWord(field, word);
      if (found) break;
    }
    if (!found) return false;
  }
  return true;
}

std::string searchQueryOf(const std::vector<std::string>& words) {
  std::string query;
  for (const std::string& word : words) {
    const std::size_t characters = characterCount(word);
    const std::string marks(characters >= 3 ? 0 : 3 - characters, kWordMark);
    query += (query.empty() ? "" : " AND ") + quotedTerm(marks + word);
  }
  return query;
}

void SearchIndex::build(const std::function<void(std::size_t done, std::size_t total)>& onProgress) {
  underSavepoint(db_, [&] {
    execute(db_, "DROP TABLE IF EXISTS KivoranSearch");
    forgetWhatWasLearnt();
    execute(db_,
            "CREATE VIRTUAL TABLE KivoranSearch USING fts5(text, tokenize = 'trigram case_sensitive 1')");
    Statement count = prepare(db_, "SELECT count(*) FROM People");
    const auto total = static_cast<std::size_t>(singleInteger(count.get()));
    Statement walk = prepare(db_, "SELECT rowid, Nam, Tel, Notes, F4, F5, F6 FROM People");
    Statement insert = prepare(db_, "INSERT INTO KivoranSearch (rowid, text) VALUES (?1, ?2)");
    ResetOnExit resetWalk(walk.get());
    SearchFields fields;
    std::size_t done = 0;
    while (stepRow(walk.get())) {
      for (int n = 0; n < 6; ++n) fields[static_cast<std::size_t>(n)] = columnText(walk.get(), n + 1);
      ResetOnExit resetInsert(insert.get());
      bindInteger(insert.get(), 1, sqlite3_column_int64(walk.get(), 0));
      bindText(insert.get(), 2, searchTextOf(fields));
      stepRow(insert.get());
      if (++done % kProgressStep == 0 && onProgress) onProgress(done, total);
    }
    if (onProgress) onProgress(done, total);
  });
}

void SearchIndex::add(std::int64_t record, const SearchFields& fields) {
  if (!exists()) return;
  sqlite3_stmt* insert =
      statement(add_, "INSERT OR REPLACE INTO KivoranSearch (rowid, text) VALUES (?1, ?2)");
  ResetOnExit reset(insert);
  bindInteger(insert, 1, record);
  bindText(insert, 2, searchTextOf(fields));
  stepRow(insert);
}

void SearchIndex::remove(std::int64_t record) {
  if (!exists()) return;
  sqlite3_stmt* remove = statement(remove_, "DELETE FROM KivoranSearch WHERE rowid = ?1");
  ResetOnExit reset(remove);
  bindInteger(remove, 1, record);
  stepRow(remove);
}

std::vector<std::int64_t> SearchIndex::matching(const std::vector<std::string>& words,
                                                std::size_t limit) const {
  std::vector<std::int64_t> found;
  if (words.empty()) return found;
  sqlite3_stmt* query = statement(
      matching_, "SELECT rowid FROM KivoranSearch WHERE KivoranSearch MATCH ?1 ORDER BY rowid LIMIT ?2");
  ResetOnExit reset(query);
  bindText(query, 1, searchQueryOf(words));
  bindInteger(query, 2, static_cast<sqlite3_int64>(std::min<std::size_t>(limit, INT64_MAX)));
  while (stepRow(query)) found.push_back(sqlite3_column_int64(query, 0));
  return found;
}

std::vector<std::int64_t> SearchIndex::matchingAfter(const std::vector<std::string>& words,
                                                     std::int64_t after, std::size_t limit) const {
  std::vector<std::int64_t> found;
  if (words.empty()) return found;
  sqlite3_stmt* query =
      statement(matchingAfter_,
                "SELECT rowid FROM KivoranSearch WHERE KivoranSearch MATCH ?1 AND rowid > ?3 "
                "ORDER BY rowid LIMIT ?2");
  ResetOnExit reset(query);
  bindText(query, 1, searchQueryOf(words));
  bindInteger(query, 2, static_cast<sqlite3_int64>(std::min<std::size_t>(limit, INT64_MAX)));
  bindInteger(query, 3, after);
  while (stepRow(query)) found.push_back(sqlite3_column_int64(query, 0));
  return found;
}

std::size_t SearchIndex::countMatching(const std::vector<std::string>& words) const {
  if (words.empty()) {
    Statement all = prepare(db_, "SELECT count(*) FROM People");
    return static_cast<std::size_t>(singleInteger(all.get()));
  }
  sqlite3_stmt* query = statement(count_, "SELECT count(*) FROM KivoranSearch WHERE KivoranSearch MATCH ?1");
  bindText(query, 1, searchQueryOf(words));
  return static_cast<std::size_t>(singleInteger(query));
}

std::vector<std::string> SearchIndex::problems() const {
  if (!exists()) return {};
  return problems(tallyCompanions(db_, false, true));
}

std::vector<std::string> SearchIndex::problems(const CompanionTally& tally) const {
  std::vector<std::string> found;
  if (!exists()) return found;
  if (const std::int64_t count = tally.missingFromSearch; count > 0)
    found.push_back(std::to_string(count) + " record" + (count == 1 ? " is" : "s are") +
                    " missing from the search index");
  if (const std::int64_t count = tally.extraInSearch; count > 0)
    found.push_back("the search index holds " + std::to_string(count) + " record" + (count == 1 ? "" : "s") +
                    " that no longer exist" + (count == 1 ? "s" : ""));
  if (const std::int64_t stale = tally.staleInSearch; stale > 0)
    found.push_back(std::to_string(stale) + " record" + (stale == 1 ? " differs" : "s differ") +
                    " from what the search index holds of " + (stale == 1 ? "it" : "them"));
  // FTS5's own check of its index against its rows; a handle that may not
  // write cannot run it, and has the checks above.
  Statement structure = prepare(db_, "INSERT INTO KivoranSearch (KivoranSearch) VALUES ('integrity-check')");
  const int code = sqlite3_step(structure.get());
  if (code != SQLITE_DONE && (code & 0xFF) != SQLITE_READONLY)
    found.push_back(std::string("the search index: ") + sqlite3_errmsg(db_));
  return found;
}

}  // namespace kivoran::records
