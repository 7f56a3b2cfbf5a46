// SPDX-License-Identifier: MIT
#include "commands/check_data_file.h"

#include "base/failure.h"
#include "store/card_identities.h"
#include "store/search_index.h"
#include "store/sync_state.h"

namespace kivoran::commands {

// Checks a data file in up to two rounds and turns the result into lines of text. checkDataFile
// first gathers foreign objects, the integrity verdict and the companion problems, then, if asked
// to repair, acts only on what was found and records each step in the CheckReport. Text is built
// from that report alone, without touching the table. Findings come first, then what was removed
// or made again, then what is still wrong, and the integrity verdict last.
std::string CheckReport::text() const {
  std::string text;
  for (const records::PeopleTable::SchemaObject& object : foreign) {
    text += std::string(records::kDataFileName) + " holds a " + object.type +
            " this program did not make: " + object.name + "\n";
  }
  if (removedForeign) {
    for (const records::PeopleTable::SchemaObject& object : foreign)
      text += "Removed the " + object.type + " " + object.name + ".\n";
  }
  for (const std::string& problem : companionProblems) text += problem + "\n";
  if (removedIdentities > 0)
    text += "Removed " + std::to_string(removedIdentities) + " UID" + (removedIdentities == 1 ? "" : "s") +
            " of records that no longer exist.\n";
  if (removedStateRows > 0)
    text += "Removed " + std::to_string(removedStateRows) + " row" + (removedStateRows == 1 ? "" : "s") +
            " of the sync state that named no card file of its folder.\n";
  if (rebuiltSearch) text += "Made the search index again.\n";
  for (const std::string& problem : companionProblemsAfter) text += "Still: " + problem + "\n";
  const bool listed = !foreign.empty() || !companionProblems.empty();
  // Decides whether a bare "ok" may be printed. One foreign trigger left in place makes listed
  // true and repaired false, so "ok" is held back; once the trigger is removed, repaired is true
  // and "ok" appears.
  const bool repaired = (foreign.empty() || removedForeign) &&
                        (companionProblems.empty() || (repairedCompanions && companionProblemsAfter.empty()));
  // The verdict of the first check, unless the trigger lines stand for it.
  if (found != "ok" || (!rebuilt && (!listed || repaired))) text += found + "\n";
  if (rebuilt) text += "Rebuilt the indexes.\n" + afterRebuild + "\n";
  return text;
}

CheckReport checkDataFile(const ContactFolder& folder, bool repair) {
  records::PeopleTable table = folder.newTable();
  // Without repair the handle is read-only, so each writing step below has to stay behind a test
  // of repair.
  folder.open(table, {.readOnly = !repair, .foreignObjectsAllowed = true});
  CheckReport report;
  try {
    report.foreign = table.foreignObjects();
    report.found = table.integrityCheck();
    // The UID table and the search index in one pass.
    const records::CompanionTally tally = table.tallyCompanions();
    report.companionProblems = table.cards().problems(tally);
    const std::vector<std::string> searchProblems = table.search().problems(tally);
    report.companionProblems.insert(report.companionProblems.end(), searchProblems.begin(),
                                    searchProblems.end());
    const std::vector<std::string> stateProblems = table.syncState().problems();
    report.companionProblems.insert(report.companionProblems.end(), stateProblems.begin(),
                                    stateProblems.end());
    // Foreign objects go before the other repairs, so that no foreign trigger is there to fire on
    // the deletes that follow.
    if (repair && !report.foreign.empty()) {
      table.removeForeignObjects();
      report.removedForeign = true;
    }
    if (repair && !report.companionProblems.empty()) {
      // One transaction, so the three repairs are kept or dropped together. Both removals run
      // whichever list had a problem and may remove nothing; the search index is built again only
      // for problems of its own.
      table.inOneTransaction([&] {
        report.removedIdentities = table.cards().removeOrphans();
        report.removedStateRows = table.syncState().removeUnsafeRows();
        if (!searchProblems.empty()) table.search().build();
      });
      report.rebuiltSearch = !searchProblems.empty();
      report.repairedCompanions = true;
      // Counted afresh, because the first tally describes the table as it was before the repair.
      const records::CompanionTally after = table.tallyCompanions();
      report.companionProblemsAfter = table.cards().problems(after);
      const std::vector<std::string> searchAfter = table.search().problems(after);
      report.companionProblemsAfter.insert(report.companionProblemsAfter.end(), searchAfter.begin(),
                                           searchAfter.end());
      const std::vector<std::string> stateAfter = table.syncState().problems();
      report.companionProblemsAfter.insert(report.companionProblemsAfter.end(), stateAfter.begin(),
                                           stateAfter.end());
    }
    // Goes by the verdict taken before any repair. The rebuild comes last, so the second integrity
    // check also covers what the steps above wrote.
    if (repair && report.found != "ok") {
      table.rebuildIndexes();
      report.rebuilt = true;
      report.afterRebuild = table.integrityCheck();
    }
  } catch (const Failure& failure) {
    throw namingDataFile(failure);
  }
  return report;
}

}  // namespace kivoran::commands
