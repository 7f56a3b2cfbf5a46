#pragma once
// The check of the tables beside People, the UID table (card_identities.h)
// and the search index (search_index.h), in one pass: People, KivoranCards
// and KivoranSearch are each read once, in rowid order, side by side, so
// that the check costs a sequential read of each and no seek.
//
// Failures throw Failure with number error::kDatabase.
#include <cstdint>

#include "records/sqlite_statement.h"

namespace kivoran::records {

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

}  // namespace kivoran::records
