// SPDX-License-Identifier: MIT
// kivoran query: what mutt, aerc and a script read, byte for byte; the
// exit statuses mutt goes by; the search index built by the first query,
// and a file that may not be written queried without it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/people_table.h"
#include "store/search_index.h"
#include "support/case_name.h"
#include "support/contact_tables.h"
#include "support/escaped_bytes.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

namespace kivoran::commands {
namespace {

using testing::CommandRun;
using testing::escapedBytes;
using testing::runKivoran;
using testing::TempFolder;

// The name is field 2, after the city: the name field is found by its
// name, not taken to be field 1. A tab and a line break came in with an
// old file; a byte is not UTF-8.
constexpr std::string_view kSettings =
    "\"City\",\"Name\",\"E-mail\",\"Phone\",\"Notes\",\"Mobile\",\"LPT1\"\r\n";

testing::Records people() {
  return {
      {"Berlin", "Müller, Hans", "hans@mueller.example", "+49 30 1234", "met\tat a\r\nfair", "0170 1"},
      {"Zürich", "Anna Muller", "anna@example.org", "", "colleague", ""},
      {"Aachen", "Bob Nomail", "", "555", "Muller's friend", ""},
      {"Graz", "Zed", "zed@example.net", "777", "", ""},
      {"Cádiz", "Dora \xff", "dora@example.com", "", "muller", ""},
  };
}

class QueryCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("KIVORAN.CFG", kSettings);
    testing::makeTable(folder_.path(), people());
  }
  CommandRun query(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-C", folder_.path().string(), "query"};
    all.insert(all.end(), args.begin(), args.end());
    return runKivoran(all);
  }

  TempFolder folder_;
};

struct OutputCase {
  std::string what;
  std::vector<std::string> args;
  int status;
  std::string out;
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.what; }

class QueryOutput : public QueryCommand, public ::testing::WithParamInterface<OutputCase> {};

// In the order of field 1 (the city): Aachen, Berlin, Cádiz, Zürich.
TEST_P(QueryOutput, IsWhatTheMailProgramReads) {
  const OutputCase& c = GetParam();
  const CommandRun run = query(c.args);
  EXPECT_EQ(escapedBytes(run.out), escapedBytes(c.out));
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, QueryOutput,
    ::testing::Values(OutputCase{"mutt by default, muller finding Müller, no line without an address, "
                                 "the notes that matched shown for Dora",
                                 {"muller"},
                                 0,
                                 "kivoran: 3 matches\n"
                                 "hans@mueller.example\tMüller, Hans\t+49 30 1234\n"
                                 "dora@example.com\tDora \xEF\xBF\xBD\tmuller\n"
                                 "anna@example.org\tAnna Muller\t\n"},
                      OutputCase{"aerc without the first line",
                                 {"--format", "aerc", "MÜLLER"},
                                 0,
                                 "hans@mueller.example\tMüller, Hans\t+49 30 1234\n"
                                 "dora@example.com\tDora \xEF\xBF\xBD\tmuller\n"
                                 "anna@example.org\tAnna Muller\t\n"},
                      OutputCase{"one match",
                                 {"hans", "mü"},
                                 0,
                                 "kivoran: 1 match\nhans@mueller.example\tMüller, Hans\t+49 30 1234\n"},
                      OutputCase{
                          "tsv with every field and the records without an address",
                          {"--format", "tsv", "muller"},
                          0,
                          "City\tName\tE-mail\tPhone\tNotes\tMobile\n"
                          "Aachen\tBob Nomail\t\t555\tMuller's friend\t\n"
                          "Berlin\tMüller, Hans\thans@mueller.example\t+49 30 1234\tmet at a fair\t0170 1\n"
                          "Cádiz\tDora \xEF\xBF\xBD\tdora@example.com\t\tmuller\t\n"
                          "Zürich\tAnna Muller\tanna@example.org\t\tcolleague\t\n"},
                      OutputCase{"nothing found", {"nobody"}, 1, "kivoran: no matches\n"},
                      OutputCase{"found, but without an address", {"bob"}, 1, "kivoran: no matches\n"},
                      OutputCase{"aerc finding nothing", {"--format", "aerc", "nobody"}, 1, ""},
                      OutputCase{"tsv finding nothing",
                                 {"--format", "tsv", "nobody"},
                                 1,
                                 "City\tName\tE-mail\tPhone\tNotes\tMobile\n"},
                      OutputCase{"an empty text finds every record",
                                 {"--format", "aerc", ""},
                                 0,
                                 "hans@mueller.example\tMüller, Hans\t+49 30 1234\n"
                                 "dora@example.com\tDora \xEF\xBF\xBD\t\n"
                                 "zed@example.net\tZed\t777\n"
                                 "anna@example.org\tAnna Muller\t\n"}),
    testing::CaseName{});

TEST_F(QueryCommand, ABadArgumentIsStatusTwoAndNoDataFileOne) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"--format", "csv", "x"}, {"--format"}}) {
    const CommandRun run = query(args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args) << run.err;
    EXPECT_EQ(run.out, "");
  }
  TempFolder empty;
  const CommandRun run = runKivoran({"-C", empty.path().string(), "query", "x"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, ::testing::StartsWith("kivoran: no data file KIVORAN.MDB in "));
}

