#include "commands/check_data_file.h"

#include "base/failure.h"
#include "records/card_identities.h"

namespace kivoran::commands {

std::string CheckReport::text() const {
  std::string text;
  for (const records::PeopleTable::SchemaObject& object : foreign) {
    text += std::string(records::kDataFileName) + " holds a " + object.type + " this program did not make: " +
            object.name + "\n";
  }
  if (removedForeign) {
    for (const records::PeopleTable::SchemaObject& object : foreign)
      text += "Removed the " + object.type + " " + object.name + ".\n";
  }
  for (const std::string& problem : identityProblems) text += problem + "\n";
  if (removedIdentities > 0)
    text += "Removed " + std::to_string(removedIdentities) + " UID" + (removedIdentities == 1 ? "" : "s") +
            " of records that no longer exist.\n";
  const bool listed = !foreign.empty() || !identityProblems.empty();
  for (const std::string& problem : identityProblemsAfter) text += "Still: " + problem + "\n";
  const bool repaired = (foreign.empty() || removedForeign) &&
                        (identityProblems.empty() || (repairedIdentities && identityProblemsAfter.empty()));
  // The verdict of the first check, unless the trigger lines stand for it.
  if (found != "ok" || (!rebuilt && (!listed || repaired))) text += found + "\n";
  if (rebuilt) text += "Rebuilt the indexes.\n" + afterRebuild + "\n";
  return text;
}

CheckReport checkDataFile(const ContactFolder& folder, bool repair) {
  records::PeopleTable table = folder.newTable();
  folder.open(table, {.readOnly = !repair, .foreignObjectsAllowed = true});
  CheckReport report;
  try {
    report.foreign = table.foreignObjects();
    report.found = table.integrityCheck();
    report.identityProblems = table.cards().problems();
    if (repair && !report.foreign.empty()) {
      table.removeForeignObjects();
      report.removedForeign = true;
    }
    if (repair && !report.identityProblems.empty()) {
      report.removedIdentities = table.cards().removeOrphans();
      report.repairedIdentities = true;
      report.identityProblemsAfter = table.cards().problems();
    }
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
