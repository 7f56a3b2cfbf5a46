// SPDX-License-Identifier: MIT
// Groups: a Groups or Categories field takes a card's CATEGORIES on import
// and gives them back as CATEGORIES, each name its own, on export.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "formats/group_list.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran::commands {
namespace {

using testing::CommandRun;
using testing::runKivoran;
using testing::TempFolder;

// Checks first the functions that split, match and escape a list of group names, then the same
// rules through the commands: a card's CATEGORIES go into a field on import and come out of it
// again on export.
TEST(GroupNames, ArePartedByCommasAndMatchedWhole) {
  EXPECT_EQ(records::groupNamesOf(" friends ,Work,,  "), (std::vector<std::string>{"friends", "Work"}));
  // Letter case and accents do not count, but the name has to match in full.
  EXPECT_TRUE(records::namesGroup("Friends, Élan", "elan"));
  EXPECT_FALSE(records::namesGroup("Friendship", "friends"));
  EXPECT_FALSE(records::namesGroup("", ""));
  // A comma parts two names and stays bare, while a semicolon or backslash belongs to a name and
  // is escaped. Blanks around a name are dropped.
  EXPECT_EQ(records::categoriesValueOf("a;b, c\\d ,e"), "a\\;b,c\\\\d,e");
}

TEST(Groups, TravelAsCategories) {
  for (const char* name : {"Groups", "Categories"}) {
    TempFolder folder;
    folder.write("KIVORAN.CFG", std::string("\"Name\",\"") + name + "\",\"\",\"\",\"\",\"\",\"LPT1\"\r\n");
    folder.write("in.vcf",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nCATEGORIES:friends,Work\r\nEND:VCARD\r\n"
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nEND:VCARD\r\n");
    ASSERT_EQ(runKivoran({"-C", folder.path().string(), "import", "in.vcf"}).status, 0) << name;
    EXPECT_EQ(testing::recordsIn(folder.path()),
              (testing::Records{{"Anna", "friends,Work", "", "", "", ""}, {"Bob", "", "", "", "", ""}}))
        << name;
    testing::makeTable(folder.path(), {{"Carl", "family, old friends", "", "", "", ""}});
    const CommandRun run = runKivoran({"-C", folder.path().string(), "export", "--format", "vcard"});
    // The line breaks on both sides make CATEGORIES a line of its own, with the blank after the
    // comma gone.
    EXPECT_THAT(run.out, ::testing::HasSubstr("\r\nCATEGORIES:family,old friends\r\n")) << name;
  }
}

}  // namespace
}  // namespace kivoran::commands
