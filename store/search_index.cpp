// SPDX-License-Identifier: MIT
#include "store/search_index.h"

#include <optional>

#include "base/utf8.h"
#include "store/card_value_reader.h"
#include "store/text_compare.h"

namespace kivoran::records {

using namespace sqlite;

namespace {

// The entries written by appendEntry and the terms made by markedTerm must use the same byte here.
// If it changes, tables already made no longer answer words of one or two characters until build
// makes them again.
constexpr char kWordMark = '\x01';
// Closes each value, so the last word of one and the first of the next never touch. Even an empty
// value gives three characters, mark, mark, end.
constexpr char kFieldEnd = '\x1F';
constexpr std::size_t kProgressStep = 10'000;

// Characters are counted, not bytes, because a trigram is three characters: "mü" is three bytes
// but two characters, so it still needs a mark. The loop ends only if decodeCharacter gives a
// length of at least 1 at every position.
std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += decodeCharacter(text, pos).length) ++count;
  return count;
}

// A word as the index holds the start of a word: a word of one or two
// characters after the marks that make it a trigram.
std::string markedTerm(std::string_view word) {
  const std::size_t characters = characterCount(word);
  // The comparison comes before the subtraction because both are unsigned: for a word of five
  // characters, 3 - 5 would wrap to a huge count of marks.
  return std::string(characters >= 3 ? 0 : 3 - characters, kWordMark) + std::string(word);
}

// A folded value as the index holds it: two marks before it and after each
// space, the end mark after it.
void appendEntry(std::string& text, std::string_view folded) {
  // "ab cd" becomes mark, mark, "ab ", mark, mark, "cd", end. The marks after the space part the
  // words, so text running across a space is not found as one piece, and words are looked for one
  // at a time.
  text += kWordMark;
  text += kWordMark;
  for (const char c : folded) {
    text += c;
    if (c == ' ') {
      text += kWordMark;
      text += kWordMark;
    }
  }
  text += kFieldEnd;
}

// The entry of a value, and that of its digits alone when it is a number
// written with blanks, dashes and the like.
void appendValue(std::string& text, std::string_view folded) {
  appendEntry(text, folded);
  // "555-0100" gets a second entry, "5550100". "5550100" equals its own digits and ordinary text
  // has none, so neither is entered twice.
  if (const std::string digits = phoneDigits(folded); !digits.empty() && digits != folded)
    appendEntry(text, digits);
}

// Whether a value found nothing a value held already would not: it is one
// of them, or lies inside one from the start of a word to the end of one,
// so that every word it holds (and every start of a word) is held there.
bool heldWhole(const std::vector<std::string>& held, std::string_view value) {
  // An empty value counts as held, so an empty card value adds no entry.
  if (value.empty()) return true;
  for (const std::string& text : held) {
    // A hit in the middle of a word does not settle it, so the search goes on one byte further.
    // For "ann" in "joann ann" the hit at 2 fails, since an "o" stands before it, and the one at 6
    // passes.
    for (std::size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + 1)) {
      const std::size_t end = at + value.size();
      if ((at == 0 || text[at - 1] == ' ') && (end == text.size() || text[end] == ' ')) return true;
    }
  }
  return false;
}

// A word as an FTS5 string: in double quotes, its own doubled.
std::string quotedTerm(std::string_view term) {
  // Inside the quotes FTS5 reads its operators, such as AND or *, as plain text, so a word typed
  // by the user cannot change the shape of the query.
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
  // The first row is fetched at once, so a new cursor either stands on a row or is done. Callers
  // test done() before the first rowid().
  Cursor(sqlite3* db, const std::string& sql) : statement_(prepare(db, sql)), reset_(statement_.get()) {
    next();
  }
  bool done() const { return !rowid_; }
  // Only valid while done() is false, since it reads the optional without a check.
  std::int64_t rowid() const { return *rowid_; }
  sqlite3_stmt* row() const { return statement_.get(); }
  void next() {
    rowid_ =
        stepRow(statement_.get()) ? std::optional(sqlite3_column_int64(statement_.get(), 0)) : std::nullopt;
  }

 private:
  // The order of the members matters: reset_ takes its handle from statement_, so it must be
  // constructed after it and destroyed before it.
  Statement statement_;
  ResetOnExit reset_;
  std::optional<std::int64_t> rowid_;
};