TEST_F(QueryCommand, WithoutAFieldForAddressesSaysSo) {
  folder_.write("KIVORAN.CFG", "\"Name\",\"Phone\",\"\",\"\",\"\",\"\",\"LPT1\"\r\n");
  const CommandRun run = query({"muller"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "kivoran: no matches\n");
  EXPECT_EQ(run.err, "kivoran: no field is named for e-mail addresses (E-mail, Email or Mail)\n");
}

// The first query builds the search index, which the card file keeps in
// step from then on; a file the user may not write is queried without it,
// and left exactly as it was.
TEST_F(QueryCommand, BuildsTheIndexWhereItMayAndFindsTheSameWithout) {
  const std::string before = folder_.read("KIVORAN.MDB");
  std::filesystem::permissions(folder_ / "KIVORAN.MDB", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::others_read);
  testing::openToEveryone(folder_.path());
  const testing::ChildOutcome child = testing::runUnprivileged([&](std::string& out) {
    const CommandRun run = query({"--format", "aerc", "muller"});
    out = run.out + run.err;
    return run.status;
  });
  EXPECT_EQ(child.status, 0) << child.out;
  EXPECT_EQ(child.out,
            "hans@mueller.example\tMüller, Hans\t+49 30 1234\ndora@example.com\tDora \xEF\xBF\xBD\tmuller\n"
            "anna@example.org\tAnna Muller\t\n");
  EXPECT_EQ(folder_.read("KIVORAN.MDB"), before);

  std::filesystem::permissions(folder_ / "KIVORAN.MDB", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  const CommandRun run = query({"--format", "aerc", "muller"});
  EXPECT_EQ(run.out, child.out);
  records::PeopleTable table;
  table.open(folder_ / "KIVORAN.MDB");
  EXPECT_TRUE(table.search().exists());
  EXPECT_TRUE(table.search().problems().empty());
}

}  // namespace
}  // namespace kivoran::commands

namespace kivoran::commands {
namespace {

// Cards from a phone: more addresses, phones and notes than the six
// fields hold, and an address longer than a field.
constexpr std::string_view kPhoneCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Priya Raghunathan\r\n"
    "EMAIL;TYPE=HOME:priya.raghunathan.venkataraman@longmail.example.org\r\n"
    "EMAIL;TYPE=WORK:priya@acme.example\r\nTEL;TYPE=WORK:+1 555 0100\r\n"
    "NOTE:met at the Łódź conference\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Schäfer\r\nEMAIL:anna@example.de\r\n"
    "TEL;TYPE=HOME:+49 30 1234\r\nTEL;TYPE=CELL:+49 171 5550199\r\nTEL:+49 89 7771\r\n"
    "BDAY:1985-04-12\r\nEND:VCARD\r\n";

class QueryOfCards : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("KIVORAN.CFG", kSettings);
    folder_.write("phone.vcf", kPhoneCards);
    testing::makeTable(folder_.path(), {});
    const CommandRun run = runKivoran({"-C", dir(), "import", (folder_ / "phone.vcf").string()});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  std::string dir() const { return folder_.path().string(); }
  TempFolder folder_;
};

// Every address of a card, whole; found by any value of the card, a phone
// number by its digits however written; the value that matched shown where
// it is not among the line's own.
TEST_F(QueryOfCards, GiveEveryAddressWholeAndFindEveryValue) {
  const std::string priya =
      "priya.raghunathan.venkataraman@longmail.example.org\tPriya Raghunathan\t+1 555 0100\n"
      "priya@acme.example\tPriya Raghunathan\t+1 555 0100\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"priya", priya},
      {"venkataraman", priya},
      {"5550100", priya},
      {"555-0100", priya},
      {"+15550100", priya},
      {"lodz",
       "priya.raghunathan.venkataraman@longmail.example.org\tPriya Raghunathan\tmet at the Łódź conference\n"
       "priya@acme.example\tPriya Raghunathan\tmet at the Łódź conference\n"},
      {"897771", "anna@example.de\tAnna Schäfer\t+49 89 7771\n"},
      {"schafer 171", "anna@example.de\tAnna Schäfer\t+49 171 5550199\n"},
      {"19850412", "anna@example.de\tAnna Schäfer\t1985-04-12\n"},
  };
  for (const auto& [text, out] : cases) {
    const CommandRun run = runKivoran({"-C", dir(), "query", "--format", "aerc", text});
    EXPECT_EQ(run.out, out) << text;
    EXPECT_EQ(run.status, 0) << text << run.err;
  }
}

// An address changed on the form goes out as changed, in the place of the
// one it came from; the card's other one stays.
TEST_F(QueryOfCards, GiveAnAddressChangedOnTheFormInItsPlace) {
  records::PeopleTable table;
  table.open(folder_ / "KIVORAN.MDB");
  table.selectOrder(2);
  ASSERT_TRUE(table.seekEqual("Priya Raghunathan"));
  records::PeopleRecord record;
  table.read(record);
  record.setField(3, "p.r@new.example");
  table.updateCurrent(record);
  table.close();
  const CommandRun run = runKivoran({"-C", dir(), "query", "--format", "aerc", "priya"});
  EXPECT_EQ(run.out,
            "p.r@new.example\tPriya Raghunathan\t+1 555 0100\n"
            "priya@acme.example\tPriya Raghunathan\t+1 555 0100\n");
}

}  // namespace
}  // namespace kivoran::commands
