// SPDX-License-Identifier: MIT
// The example settings file installed with the documentation, read as the
// program reads a KIVORAN.CFG.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "services/settings_file.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::runKivoran;

const fs::path kExample = fs::path(KIVORAN_SOURCE_DIR) / "doc" / "examples" / "KIVORAN.CFG";
const FieldNames kExampleNames = {"Name", "Phone", "E-mail", "Address", "City", "Notes"};
constexpr std::size_t kLongestName = 10;  // what Configure lets the user type

// What Configure or Printer Setup would write back for the same settings,
// byte for byte, so that a user's first change touches only what changed.
TEST(ExampleSettings, IsTheLineTheProgramWritesForItsValues) {
  const SettingsValues values = readSettingsFile(kExample);
  EXPECT_EQ(values, (SettingsValues{"Name", "Phone", "E-mail", "Address", "City", "Notes", "LPT1"}));
  EXPECT_EQ(readWholeFile(kExample), writeSettingsLine(kExampleNames, "LPT1"));
  for (const auto& name : kExampleNames) EXPECT_LE(name.size(), kLongestName) << name;
}

// Copied into a folder, it names the fields of an export, and all six names
// travel as the vCard properties they are named after, the city as a part of
// the address.
TEST(ExampleSettings, NamesTheFieldsOfTheFolderItIsCopiedInto) {
  const testing::TempFolder folder;
  folder.write("KIVORAN.CFG", readWholeFile(kExample));
  testing::makeTable(folder.path(),
                     {{"Kim Lee", "555 0100", "kim@example.org", "1 Main St", "Springfield", "met at work"}});

  const auto csv = runKivoran({"-C", folder.path().string(), "export"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_THAT(csv.out, ::testing::StartsWith("Name,Phone,E-mail,Address,City,Notes\r\n"));

  const auto cards = runKivoran({"-C", folder.path().string(), "export", "--format", "vcard"});
  ASSERT_EQ(cards.status, 0) << cards.err;
  for (const char* line :
       {"FN:Kim Lee\r\n", "TEL:555 0100\r\n", "EMAIL:kim@example.org\r\n", "NOTE:met at work\r\n"})
    EXPECT_THAT(cards.out, HasSubstr(line));
  EXPECT_THAT(cards.out, HasSubstr("ADR:;;1 Main St;Springfield;;;\r\n"));
  EXPECT_THAT(cards.out, Not(HasSubstr("X-KIVORAN-FIELD")));
}

}  // namespace
}  // namespace kivoran