// The view points into SQLite's own memory and holds only until the statement is next stepped,
// reset or finalized; copy it to keep it. The text is fetched before its size so that the size is
// that of the UTF-8 form. NULL gives an empty view.
std::string_view textOf(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string_view();
}

}  // namespace

bool hasCardTable(sqlite3* db) {
  Statement query =
      prepare(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'KivoranCards'");
  return singleInteger(query.get()) > 0;
}

// A merge of sorted lists: for each record of People the other cursors first pass the lower
// rowids, which have no record, and are then compared with it. With People 1, 3 and index rows 1,
// 2, 4, row 2 is extra, 3 is missing, and 4 is extra in the loop after the walk. All three queries
// must keep their ascending order, or the counts are wrong.
CompanionTally tallyCompanions(sqlite3* db, bool cards, bool search) {
  CompanionTally tally;
  if (!cards && !search) return tally;
  Cursor people(db, search ? "SELECT rowid, Nam, Tel, Notes, F4, F5, F6 FROM People ORDER BY rowid"
                           : "SELECT rowid FROM People ORDER BY rowid");
  // The cards are read beside the UIDs where the search text needs them.
  const bool cardTexts = search && (cards || hasCardTable(db));
  std::optional<Cursor> identities, index;
  // Column 1 is 1 for an empty UID and 0 otherwise, so it can be added straight to the tally.
  // Column 2 is there only when cardTexts is set, and is read only then.
  if (cards || cardTexts)
    identities.emplace(db, cardTexts ? "SELECT record, uid = '', card FROM KivoranCards ORDER BY record"
                                     : "SELECT record, uid = '' FROM KivoranCards ORDER BY record");
  if (search) index.emplace(db, "SELECT rowid, text FROM KivoranSearch ORDER BY rowid");
  SearchFields fields;
  for (; !people.done(); people.next()) {
    const std::int64_t record = people.rowid();
    std::string_view card;
    if (identities) {
      // cards is added as 0 or 1: when the table is read only for its card texts, rows without a
      // record are passed over but not counted.
      for (; !identities->done() && identities->rowid() < record; identities->next())
        tally.orphanUids += cards;
      if (!identities->done() && identities->rowid() == record) {
        if (cards) tally.emptyUids += sqlite3_column_int(identities->row(), 1);
        if (cardTexts) card = textOf(identities->row(), 2);
      }
    }
    if (index) {
      for (; !index->done() && index->rowid() < record; index->next()) ++tally.extraInSearch;
      if (!index->done() && index->rowid() == record) {
        for (int n = 0; n < 6; ++n) fields[static_cast<std::size_t>(n)] = textOf(people.row(), n + 1);
        // The text is made afresh and compared byte for byte, so searchTextOf must give the same
        // text for the same record each time, order of values included.
        if (textOf(index->row(), 1) != searchTextOf(fields, cardValues(card))) ++tally.staleInSearch;
        index->next();
      } else {
        ++tally.missingFromSearch;
      }
    }
    // This cursor moves on only after the index comparison, because card is a view into its
    // current row and a step would invalidate it.
    if (identities && !identities->done() && identities->rowid() == record) identities->next();
  }
  // People has run out here, so whatever the cursor still holds lies beyond the last record.
  if (identities && cards) {
    for (; !identities->done(); identities->next()) ++tally.orphanUids;
  }
  if (index) {
    for (; !index->done(); index->next()) ++tally.extraInSearch;
  }
  return tally;
}

// "+1 555 0100" gives "15550100". One other character, or a + anywhere but at the start, makes the
// whole result empty, and so does text of separators alone. Callers take empty to mean that the
// text is no number.
std::string phoneDigits(std::string_view text) {
  std::string digits;
  for (std::size_t n = 0; n < text.size(); ++n) {
    const char c = text[n];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (!(c == ' ' || c == '-' || c == '.' || c == '(' || c == ')' || c == '/' ||
                 (c == '+' && n == 0))) {
      return {};
    }
  }
  return digits;
}

std::vector<std::string> searchWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // For the last word find gives npos, which is cut to the size of the text; pos then lands past
    // the end and the loop stops. Two spaces in a row give an empty word, which is dropped below.
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    std::string word = foldForSearch(text.substr(pos, end - pos));
    if (!word.empty()) words.push_back(std::move(word));
    pos = end + 1;
  }
  return words;
}

