// SPDX-License-Identifier: MIT
// Where the help file is looked for: the current folder first, then the
// installed place, then beside the program; the first that has it wins.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "services/help_file.h"
#include "support/temp_folder.h"

namespace kivoran {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(HelpFileLookup, TheCurrentFolderComesFirstAndTheProgramsOwnLast) {
  const std::vector<fs::path> folders = helpFileFolders();
  ASSERT_GE(folders.size(), 2u);
  EXPECT_EQ(folders.front(), fs::current_path());
  EXPECT_EQ(folders.back(), fs::read_symlink("/proc/self/exe").parent_path());
  for (const fs::path& folder : folders) EXPECT_TRUE(folder.is_absolute()) << folder;
}

TEST(HelpFileLookup, TakesTheFirstFolderThatHasTheFileInAnyCase) {
  TempFolder empty, second, third;
  second.write("kivoran.hlp", "<1\r\n>\r\n");
  third.write("KIVORAN.HLP", "<1\r\n>\r\n");
  EXPECT_EQ(locateHelpFile("KIVORAN.HLP", {empty.path(), second.path(), third.path()}),
            second.path() / "kivoran.hlp");
  EXPECT_EQ(locateHelpFile("KIVORAN.HLP", {third.path(), second.path()}), third.path() / "KIVORAN.HLP");
  EXPECT_EQ(locateHelpFile("KIVORAN.HLP", {empty.path()}), std::nullopt);
  EXPECT_EQ(locateHelpFile("KIVORAN.HLP", {}), std::nullopt);
}

}  // namespace
}  // namespace kivoran
