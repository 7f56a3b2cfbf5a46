// SPDX-License-Identifier: MIT
// kivoran export, and export then import: the same records come back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "base/utf8.h"
#include "commands/contact_folder.h"
#include "commands/export_contacts.h"
#include "commands/export_output.h"
#include "formats/contact_fields.h"
#include "store/data_file_failure.h"
#include "store/people_record.h"
#include "store/people_table.h"
#include "support/case_name.h"
#include "support/contact_tables.h"
#include "support/escaped_bytes.h"
#include "support/locked_data_file.h"
#include "support/temp_folder.h"
#include "support/throws_failure.h"

namespace kivoran::commands {
namespace {

using namespace std::chrono_literals;
using testing::CommandRun;
using ::testing::HasSubstr;
using testing::makeTable;
using testing::Records;
using testing::recordsIn;
using testing::runKivoran;
using testing::TempFolder;
using testing::ThrowsFailure;

const std::string kThirtyFive = "Thirty-five characters, exactly 35.";

// What a table can hold that needs care on the way out and back in.
Records awkwardRecords() {
  return {
      {"Smith, John", "say \"hi\"", "", "", "", ""},
      {"Zoë Ærøskøbing", "Ça va", "日本語", "", "", "x"},
      {kThirtyFive, kThirtyFive, kThirtyFive, kThirtyFive, kThirtyFive, kThirtyFive},
      {"", "", "", "", "", ""},
      {"  leading spaces", "a;b\\c", "BEGIN:VCARD", "=41 not QP", "x:y", ","},
  };
}

std::string exportOf(const TempFolder& folder, const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"-C", folder.path().string(), "export"};
  args.insert(args.end(), options.begin(), options.end());
  const CommandRun run = runKivoran(args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return run.out;
}

struct RoundTripCase {
  const char* what;
  std::vector<std::string> options;
  std::string settings;  // empty: no settings file
};

class ExportImportRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ExportImportRoundTrip, AnEmptyFolderGetsTheSameRecords) {
  const RoundTripCase& c = GetParam();
  TempFolder source, target;
  if (!c.settings.empty()) {
    source.write("KIVORAN.CFG", c.settings);
    target.write("KIVORAN.CFG", c.settings);
  }
  makeTable(source.path(), awkwardRecords());
  // A line break cannot be typed into a field; one that comes in with a
  // file is a space in the table and stays one.
  source.write("first.csv", "a,b\r\n\"two\r\nlines\",\"x\ny\"\r\n");
  ASSERT_EQ(runKivoran({"-C", source.path().string(), "import", "first.csv"}).status, 0);
  ASSERT_THAT(recordsIn(source.path()),
              ::testing::Contains(records::ContactValues{"two lines", "x y", "", "", "", ""}));

  target.write("exported", exportOf(source, c.options));
  const CommandRun run = runKivoran({"-C", target.path().string(), "import", "exported"});
  ASSERT_EQ(run.status, 0) << run.err;
  // All but the blank record, which an import skips.
  EXPECT_THAT(run.out, HasSubstr("Imported 6 records"));
  EXPECT_THAT(run.out, ::testing::Not(HasSubstr("cut")));
  Records expected = recordsIn(source.path());
  std::erase(expected, records::ContactValues{});
  EXPECT_EQ(recordsIn(target.path()), expected);
}

const std::string kNamedSettings =
    "\"Name\",\"Phone\",\"Notes\",\"City\",\"Company\",\"E-mail\",\"LPT1\"\r\n";

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportImportRoundTrip,
    ::testing::Values(RoundTripCase{"CSV under the default names", {}, ""},
                      RoundTripCase{"CSV under named fields", {"--format", "csv"}, kNamedSettings},
                      RoundTripCase{"vCard under the default names", {"--format", "vcard"}, ""},
                      RoundTripCase{"vCard under named fields", {"--format", "vcard"}, kNamedSettings}),
    testing::CaseName());

// Bytes a table can hold that are not text: from an old file, or written by
// another program.
Records recordsWithBytesThatAreNotText() {
  return {{"Bj\xF6rk", "\x1B[2Jcleared", "", "", "", ""},
          {"Émile Zola", "Zoë", "Ærøskøbing", "", "", ""},
          {"Ça va", "", "", "", "", "日本語"}};
}

// Whether the text's only control characters are CR LF pairs.
bool controlsAreLineEnds(std::string_view text) {
  const std::u32string characters = toUtf32(text);
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    if (c == U'\r' && i + 1 < characters.size() && characters[i + 1] == U'\n') {
      ++i;
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      return false;
    }
  }
  return true;
}