std::string searchTextOf(const SearchFields& fields, std::span<const std::string> cardValues) {
  std::string text;
  std::vector<std::string> folded;
  for (const std::string& field : fields) folded.push_back(foldForSearch(field));
  for (const std::string& value : cardValues) {
    std::string fold = foldForSearch(value);
    // Each card value is tested against the fields and against the card values taken before it, so
    // a value repeated in the card goes in once. The six fields themselves go in untested, even
    // when two are equal.
    if (!heldWhole(folded, fold)) folded.push_back(std::move(fold));
  }
  for (const std::string& value : folded) appendValue(text, value);
  return text;
}

// This must stay in step with searchQueryOf: the same marked term, or that of the digits, for
// every word. "555-0100" is found in the entry "15550100" through its digits "5550100". With no
// words the answer is true, whereas matching returns no records for none.
bool searchTextMatches(std::string_view text, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    bool found = text.find(markedTerm(word)) != std::string_view::npos;
    if (const std::string digits = phoneDigits(word); !found && !digits.empty() && digits != word)
      found = text.find(markedTerm(digits)) != std::string_view::npos;
    if (!found) return false;
  }
  return true;
}

bool recordMatches(const SearchFields& fields, const std::vector<std::string>& words) {
  return searchTextMatches(searchTextOf(fields), words);
}

// Each word is tried alone against the shown values, and the first one they lack is looked for in
// the others. A word that no other value holds either is passed over for the next. The value comes
// back as given, not folded.
std::optional<std::string> matchedValue(std::span<const std::string> shown,
                                        std::span<const std::string> others,
                                        const std::vector<std::string>& words) {
  std::string shownText;
  for (const std::string& value : shown) appendValue(shownText, foldForSearch(value));
  for (const std::string& word : words) {
    if (searchTextMatches(shownText, {word})) continue;
    for (const std::string& value : others) {
      std::string entry;
      appendValue(entry, foldForSearch(value));
      if (searchTextMatches(entry, {word})) return value;
    }
  }
  return std::nullopt;
}

std::string searchQueryOf(const std::vector<std::string>& words) {
  std::string query;
  for (const std::string& word : words) {
    std::string term = quotedTerm(markedTerm(word));
    // "555-0100" becomes ("555-0100" OR "5550100"). The brackets are needed because AND binds
    // tighter than OR in FTS5; without them a further word would be joined to the digits only.
    if (const std::string digits = phoneDigits(word); !digits.empty() && digits != word)
      term = "(" + term + " OR " + quotedTerm(markedTerm(digits)) + ")";
    query += (query.empty() ? "" : " AND ") + term;
  }
  return query;
}

