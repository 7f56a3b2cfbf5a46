// SPDX-License-Identifier: MIT
// export --vdir: one file per record named by its UID, nothing rewritten
// when nothing changed, the files of deleted records removed and every
// other file left alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "commands/vdir_folder.h"
#include "store/people_table.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran::commands {
namespace {

namespace fs = std::filesystem;
using testing::runKivoran;
using testing::TempFolder;

// Each unsafe byte becomes a percent sign and two uppercase hex digits, so the two UTF-8 bytes of
// "ë" give two escapes. A dot is escaped only at the start: ".." gives "%2E." followed by the
// extension.
TEST(VdirFileName, IsTheUidWithUnsafeBytesEscapedAndNeverShared) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abc-123", "abc-123.vcf"},
      {"urn:uuid:0e7d5f3a-1111", "urn%3Auuid%3A0e7d5f3a-1111.vcf"},
      {"a/b", "a%2Fb.vcf"},
      {"..", "%2E..vcf"},
      {".hidden", "%2Ehidden.vcf"},
      {"50%", "50%25.vcf"},
      {"a b\tc", "a%20b%09c.vcf"},
      {"Zoë", "Zo%C3%AB.vcf"},
      {"x@example.org+1", "x@example.org+1.vcf"},
  };
  for (const auto& [uid, name] : cases) EXPECT_EQ(vdirFileName(uid), name) << uid;
  std::set<std::string> names;
  // This holds only because the percent sign is itself escaped: "a:b" gives "a%3Ab.vcf" while
  // "a%3Ab" gives "a%253Ab.vcf". With a bare percent sign both UIDs would land on one file, and
  // the set would hold fewer than six names.
  for (const char* uid : {"a:b", "a%3Ab", "a%253Ab", ".a", "%2Ea", "%252Ea"}) names.insert(vdirFileName(uid));
  EXPECT_EQ(names.size(), 6u) << "two UIDs never share a name";
}

class VdirExport : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::makeTable(folder_.path(), {{"Adams", "1"}, {"Baker", "2"}, {"Clark", "3"}});
    fs::create_directory(vdir_);
  }
  testing::CommandRun exportToVdir() {
    return runKivoran({"-C", folder_.path().string(), "export", "--vdir", vdir_.string()});
  }
  std::vector<std::string> files() const { return vdirCardFiles(vdir_); }

  TempFolder folder_;
  // Initialised from folder_, so it must stay declared after it.
  fs::path vdir_ = folder_ / "cards";
};

// A folder that is not there is made as mkdir -p makes it: its parents
// too, each with the modes the umask leaves.
TEST_F(VdirExport, MakesTheFolderAndItsParentsWithTheUmask) {
  const fs::path deep = folder_ / "new" / "cards";
  // The umask belongs to the whole process, so it is put back before the first assertion, which
  // may leave the test early.
  const mode_t before = ::umask(027);
  const testing::CommandRun run =
      runKivoran({"-C", folder_.path().string(), "export", "--vdir", deep.string()});
  ::umask(before);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(vdirCardFiles(deep).size(), 3u);
  // Modes 0777 without the bits of 027 leave 0750, for the parent as well as for the last folder.
  for (const fs::path& made : {folder_ / "new", deep})
    EXPECT_EQ(fs::status(made).permissions(), fs::perms(0750)) << made;
}

TEST_F(VdirExport, WritesACardPerRecordAndNothingWhenNothingChanged) {
  testing::CommandRun run = exportToVdir();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Exported 3 records to " + vdir_.string() + ": 3 files written, 0 removed.\n");
  ASSERT_EQ(files().size(), 3u);
  for (const std::string& name : files()) {
    const std::string card = *readCardFile(vdir_ / name, 1 << 20);
    EXPECT_TRUE(card.starts_with("BEGIN:VCARD\r\n") && card.ends_with("END:VCARD\r\n")) << card;
    // With the line break in front, UID matches only at the start of a line. The 6 used below is
    // the length of this search text: CR, LF and "UID:".
    const std::size_t uid = card.find("\r\nUID:");
    ASSERT_NE(uid, std::string::npos) << card;
    const std::string value = card.substr(uid + 6, card.find("\r\n", uid + 6) - uid - 6);
    EXPECT_EQ(vdirFileName(value), name) << "named by its UID";
  }
  std::vector<fs::file_time_type> times;
  for (const std::string& name : files()) times.push_back(fs::last_write_time(vdir_ / name));
  run = exportToVdir();
  EXPECT_EQ(run.out, "Exported 3 records to " + vdir_.string() + ": 0 files written, 0 removed.\n");
  std::vector<fs::file_time_type> again;
  for (const std::string& name : files()) again.push_back(fs::last_write_time(vdir_ / name));
  // Equal times also rule out a rewrite with the same bytes. The comparison goes by position, so
  // files() has to list the names in the same order both times.
  EXPECT_EQ(again, times) << "no file touched";
}

TEST_F(VdirExport, RemovesTheFilesOfDeletedRecordsOnlyAndLeavesEveryOtherFile) {
  ASSERT_EQ(exportToVdir().status, 0);
  // Taken before the foreign files are added, so the search for Clark's card looks at exported
  // files only.
  const std::vector<std::string> written = files();
  std::ofstream(vdir_ / "phone-made.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:x\r\nFN:X\r\nEND:VCARD\r\n";
  std::ofstream(vdir_ / "notes.txt") << "not a card";
  {
    // The enclosing block destroys the table before the next export runs on the same data file.
    records::PeopleTable table;
    table.open(folder_ / "KIVORAN.MDB");
    table.selectOrder(1);
    ASSERT_TRUE(table.seekEqual("Baker"));
    table.deleteCurrent();
    ASSERT_TRUE(table.seekEqual("Clark"));
    table.deleteCurrent();
  }
  // Clark's file was changed by someone after it was written: it stays.
  std::string clarkFile;
  for (const std::string& name : written) {
    if (readCardFile(vdir_ / name, 1 << 20)->find("FN:Clark") != std::string::npos) clarkFile = name;
  }
  ASSERT_FALSE(clarkFile.empty());
  {
    std::string card = *readCardFile(vdir_ / clarkFile, 1 << 20);
    // The card stays well formed with the extra line, but no longer matches what the export wrote.
    card.insert(card.find("END:VCARD"), "NOTE:kept by hand\r\n");
    std::ofstream(vdir_ / clarkFile, std::ios::trunc) << card;
  }
  const testing::CommandRun run = exportToVdir();
  // Adams is the one record left and its card is unchanged, so nothing is written. Baker's
  // untouched file is the one removed.
  EXPECT_EQ(run.out, "Exported 1 record to " + vdir_.string() + ": 0 files written, 1 removed.\n");
  EXPECT_EQ(run.status, 4);
  EXPECT_THAT(run.err, ::testing::HasSubstr("1 file was left as it is: changed in the folder since"));
  EXPECT_THAT(run.err, ::testing::HasSubstr(clarkFile + ": of a deleted record"));
  // The text file is not in this count, because files() lists cards only.
  EXPECT_EQ(files().size(), 3u) << "Adams, Clark's changed file and the phone's";
  EXPECT_TRUE(fs::exists(vdir_ / "phone-made.vcf"));
  EXPECT_TRUE(fs::exists(vdir_ / "notes.txt"));
  EXPECT_TRUE(fs::exists(vdir_ / clarkFile));
}

}  // namespace
}  // namespace kivoran::commands