TEST(ExportCommand, WritesPlainUtf8AndTellsWhatItReplaced) {
  TempFolder folder;
  folder.write("KIVORAN.CFG",
               "\"Na\x1Bme\",\"Phone\",\"Notes\",\"City\",\"Company\",\"E-mail\",\"LPT1\"\r\n");
  makeTable(folder.path(), recordsWithBytesThatAreNotText());
  for (const char* format : {"csv", "vcard"}) {
    SCOPED_TRACE(format);
    const CommandRun run = runKivoran({"-C", folder.path().string(), "export", "--format", format});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(records::isWellFormedUtf8(run.out)) << testing::escapedBytes(run.out);
    EXPECT_TRUE(controlsAreLineEnds(run.out)) << testing::escapedBytes(run.out);
    EXPECT_THAT(run.out, HasSubstr("Bj\uFFFDrk"));
    EXPECT_THAT(run.out, HasSubstr(" [2Jcleared"));
    EXPECT_THAT(run.out, HasSubstr("Ærøskøbing"));
    EXPECT_EQ(run.err,
              "kivoran: 1 byte that was not UTF-8 went out as U+FFFD\n"
              "kivoran: 2 control characters went out as spaces\n");
  }
}

// The pipe the README shows: a byte that is not UTF-8 in one record leaves
// the accents of every other record as they are.
TEST(ExportImportRoundTrip, ThroughAPipeEveryAccentSurvivesAByteThatIsNotUtf8) {
  for (const char* format : {"csv", "vcard"}) {
    SCOPED_TRACE(format);
    TempFolder source, target;
    makeTable(source.path(), recordsWithBytesThatAreNotText());
    const CommandRun exported = runKivoran({"-C", source.path().string(), "export", "--format", format});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const CommandRun imported = runKivoran({"-C", target.path().string(), "import", "-"}, exported.out);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(recordsIn(target.path()), (Records{{"Bj\uFFFDrk", " [2Jcleared", "", "", "", ""},
                                                 {"Ça va", "", "", "", "", "日本語"},
                                                 {"Émile Zola", "Zoë", "Ærøskøbing", "", "", ""}}));
  }
}