void SearchIndex::build(const std::function<void(std::size_t done, std::size_t total)>& onProgress) {
  underSavepoint(db_, [&] {
    execute(db_, "DROP TABLE IF EXISTS KivoranSearch");
    forgetWhatWasLearnt();
    // The tokenizer can compare case exactly because both the stored text and the words looked for
    // have been through foldForSearch.
    execute(db_,
            "CREATE VIRTUAL TABLE KivoranSearch USING fts5(text, tokenize = 'trigram case_sensitive 1')");
    Statement count = prepare(db_, "SELECT count(*) FROM People");
    const auto total = static_cast<std::size_t>(singleInteger(count.get()));
    // The LEFT JOIN keeps records that have no card. Without the card table a NULL takes its
    // place, so the loop reads column 7 either way and gets an empty view where there is no card.
    Statement walk =
        prepare(db_, hasCards() ? "SELECT p.rowid, Nam, Tel, Notes, F4, F5, F6, c.card FROM People p "
                                  "LEFT JOIN KivoranCards c ON c.record = p.rowid"
                                : "SELECT rowid, Nam, Tel, Notes, F4, F5, F6, NULL FROM People");
    Statement insert = prepare(db_, "INSERT INTO KivoranSearch (rowid, text) VALUES (?1, ?2)");
    ResetOnExit resetWalk(walk.get());
    SearchFields fields;
    std::size_t done = 0;
    while (stepRow(walk.get())) {
      for (int n = 0; n < 6; ++n) fields[static_cast<std::size_t>(n)] = columnText(walk.get(), n + 1);
      // Reset at the end of every pass, since SQLite refuses to bind a statement that has been
      // stepped and not reset. The walk is reset only once, after the loop.
      ResetOnExit resetInsert(insert.get());
      bindInteger(insert.get(), 1, sqlite3_column_int64(walk.get(), 0));
      bindText(insert.get(), 2, searchTextOf(fields, cardValues(textOf(walk.get(), 7))));
      stepRow(insert.get());
      // The increment stands first in the condition so that done is counted even when there is no
      // onProgress.
      if (++done % kProgressStep == 0 && onProgress) onProgress(done, total);
    }
    // With 20,000 records the callback hears 20,000 twice, from the loop and from here. With none
    // it hears 0 of 0, so it must not divide by the total unchecked.
    if (onProgress) onProgress(done, total);
  });
}

bool SearchIndex::hasCards() const { return hasCardTable(db_); }

std::vector<std::string> SearchIndex::cardValuesOf(std::int64_t record) const {
  // Looked up first because SQLite cannot prepare a query on a table that does not exist.
  if (!hasCards()) return {};
  sqlite3_stmt* query = statement(cardOf_, "SELECT card FROM KivoranCards WHERE record = ?1");
  ResetOnExit reset(query);
  bindInteger(query, 1, record);
  return stepRow(query) ? cardValues(textOf(query, 0)) : std::vector<std::string>{};
}

// The text takes in whatever card KivoranCards holds for this rowid at the moment of the call.
// This is why PeopleTable::insert calls forget on the cards before it calls add. REPLACE lets the
// same call serve a new record and a changed one.
void SearchIndex::add(std::int64_t record, const SearchFields& fields) {
  if (!exists()) return;
  sqlite3_stmt* insert =
      statement(add_, "INSERT OR REPLACE INTO KivoranSearch (rowid, text) VALUES (?1, ?2)");
  const std::string text = searchTextOf(fields, cardValuesOf(record));
  ResetOnExit reset(insert);
  bindInteger(insert, 1, record);
  bindText(insert, 2, text);
  stepRow(insert);
}

void SearchIndex::remove(std::int64_t record) {
  if (!exists()) return;
  sqlite3_stmt* remove = statement(remove_, "DELETE FROM KivoranSearch WHERE rowid = ?1");
  ResetOnExit reset(remove);
  bindInteger(remove, 1, record);
  stepRow(remove);
}

