// SPDX-License-Identifier: MIT
#pragma once
// Finding records by any part of any field, as the text order sees them
// (case and accents aside): an FTS5 table of the trigram tokenizer,
// KivoranSearch, in the data file beside People, holding for each record
// its six fields and every text value of its kept card (store/card_value_reader.h),
// each folded (foldForSearch) with the start of every word marked; a value
// that is a number written with blanks, dashes, dots, brackets or slashes
// and perhaps a leading + (a phone number, a date) is held by its digits
// alone too. People and its indexes stay exactly as they are.
//
// The rule, for each word of the text looked for (words are parted by
// spaces; every word must match, in any field and any order): a word of
// three characters or more matches anywhere inside a field; a word of one
// or two characters matches the start of a word of a field (a trigram
// cannot see it elsewhere, and one typing "mü" means Müller); a word that
// is a number so written matches by its digits alone too ("555-0100" and
// "+15550100" find "+1 555 0100"). The marks
// make the short words trigrams too: two marks begin each field and follow
// each space, so "mu" is looked for as mark + "mu", "m" as two marks + "m".
//
// The table is made when first needed (build), and from then on every
// insert, update and delete of this program keeps it in step, in the same
// transaction. A data file without it (made before it, or by an import into
// a new file, which leaves it out to stay fast) is searched after build.
//
// Failures throw Failure with number error::kDatabase.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/side_table.h"
#include "store/sqlite_statement.h"

namespace kivoran::records {

inline constexpr std::string_view kSearchTableName = "KivoranSearch";
using SearchFields = std::array<std::string, 6>;

// The words of a text looked for, each folded; empty ones dropped. Pure.
std::vector<std::string> searchWords(std::string_view text);

// The digits of a folded text that is a number written with blanks,
// dashes, dots, brackets or slashes and perhaps a leading +; empty for any
// other text. Pure.
std::string phoneDigits(std::string_view text);

// What the index holds for a record: its fields, then the values of its
// card that are not among them already. Pure.
std::string searchTextOf(const SearchFields& fields, std::span<const std::string> cardValues = {});

// Whether a text of the index holds every word by the rule above: what the
// index finds, told from the text itself. Pure.
bool searchTextMatches(std::string_view text, const std::vector<std::string>& words);
// The same for a record of these fields and no card.
bool recordMatches(const SearchFields& fields, const std::vector<std::string>& words);

// What to show of a match beside the values shown of it: the first of the
// others that holds a word none of the shown values holds; none when the
// shown values hold every word. Pure.
std::optional<std::string> matchedValue(std::span<const std::string> shown,
                                        std::span<const std::string> others,
                                        const std::vector<std::string>& words);

// The FTS5 query of the words (empty for no words). Pure.
std::string searchQueryOf(const std::vector<std::string>& words);

// The check of the tables beside People, the UID table (card_identities.h)
// and this index, in one pass: People, KivoranCards and KivoranSearch are
// each read once, in rowid order, side by side, so that the check costs a
// sequential read of each and no seek.
// What the pass counts.
struct CompanionTally {
  // KivoranCards: rows of records that no longer exist, rows with an empty UID.
  std::int64_t orphanUids = 0, emptyUids = 0;
  // KivoranSearch: records it lacks, rows of records that no longer exist,
  // rows whose text is not the record's.
  std::int64_t missingFromSearch = 0, extraInSearch = 0, staleInSearch = 0;
};

// The pass over the tables asked for; those not asked for (or not there)
// are not read, and People only for their rowids unless the search index is
// checked.
CompanionTally tallyCompanions(sqlite3* db, bool cards, bool search);

class SearchIndex : public SideTable {
 public:
  // Works on the connection of a PeopleTable, which outlives it.
  explicit SearchIndex(sqlite3* db) : SideTable(db, kSearchTableName) {}

  // Makes the table from every record of People, in one transaction (or as
  // part of the one open); onProgress is told the records done and the
  // records in all, every ten thousand and at the end. A table already there
  // is made again.
  void build(const std::function<void(std::size_t done, std::size_t total)>& onProgress = {});

  // Keeping it in step: nothing when the table is not there. The record's
  // kept card, if it has one, is read from KivoranCards.
  void add(std::int64_t record, const SearchFields& fields);
  void remove(std::int64_t record);
  // After the record's card was kept anew: its text made again from People
  // and the card.
  void refresh(std::int64_t record);

  // What the index holds of each of these records (or, without the table,
  // would hold): by rowid, for those that exist. A query for up to 64 at a
  // time.
  std::map<std::int64_t, std::string> textsOf(const std::vector<std::int64_t>& records) const;

  // The records (rowids, ascending) that match every word, at most limit of
  // them. The table must exist.
  std::vector<std::int64_t> matching(const std::vector<std::string>& words, std::size_t limit) const;
  // The same, of the records after rowid `after` only: the matches a slice
  // at a time, each slice a query of its own.
  std::vector<std::int64_t> matchingAfter(const std::vector<std::string>& words, std::int64_t after,
                                          std::size_t limit) const;
  // How many records match every word.
  std::size_t countMatching(const std::vector<std::string>& words) const;

  // What check finds: records missing from the index, rows of the index of
  // records that no longer exist, rows whose text is not the record's. One
  // problem a line; empty when sound or when the table is not there.
  std::vector<std::string> problems() const;
  // The same from the counts of a pass that looked at the index
  // (tallyCompanions), which may have looked at the UID table too.
  std::vector<std::string> problems(const CompanionTally& tally) const;

 private:
  bool hasCards() const;
  std::vector<std::string> cardValuesOf(std::int64_t record) const;

  mutable sqlite::Statement add_, remove_, matching_, matchingAfter_, count_, cardOf_, fieldsOf_;
};

}  // namespace kivoran::records
