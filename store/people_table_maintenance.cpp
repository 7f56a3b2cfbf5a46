// SPDX-License-Identifier: MIT
// Maintenance: the checks, the repair of foreign objects, the index rebuild.
#include <sqlite3.h>

#include "store/people_table_impl.h"

namespace kivoran::records {

using namespace sqlite;
using detail::stampTextOrderVersion;
using detail::triggersAndViews;

std::vector<PeopleTable::SchemaObject> PeopleTable::foreignObjects() {
  return triggersAndViews(impl_->handle());
}

void PeopleTable::removeForeignObjects() {
  sqlite3* db = impl_->handle();
  inOneTransaction([&] {
    for (const SchemaObject& object : triggersAndViews(db)) {
      execute(db,
              "DROP " + std::string(object.type == "view" ? "VIEW " : "TRIGGER ") + quotedName(object.name));
    }
  });
}

std::string PeopleTable::integrityCheck() {
  sqlite3* db = impl_->handle();
  Statement check = prepare(db, "PRAGMA integrity_check");
  ResetOnExit reset(check.get());
  std::string report;
  while (stepRow(check.get())) report += (report.empty() ? "" : "\n") + columnText(check.get(), 0);
  return report;
}

CompanionTally PeopleTable::tallyCompanions() {
  sqlite3* db = impl_->handle();
  return records::tallyCompanions(db, impl_->cards->exists(), impl_->search->exists());
}

void PeopleTable::rebuildIndexes() {
  sqlite3* db = impl_->handle();
  impl_->readAhead.clear();  // read in the order the indexes had
  inOneTransaction([&] {
    execute(db, "REINDEX " + quotedName(kPeopleTableName));
    // The search index holds texts folded as the order folds them.
    if (impl_->search->exists()) impl_->search->build();
    stampTextOrderVersion(db);
  });
}

}  // namespace kivoran::records
