// SPDX-License-Identifier: MIT
#include "base/file_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace kivoran {
namespace {

namespace fs = std::filesystem;

using testing::TempFolder;

// One row of the table below: what the directory holds, the name asked for, and the spelling
// expected back. An empty found also stands for the second promise, that fileForName then answers
// with the wanted name itself.
struct LookupCase {
  std::vector<std::string> files;
  std::vector<std::string> directories;
  std::string wanted;
  std::string found;  // empty: nothing found
};

std::string describe(const LookupCase& c) {
  std::string text = "looking for " + c.wanted + " among files {";
  for (const std::string& file : c.files) text += " " + file;
  text += " } and directories {";
  for (const std::string& directory : c.directories) text += " " + directory;
  return text + " }";
}

// Rows whose names differ in nothing but case need a file system that keeps such names apart.
// Among several inexact spellings the lowest in byte order wins: "Kivoran.mdb" comes before
// "kIVORAN.MDB" because K is 0x4B and k is 0x6B.
TEST(FileLookup, FindsARegularFileWhateverTheCaseOfItsName) {
  const std::vector<LookupCase> cases = {
      {{"KIVORAN.MDB"}, {}, "KIVORAN.MDB", "KIVORAN.MDB"},
      {{"kivoran.mdb"}, {}, "KIVORAN.MDB", "kivoran.mdb"},
      {{"Kivoran.Mdb", "other.txt"}, {}, "KIVORAN.MDB", "Kivoran.Mdb"},
      {{}, {}, "KIVORAN.MDB", ""},
      {{"KIVORAN.MDB.bak", "KIVORAN.MD", "xKIVORAN.MDB"}, {}, "KIVORAN.MDB", ""},
      {{}, {"KIVORAN.MDB"}, "KIVORAN.MDB", ""},                          // a directory is not a file
      {{"kivoran.mdb"}, {"KIVORAN.MDB"}, "KIVORAN.MDB", "kivoran.mdb"},  // the file, not the directory
      {{".KIVORAN.MDB", ".kivoran.mdb"}, {}, "KIVORAN.MDB", ""},         // hidden files never count
      {{".KIVORAN.MDB"}, {}, ".KIVORAN.MDB", ""},
      {{"kivoran.mdb", "KIVORAN.MDB", "Kivoran.mdb"},
       {},
       "KIVORAN.MDB",
       "KIVORAN.MDB"},  // the exact spelling
      {{"kivoran.mdb", "Kivoran.mdb", "kIVORAN.MDB"}, {}, "KIVORAN.MDB", "Kivoran.mdb"},  // then the lowest
  };
  for (const LookupCase& c : cases) {
    // A new folder for each row, since a file left from the row before could match this one.
    TempFolder directory;
    for (const std::string& file : c.files) directory.write(file, "x");
    for (const std::string& sub : c.directories) fs::create_directory(directory.path() / sub);

    const std::optional<fs::path> found = findFileIgnoringCase(c.wanted, directory.path());
    if (c.found.empty()) {
      EXPECT_FALSE(found.has_value()) << describe(c) << " found " << found.value_or("");
      // With nothing to find, fileForName still gives a usable path: the wanted name, in its own
      // spelling, inside the directory.
      EXPECT_EQ(fileForName(c.wanted, directory.path()), directory.path() / c.wanted) << describe(c);
    } else {
      // value_or turns a missing result into an empty path, so the row fails with its description
      // instead of reading an empty optional.
      EXPECT_EQ(found.value_or(""), directory.path() / c.found) << describe(c);
      EXPECT_EQ(fileForName(c.wanted, directory.path()), directory.path() / c.found) << describe(c);
    }
  }
}

// The parent folder exists but "missing" was never made in it. The answer must be an empty
// optional; an exception would fail the test.
TEST(FileLookup, FindsNothingInAMissingDirectory) {
  TempFolder directory;
  EXPECT_FALSE(findFileIgnoringCase("KIVORAN.MDB", directory.path() / "missing").has_value());
}

}  // namespace
}  // namespace kivoran
