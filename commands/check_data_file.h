#pragma once
// kivoran check: SQLite's integrity check of the data file with the text
// order registered (a plain sqlite3 shell cannot check the file: it does not
// know the order its indexes are sorted by), and the repair of its indexes.
#include <string>

#include "commands/contact_folder.h"

namespace kivoran::commands {

struct CheckReport {
  std::string found;         // "ok", or the problems found, one a line
  bool rebuilt = false;      // the indexes were rebuilt
  std::string afterRebuild;  // the check after the rebuild

  bool sound() const { return (rebuilt ? afterRebuild : found) == "ok"; }
};

// Checks the folder's data file; with repair, a file with problems has its
// six indexes rebuilt from the table and is checked again. A sound file is
// never written to. Throws Failure when there is no data file or it cannot
// be opened (not a data file, locked past the busy time-out).
CheckReport checkDataFile(const ContactFolder& folder, bool repair);

}  // namespace kivoran::commands
