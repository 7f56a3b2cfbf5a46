// SPDX-License-Identifier: MIT
#include "support/card_folder.h"

#include <fstream>

#include "commands/vdir_folder.h"
#include "store/people_table.h"

namespace kivoran::testing {

namespace fs = std::filesystem;

// Gives each test three contacts and an empty card folder, runs the program's sync and export on
// them, and lets the test alter or inspect either side between runs. Card methods take file names
// relative to vdir_. The methods that edit records open the table for that one call, so no handle
// of theirs stays open while a command runs.
void CardFolderTest::SetUp() {
  folder_.write("KIVORAN.CFG", kCardFieldSettings);
  makeTable(folder_.path(), {{"Adams", "1"}, {"Baker", "2"}, {"Clark", "3"}});
  fs::create_directory(vdir_);
}

CommandRun CardFolderTest::sync(const std::vector<std::string>& more) const {
  std::vector<std::string> args = {"-C", folder_.path().string(), "sync", vdir_.string()};
  args.insert(args.end(), more.begin(), more.end());
  return runKivoran(args);
}

CommandRun CardFolderTest::exportToVdir(const std::vector<std::string>& more) const {
  std::vector<std::string> args = {"-C", folder_.path().string(), "export", "--vdir", vdir_.string()};
  args.insert(args.end(), more.begin(), more.end());
  return runKivoran(args);
}

std::vector<std::string> CardFolderTest::files() const { return commands::vdirCardFiles(vdir_); }

// The line end in the search keeps Adams from matching a card for Adamson. The first match wins;
// with none the name is empty.
std::string CardFolderTest::fileOf(std::string_view name) const {
  for (const std::string& file : files()) {
    if (read(file).find("FN:" + std::string(name) + "\r\n") != std::string::npos) return file;
  }
  return {};
}

std::string CardFolderTest::read(const std::string& file) const {
  // A card that can't be read gives the same result as an empty one.
  return commands::readCardFile(vdir_ / file, 16 << 20).value_or("");
}

void CardFolderTest::write(const std::string& file, std::string_view bytes) const {
  // Binary mode keeps line ends as given. The stream is a temporary, closed when the statement
  // ends, so the next command finds the bytes in the file.
  std::ofstream(vdir_ / file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> CardFolderTest::names() const {
  std::vector<std::string> found;
  for (const records::ContactValues& values : recordsIn(folder_.path())) found.push_back(values[0]);
  return found;
}

records::ContactValues CardFolderTest::record(std::string_view name) const {
  for (const records::ContactValues& values : recordsIn(folder_.path()))
    if (values[0] == name) return values;
  // The failure is recorded but doesn't stop the test, which goes on with empty values.
  ADD_FAILURE() << "no record " << name;
  return {};
}

void CardFolderTest::setField(std::string_view name, int n, std::string_view value) const {
  records::PeopleTable table;
  table.open(folder_ / "KIVORAN.MDB");
  table.selectOrder(1);
  ASSERT_TRUE(table.seekEqual(name)) << name;
  records::PeopleRecord record;
  // Reading first keeps the other fields as stored. Here n counts from 1, while ContactValues has
  // the name at 0.
  table.read(record);
  record.setField(n, value);
  table.updateCurrent(record);
}

void CardFolderTest::deleteRecord(std::string_view name) const {
  records::PeopleTable table;
  table.open(folder_ / "KIVORAN.MDB");
  table.selectOrder(1);
  ASSERT_TRUE(table.seekEqual(name)) << name;
  table.deleteCurrent();
}

}  // namespace kivoran::testing