void SearchIndex::refresh(std::int64_t record) {
  if (!exists()) return;
  sqlite3_stmt* query =
      statement(fieldsOf_, "SELECT Nam, Tel, Notes, F4, F5, F6 FROM People WHERE rowid = ?1");
  SearchFields fields;
  {
    ResetOnExit reset(query);
    bindInteger(query, 1, record);
    // If the record is not in People, the index is left as it is; taking its row out is the work
    // of remove.
    if (!stepRow(query)) return;
    // The fields are copied into strings, so they outlast the reset at the end of this block, and
    // the read is finished before add writes.
    for (int n = 0; n < 6; ++n) fields[static_cast<std::size_t>(n)] = columnText(query, n);
  }
  add(record, fields);
}

std::map<std::int64_t, std::string> SearchIndex::textsOf(const std::vector<std::int64_t>& records) const {
  std::map<std::int64_t, std::string> texts;
  const bool indexed = exists();
  // The card table matters only without the index, whose texts already contain the card values.
  const bool cards = !indexed && hasCards();
  constexpr std::size_t kBatch = 64;
  // 150 records make three queries, of 64, 64 and 22. An empty list makes none.
  for (std::size_t first = 0; first < records.size(); first += kBatch) {
    const std::size_t end = std::min(first + kBatch, records.size());
    std::string list;
    // The list differs from batch to batch, so each query is prepared anew. The rowids are
    // integers, so writing them into the SQL needs no quoting.
    for (std::size_t n = first; n < end; ++n) list += (n == first ? "" : ",") + std::to_string(records[n]);
    const std::string sql =
        indexed ? "SELECT rowid, text FROM KivoranSearch WHERE rowid IN (" + list + ")"
                : std::string("SELECT rowid, Nam, Tel, Notes, F4, F5, F6, ") +
                      (cards ? "(SELECT card FROM KivoranCards WHERE record = People.rowid)" : "NULL") +
                      " FROM People WHERE rowid IN (" + list + ")";
    Statement query = prepare(db_, sql);
    SearchFields fields;
    while (stepRow(query.get())) {
      const std::int64_t record = sqlite3_column_int64(query.get(), 0);
      if (indexed) {
        texts.emplace(record, std::string(textOf(query.get(), 1)));
        continue;
      }
      for (int n = 0; n < 6; ++n) fields[static_cast<std::size_t>(n)] = columnText(query.get(), n + 1);
      texts.emplace(record, searchTextOf(fields, cardValues(textOf(query.get(), 7))));
    }
  }
  return texts;
}

std::vector<std::int64_t> SearchIndex::matching(const std::vector<std::string>& words,
                                                std::size_t limit) const {
  std::vector<std::int64_t> found;
  if (words.empty()) return found;
  sqlite3_stmt* query = statement(
      matching_, "SELECT rowid FROM KivoranSearch WHERE KivoranSearch MATCH ?1 ORDER BY rowid LIMIT ?2");
  ResetOnExit reset(query);
  bindText(query, 1, searchQueryOf(words));
  // LIMIT takes a signed number, and a larger size_t would turn negative in the cast, which SQLite
  // reads as no limit.
  bindInteger(query, 2, static_cast<sqlite3_int64>(std::min<std::size_t>(limit, INT64_MAX)));
  while (stepRow(query)) found.push_back(sqlite3_column_int64(query, 0));
  return found;
}

// The last rowid of one slice is passed as after for the next: with matches 3, 8, 20 and a limit
// of 2, after 0 gives 3 and 8, and after 8 gives 20. As the place is a rowid and not an offset,
// records deleted between slices do not shift the rest.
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
  // Without words every record of People counts, although matching finds none for the same input.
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

// The tally must come from a pass with search set; otherwise its search counts are zero and say
// nothing about the index.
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
  // Stepped directly so that a failed check becomes a line of the result instead of ending the
  // call.
  const int code = sqlite3_step(structure.get());
  // The mask keeps the primary code of an extended one: 1032 & 0xFF is 8, SQLITE_READONLY.
  if (code != SQLITE_DONE && (code & 0xFF) != SQLITE_READONLY)
    found.push_back(std::string("the search index: ") + sqlite3_errmsg(db_));
  return found;
}

}  // namespace kivoran::records
