// SPDX-License-Identifier: MIT
#pragma once
// kivoran check: SQLite's integrity check of the data file with the text
// order registered (a plain sqlite3 shell cannot check the file: it does not
// know the order its indexes are sorted by), the triggers and views that
// this program never makes, and the repair of both.
#include <string>
#include <vector>

#include "commands/contact_folder.h"
#include "store/people_table.h"

namespace kivoran::commands {

struct CheckReport {
  std::vector<records::PeopleTable::SchemaObject> foreign;  // triggers and views found
  std::vector<std::string> companionProblems;               // of the UID table, search index, sync state
  std::int64_t removedIdentities = 0;                       // UIDs of deleted records removed
  std::size_t removedStateRows = 0;                         // sync state rows naming no card file
  bool rebuiltSearch = false;                               // the search index was made again
  bool repairedCompanions = false;                          // both were repaired
  std::vector<std::string> companionProblemsAfter;          // what the repair left
  std::string found;                                        // "ok", or the problems found, one a line
  bool removedForeign = false;                              // the triggers and views were dropped
  bool rebuilt = false;                                     // the indexes were rebuilt
  std::string afterRebuild;                                 // the check after the rebuild

  bool sound() const {
    return (foreign.empty() || removedForeign) &&
           (repairedCompanions ? companionProblemsAfter : companionProblems).empty() &&
           (rebuilt ? afterRebuild : found) == "ok";
  }
  // What the command prints: a line per trigger or view (and what was done
  // with it), the problems, the rebuild, and the verdict.
  std::string text() const;
};

// Checks the folder's data file, which it only reads, its UID table (every
// UID held by one record, every row of it belonging to a record), its
// search index (every record in it as it stands) and its sync state (every
// file it names a plain card file name). With repair, the triggers and
// views are dropped, the UIDs of records that no longer exist and the rows
// of the sync state that name no card file are removed, a search index
// with problems is made again, and a file with problems has its six indexes
// rebuilt from the table and is checked again. A sound file is never
// written to. Throws Failure when there is no data file or it cannot be
// opened (not a data file, locked past the busy time-out).
CheckReport checkDataFile(const ContactFolder& folder, bool repair);

}  // namespace kivoran::commands
