// SPDX-License-Identifier: MIT
#include "support/contact_tables.h"

#include <sstream>

#include "commands/command_line.h"
#include "store/people_record.h"
#include "store/people_table.h"

namespace kivoran::testing {

namespace fs = std::filesystem;
using records::PeopleRecord;
using records::PeopleTable;

// Fills and reads back a people table in a test's folder, and runs the command line in-process on
// string streams. makeTable and recordsIn each use their own PeopleTable on the same file name, so
// a test can run a command between them and compare.
void makeTable(const fs::path& folder, const Records& records) {
  PeopleTable table;
  table.create(folder / records::kDataFileName);
  table.selectIndex("NamIndex");
  // Asking for the first record again after each deletion ends the loop once the table is empty,
  // before anything is inserted.
  table.inOneTransaction([&] {
    while (table.first()) table.deleteCurrent();
    for (const records::ContactValues& values : records) {
      PeopleRecord record;
      // Fields count from 1 but the array from 0, so field 1 takes values[0].
      for (int n = 1; n <= PeopleRecord::kFieldCount; ++n)
        record.setField(n, values[static_cast<std::size_t>(n - 1)]);
      table.insert(record);
    }
  });
}

Records recordsIn(const fs::path& folder) {
  PeopleTable table;
  table.open(folder / records::kDataFileName);
  Records found;
  table.forEachInOrder("NamIndex", [&](const PeopleTable::StoredFields& fields) { found.push_back(fields); });
  return found;
}

CommandRun runKivoran(const std::vector<std::string>& args, const std::string& input) {
  std::istringstream in(input);
  return runKivoran(args, in);
}

CommandRun runKivoran(const std::vector<std::string>& args, std::istream& in) {
  // The pointers borrow from args, which must stay unchanged during the run; {"sync", "x"} gives a
  // count of 3.
  std::vector<const char*> argv = {"kivoran"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out, err;
  CommandRun run;
  const commands::CommandStreams streams{in, out, err, false};
  // The callback only notes the folder and returns 0, so no form opens.
  run.status = commands::runCommandLine(static_cast<int>(argv.size()), argv.data(), streams, "1.3",
                                        [&](const fs::path& folder) {
                                          run.formStarted = true;
                                          run.formFolder = folder;
                                          return 0;
                                        });
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace kivoran::testing
