#include "commands/check_data_file.h"

#include "base/failure.h"
#include "records/people_table.h"

namespace kivoran::commands {

CheckReport checkDataFile(const ContactFolder& folder, bool repair) {
  records::PeopleTable table = folder.newTable();
  folder.open(table);
  CheckReport report;
  try {
    report.found = table.integrityCheck();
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