TEST(ExportCommand, WritesAHeaderOfTheFieldNamesAndOneCrLfRowPerRecord) {
  TempFolder folder;
  folder.write("KIVORAN.CFG", kNamedSettings);
  makeTable(folder.path(), {{"Lee, Ann", "555", "", "", "", ""}, {"Brown", "", "", "", "", "b@example.com"}});
  EXPECT_EQ(exportOf(folder),
            "Name,Phone,Notes,City,Company,E-mail\r\n"
            "Brown,,,,,b@example.com\r\n"
            "\"Lee, Ann\",555,,,,\r\n");
  // Every card has a UID, made the first time it leaves and the same ever
  // after.
  const std::string cards = exportOf(folder, {"--format", "vcard", "--sort", "2"});
  const std::regex uid("UID:urn:uuid:[0-9a-f-]{36}\r\n");
  EXPECT_EQ(std::regex_replace(cards, uid, "UID\r\n"),
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Brown\r\nUID\r\nEMAIL:b@example.com\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Lee\\, Ann\r\nUID\r\nTEL:555\r\nEND:VCARD\r\n");
  EXPECT_EQ(exportOf(folder, {"--format", "vcard", "--sort", "2"}), cards);
}

// A cell a spreadsheet would run goes out behind a ', field names too, only
// when asked: by default a phone number keeps its "+".
TEST(ExportCommand, SpreadsheetSafeGuardsTheCellsThatBeginLikeAFormula) {
  TempFolder folder;
  folder.write("KIVORAN.CFG", "\"=Name\",\"Phone\",\"Notes\",\"City\",\"@Company\",\"E-mail\",\"LPT1\"\r\n");
  makeTable(folder.path(), {{"=HYPERLINK(\"x\")", "+49 30 1234", "-2+3", "@SUM(A1)", "a=b", "'quoted"}});
  EXPECT_EQ(exportOf(folder, {"--spreadsheet-safe"}),
            "'=Name,Phone,Notes,City,'@Company,E-mail\r\n"
            "\"'=HYPERLINK(\"\"x\"\")\",'+49 30 1234,'-2+3,'@SUM(A1),a=b,'quoted\r\n");
  EXPECT_EQ(exportOf(folder),
            "=Name,Phone,Notes,City,@Company,E-mail\r\n"
            "\"=HYPERLINK(\"\"x\"\")\",+49 30 1234,-2+3,@SUM(A1),a=b,'quoted\r\n");
}

TEST(ExportCommand, SortsByTheTextOrderOfTheFieldChosenEqualValuesInTheOrderAdded) {
  TempFolder folder;
  makeTable(folder.path(), {{"1", "smith", "", "", "", ""},
                            {"2", "Émile", "", "", "", ""},
                            {"3", "[none]", "", "", "", ""},
                            {"4", "Smith", "", "", "", ""},
                            {"5", "adams", "", "", "", ""}});
  const std::string byTel = exportOf(folder, {"--sort", "2"});
  EXPECT_EQ(byTel.substr(byTel.find("\r\n") + 2),
            "3,[none],,,,\r\n5,adams,,,,\r\n2,Émile,,,,\r\n1,smith,,,,\r\n4,Smith,,,,\r\n");
  EXPECT_EQ(exportOf(folder), exportOf(folder, {"--sort", "1"}));
}

TEST(ExportCommand, FailsWithStatusOneWithoutADataFileOrWhileTheFileStaysLocked) {
  TempFolder folder;
  CommandRun run = runKivoran({"-C", folder.path().string(), "export"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kivoran: no data file KIVORAN.MDB in " + folder.path().string() + "\n");
  EXPECT_EQ(run.out, "");

  makeTable(folder.path(), {{"Ann", "", "", "", "", ""}});
  testing::LockedDataFile form(folder / "KIVORAN.MDB");
  std::ostringstream out;
  EXPECT_THAT([&] { exportContacts(ContactFolder(folder.path(), 50ms), {}, out); },
              ThrowsFailure(error::kDatabase, ::testing::StrEq(std::string(records::kDataFileInUse))));
  EXPECT_EQ(out.str(), "") << "half an export was written";
}

TEST(ExportCommand, AnOutputThatFailsIsAFailure) {
  TempFolder folder;
  makeTable(folder.path(), {{"Ann", "", "", "", "", ""}});
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  EXPECT_THAT([&] { exportContacts(ContactFolder(folder.path()), {}, out); },
              ThrowsFailure(error::kDeviceIoError, HasSubstr("cannot write")));
}

// Enough records for many buffers of a kilobyte, some needing care.
Records manyRecords() {
  Records records;
  for (int i = 0; i < 400; ++i) {
    records.push_back({"Name " + std::to_string(i * 7919 % 400), i % 3 ? "555 " + std::to_string(i) : "",
                       i % 5 ? "" : "say \"hi\", then; go", "Zoë", "", std::to_string(i)});
  }
  return records;
}

// The text goes out as the walk goes, or waits in the spool: the same bytes
// either way, in both formats, to a stream or to a file.
TEST(ExportOutput, StreamedAndSpooledGiveTheSameBytes) {
  TempFolder folder;
  folder.write("KIVORAN.CFG", kNamedSettings);
  makeTable(folder.path(), manyRecords());
  for (const ContactFormat format : {ContactFormat::kCsv, ContactFormat::kVcard}) {
    SCOPED_TRACE(formatName(format));
    const ExportOptions options{format, 1, std::nullopt};
    std::ostringstream whole;
    exportContacts(ContactFolder(folder.path()), options, whole);
    for (const bool spool : {false, true}) {
      SCOPED_TRACE(spool ? "spooled" : "streamed");
      std::ostringstream out;
      ExportOutput toStream(out, 1024);
      if (spool) toStream.spoolFromNowOn();
      EXPECT_EQ(exportContacts(ContactFolder(folder.path()), options, toStream).records, 400u);
      EXPECT_EQ(out.str(), whole.str());

      const std::filesystem::path file = folder / "out";
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
      {
        ExportOutput toFile(fd, 1024);
        if (spool) toFile.spoolFromNowOn();
        exportContacts(ContactFolder(folder.path()), options, toFile);
      }
      ::close(fd);
      EXPECT_EQ(folder.read("out"), whole.str());
    }
  }
}

// A reader that stops (a pager) holds up no Save: the walk goes on into the
// spool and releases the table, and what the reader then takes is the whole
// export as it was.
TEST(ExportOutput, AReaderThatStopsHoldsUpNoWriteOfTheTable) {
  TempFolder folder;
  makeTable(folder.path(), manyRecords());
  std::ostringstream expected;
  exportContacts(ContactFolder(folder.path()), {}, expected);

  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  ::fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);  // far less than the export
  std::thread exporter([&] {
    ExportOutput output(pipeEnds[1], 1024);
    exportContacts(ContactFolder(folder.path()), {}, output);
    ::close(pipeEnds[1]);
  });
  // Once bytes come, the walk has begun; a write must not wait for the
  // reader to read.
  pollfd readable{pipeEnds[0], POLLIN, 0};
  ASSERT_EQ(::poll(&readable, 1, 10000), 1);
  records::PeopleTable table(std::chrono::seconds(10));
  table.open(folder / "KIVORAN.MDB");
  records::PeopleRecord record;
  record.setField(1, "Added while the reader stopped");
  EXPECT_NO_THROW(table.insert(record));
  table.close();

  std::string read;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    read.append(buffer, static_cast<std::size_t>(got));
  exporter.join();
  ::close(pipeEnds[0]);
  EXPECT_EQ(read, expected.str());
}

}  // namespace
}  // namespace kivoran::commands
