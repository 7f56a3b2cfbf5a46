// SPDX-License-Identifier: MIT
#pragma once
// Data files filled and read back by the tests of the sub-commands, and the
// command line run in the test's own process.
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

#include "formats/contact_fields.h"

namespace kivoran::testing {

using Records = std::vector<records::ContactValues>;

// A new data file in the folder holding these records only, added in order.
void makeTable(const std::filesystem::path& folder, const Records& records);

// Every record of the folder's data file in the order of field 1, equal
// values in the order they were added.
Records recordsIn(const std::filesystem::path& folder);

// One run of the command line: its status and what it wrote.
struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
  bool formStarted = false;
  std::filesystem::path formFolder;  // where the form was started
};

// Runs "kivoran args..." with input as standard input.
CommandRun runKivoran(const std::vector<std::string>& args, const std::string& input = "");
CommandRun runKivoran(const std::vector<std::string>& args, std::istream& input);

}  // namespace kivoran::testing
