// SPDX-License-Identifier: MIT
// An import that knows a person again: a CSV row by its six values, a card
// or a row by its UID, a card without one by what it says; and two people
// of one UID in one file both kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "commands/import_matching.h"
#include "store/people_table.h"
#include "support/case_name.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran {
namespace {

using testing::CommandRun;
using ::testing::HasSubstr;
using testing::makeTable;
using ::testing::Not;
using testing::Records;
using testing::recordsIn;
using testing::runKivoran;
using testing::TempFolder;

constexpr std::string_view kSettings =
    "\"Name\",\"Phone\",\"E-mail\",\"Address\",\"Notes\",\"Company\",\"LPT1\"\r\n";

CommandRun importInto(const TempFolder& folder, const std::string& bytes,
                      const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"-C", folder.path().string(), "import", "-"};
  args.insert(args.end(), options.begin(), options.end());
  return runKivoran(args, bytes);
}

std::string exportOf(const TempFolder& folder, const std::string& format) {
  const CommandRun run = runKivoran({"-C", folder.path().string(), "export", "--format", format});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

Records sorted(Records records) {
  std::sort(records.begin(), records.end());
  return records;
}

// A folder as it is used: records typed on the form, a card from a phone
// (kept whole, with its UID), a card without a UID and a row of a CSV file.
void fillInUse(const TempFolder& folder) {
  folder.write("KIVORAN.CFG", kSettings);
  makeTable(folder.path(), {{"Ann Lee", "555 0100", "ann@example.com", "", "", ""},
                            {"Bob Ray", "", "", "3 Elm St", "met in May", ""}});
  const std::string cards =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Quint;Zoe;;;\r\nFN:Zoe Quint\r\nTEL;TYPE=CELL:+1 555 0101\r\n"
      "TEL;TYPE=WORK:+1 555 0102\r\nUID:zoe-1\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Okafor;Bram\r\nFN:Bram Okafor\r\nTEL;CELL:+44 20 7946 0000\r\n"
      "END:VCARD\r\n";
  ASSERT_EQ(importInto(folder, cards).status, 0);
  ASSERT_EQ(importInto(folder, "Name,Notes\r\nCy Ives,\"two, with a comma\"\r\n").status, 0);
}

struct AgainCase {
  const char* what;
  std::string format;
  bool sameFolder;
  std::string known;  // the line that says how they were known
};

void PrintTo(const AgainCase& c, std::ostream* os) { *os << c.what; }

class ExportedAgain : public ::testing::TestWithParam<AgainCase> {};

// An export imported back where it came from, or twice into another folder,
// adds and updates nothing: every record is there already.
TEST_P(ExportedAgain, AddsAndUpdatesNothing) {
  const AgainCase& c = GetParam();
  TempFolder source, other;
  fillInUse(source);
  other.write("KIVORAN.CFG", kSettings);
  const std::string exported = exportOf(source, c.format);
  const TempFolder& target = c.sameFolder ? source : other;
  if (!c.sameFolder) {
    ASSERT_EQ(importInto(target, exported).status, 0);
  }
  const Records before = sorted(recordsIn(target.path()));
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "run");
    const CommandRun run = importInto(
        target, exported, dryRun ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("\n0 added, 0 updated, 5 unchanged.\n" + c.known + "\n")) << run.out;
    EXPECT_EQ(sorted(recordsIn(target.path())), before);
  }
  EXPECT_EQ(exportOf(target, c.format), exported) << "the import changed what the records are";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportedAgain,
    ::testing::Values(AgainCase{"CSV into the folder it came from", "csv", true, "5 known by their content."},
                      AgainCase{"CSV into another folder", "csv", false, "5 known by their content."},
                      AgainCase{"vCard into the folder it came from", "vcard", true, "5 known by their UID."},
                      AgainCase{"vCard into another folder", "vcard", false, "5 known by their UID."}),
    testing::CaseName());

// The README's pipe, run twice: the second run adds nothing.
TEST(ExportedAgain, ThroughAPipeTwiceTheSecondAddsNothing) {
  TempFolder old, fresh;
  fillInUse(old);
  fresh.write("KIVORAN.CFG", kSettings);
  const std::string exported = exportOf(old, "csv");
  EXPECT_THAT(importInto(fresh, exported).out, HasSubstr("5 added, 0 updated, 0 unchanged.\n"));
  EXPECT_THAT(importInto(fresh, exported).out, HasSubstr("0 added, 0 updated, 5 unchanged.\n"));
  EXPECT_EQ(recordsIn(fresh.path()).size(), 5u);
}

// ---------------------------------------------------------------- rows known by their values

struct RowCase {
  const char* what;
  Records there;  // the folder's records before; none: no data file
  std::string csv;
  std::string counts;
  Records after;  // in the order of field 1
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.what; }

class RowsKnownByTheirValues : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowsKnownByTheirValues, AreUnchangedAndTheDryRunSaysSo) {
  const RowCase& c = GetParam();
  TempFolder folder;
  folder.write("KIVORAN.CFG", kSettings);
  if (!c.there.empty()) makeTable(folder.path(), c.there);
  const CommandRun dry = importInto(folder, c.csv, {"--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_THAT(dry.out, HasSubstr("\n" + c.counts + "\n"));
  const CommandRun run = importInto(folder, c.csv);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("\n" + c.counts + "\n"));
  EXPECT_EQ(recordsIn(folder.path()), c.after);
}

const std::string kLongName = "An extraordinarily long name of forty chars";

INSTANTIATE_TEST_SUITE_P(
    Cases, RowsKnownByTheirValues,
    ::testing::Values(
        RowCase{"a row of a record there",
                {{"Ann", "1", "", "", "", ""}, {"Bob", "2", "", "", "", ""}},
                "Name,Phone\r\nAnn,1\r\nCy,3\r\n",
                "1 added, 0 updated, 1 unchanged.",
                {{"Ann", "1", "", "", "", ""}, {"Bob", "2", "", "", "", ""}, {"Cy", "3", "", "", "", ""}}},
        RowCase{"a row twice in a file into a new data file",
                {},
                "Name,Phone\r\nAnn,1\r\nBob,2\r\nAnn,1\r\n",
                "2 added, 0 updated, 1 unchanged.",
                {{"Ann", "1", "", "", "", ""}, {"Bob", "2", "", "", "", ""}}},
        RowCase{"a row twice in a file into a data file there",
                {{"Cy", "3", "", "", "", ""}},
                "Name,Phone\r\nAnn,1\r\nAnn,1\r\nAnn,1\r\n",
                "1 added, 0 updated, 2 unchanged.",
                {{"Ann", "1", "", "", "", ""}, {"Cy", "3", "", "", "", ""}}},
        RowCase{"a row that differs in letter case only is another record",
                {{"Ann", "1", "", "", "", ""}},
                "Name,Phone\r\nann,1\r\nANN,1\r\n",
                "2 added, 0 updated, 0 unchanged.",
                {{"Ann", "1", "", "", "", ""}, {"ann", "1", "", "", "", ""}, {"ANN", "1", "", "", "", ""}}},
        RowCase{"the same name with another phone is another record",
                {{"Ann", "1", "", "", "", ""}},
                "Name,Phone\r\nAnn,2\r\n",
                "1 added, 0 updated, 0 unchanged.",
                {{"Ann", "1", "", "", "", ""}, {"Ann", "2", "", "", "", ""}}},
        RowCase{"a row is known as the table stores it: cut, without trailing spaces",
                {{kLongName.substr(0, 35), "1", "", "", "", ""}},
                "Name,Phone\r\n" + kLongName + ",\"1  \"\r\n",
                "0 added, 0 updated, 1 unchanged.",
                {{kLongName.substr(0, 35), "1", "", "", "", ""}}},
        RowCase{"a record of two equal ones there",
                {{"Ann", "1", "", "", "", ""}, {"Ann", "1", "", "", "", ""}},
                "Name,Phone\r\nAnn,1\r\n",
                "0 added, 0 updated, 1 unchanged.",
                {{"Ann", "1", "", "", "", ""}, {"Ann", "1", "", "", "", ""}}},
        RowCase{"a record whose first field is empty",
                {{"", "1", "", "", "", ""}},
                "Name,Phone\r\n,1\r\n,1\r\n,2\r\n",
                "1 added, 0 updated, 2 unchanged.",
                {{"", "1", "", "", "", ""}, {"", "2", "", "", "", ""}}}),
    testing::CaseName());

// A row of a column named UID is known by it, one without by its values,
// and the summary says which were which.
TEST(RowsKnownByTheirValues, TheSummarySaysHowEachWasKnown) {
  TempFolder folder;
  folder.write("KIVORAN.CFG", kSettings);
  const std::string csv = "UID,Name,Phone\r\nu-1,Ann,1\r\nu-2,Bob,2\r\n,Cy,3\r\n,Di,4\r\n,Ed,5\r\n";
  ASSERT_EQ(importInto(folder, csv).status, 0);
  const CommandRun again = importInto(folder, csv);
  EXPECT_THAT(again.out, HasSubstr("\n0 added, 0 updated, 5 unchanged.\n"
                                   "2 known by their UID, 3 by their content.\n"));
  const CommandRun first = importInto(folder, "Name,Phone\r\nFay,6\r\n");
  EXPECT_THAT(first.out, HasSubstr("\n1 added, 0 updated, 0 unchanged.\n"));
  EXPECT_THAT(first.out, Not(HasSubstr("known by"))) << "nothing was known";
}

// Past many rows the records there are known through a filter of their
// digests, read once, as they were one by one; the rows added before it and
// after it too.
TEST(RowsKnownByTheirValues, AreKnownAsWellOnceAFilterSparesTheLookups) {
  const records::ContactFieldNames names = {"Name", "Phone", "E-mail", "Address", "Notes", "Company"};
  const Records rows = {{"Cy", "3", "", "", "", ""},  {"Di", "4", "", "", "", ""},
                        {"Ed", "5", "", "", "", ""},  {"Ann", "1", "", "", "", ""},
                        {"Cy", "3", "", "", "", ""},  {"Fay", "6", "", "", "", ""},
                        {"Fay", "6", "", "", "", ""}, {"ann", "1", "", "", "", ""}};
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "run");
    TempFolder folder;
    makeTable(folder.path(), {{"Ann", "1", "", "", "", ""}, {"Bob", "2", "", "", "", ""}});
    records::PeopleTable table;
    table.open(folder / "KIVORAN.MDB");
    commands::MatchCounts counts;
    table.inOneTransaction([&] {
      using Mode = commands::ImportMatcher::Mode;
      commands::ImportMatcher matcher(&table, names, dryRun ? Mode::kDryRun : Mode::kInto, true, 20, counts,
                                      3);
      for (std::size_t i = 0; i < rows.size(); ++i)
        matcher.store({rows[i], std::nullopt, "", static_cast<int>(i) + 2});
      matcher.finish();
    });
    EXPECT_EQ(counts.added, 5u);
    EXPECT_EQ(counts.unchanged, 3u);
    EXPECT_EQ(counts.knownByContent, 3u);
    EXPECT_EQ(recordsIn(folder.path()).size(), dryRun ? 2u : 7u);
  }
}

// ---------------------------------------------------------------- one UID, two people

// A card of five lines with its UID: the third of a file begins on line 11.
std::string card(const std::string& name, const std::string& uid) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\n" + (uid.empty() ? "" : "UID:" + uid + "\r\n") +
         "END:VCARD\r\n";
}

struct UidCase {
  const char* what;
  bool withUidThere;  // the folder holds a record of UID 1 already
  std::string file;
  std::string counts;
  std::string named;  // the line of the summary that names the card given a fresh UID
  std::vector<std::string> names;
};

void PrintTo(const UidCase& c, std::ostream* os) { *os << c.what; }

class OneUidTwice : public ::testing::TestWithParam<UidCase> {};

// Every person stays: the later of two cards of one UID gets a fresh one,
// and the summary names it; the dry run says the same.
TEST_P(OneUidTwice, KeepsBothAndGivesTheLaterAFreshUid) {
  const UidCase& c = GetParam();
  TempFolder folder;
  folder.write("KIVORAN.CFG", kSettings);
  if (c.withUidThere) {
    ASSERT_EQ(importInto(folder, card("Old Ann", "1")).status, 0);
  }
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "run");
    const CommandRun run = importInto(
        folder, c.file, dryRun ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("\n" + c.counts + "\n")) << run.out;
    const std::regex fresh("\n  " + c.named + (dryRun ? "\n" : ", now urn:uuid:[0-9a-f-]{36}\n"));
    EXPECT_TRUE(std::regex_search(run.out, fresh)) << run.out;
  }
  std::vector<std::string> names;
  for (const records::ContactValues& values : recordsIn(folder.path())) names.push_back(values[0]);
  EXPECT_EQ(names, c.names);
  const std::string cards = exportOf(folder, "vcard");
  std::vector<std::string> uids;
  const std::regex uid("\r\nUID:([^\r]*)\r\n");
  for (auto it = std::sregex_iterator(cards.begin(), cards.end(), uid); it != std::sregex_iterator(); ++it)
    uids.push_back((*it)[1]);
  std::sort(uids.begin(), uids.end());
  EXPECT_EQ(std::adjacent_find(uids.begin(), uids.end()), uids.end()) << "a UID held twice:\n" << cards;
  EXPECT_EQ(uids.size(), c.names.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, OneUidTwice,
                         ::testing::Values(UidCase{"three people two of one UID",
                                                   false,
                                                   card("Ann", "1") + card("Bob", "2") + card("Cy", "1"),
                                                   "3 added, 0 updated, 0 unchanged.",
                                                   "line 11: UID 1",
                                                   {"Ann", "Bob", "Cy"}},
                                           UidCase{"the UID of a record there, twice",
                                                   true,
                                                   card("Ann", "1") + card("Cy", "1"),
                                                   "1 added, 1 updated, 0 unchanged.",
                                                   "line 6: UID 1",
                                                   {"Ann", "Cy"}},
                                           UidCase{"rows of a column named UID",
                                                   false,
                                                   "UID,Name\r\n1,Ann\r\n2,Bob\r\n1,Cy\r\n",
                                                   "3 added, 0 updated, 0 unchanged.",
                                                   "line 4: UID 1",
                                                   {"Ann", "Bob", "Cy"}}),
                         testing::CaseName());

// The same card twice without a UID is one person, as the same row twice.
TEST(OneUidTwice, TheSameCardWithoutAUidTwiceIsOneRecord) {
  TempFolder folder;
  folder.write("KIVORAN.CFG", kSettings);
  const std::string file = card("Ann", "") + card("Bob", "") + card("Ann", "");
  for (const char* option : {"--dry-run", "--verbose"}) {
    const CommandRun run = importInto(folder, file, {option});
    EXPECT_THAT(run.out, HasSubstr("\n2 added, 0 updated, 1 unchanged.\n1 known by their content.\n"))
        << run.out;
  }
  EXPECT_EQ(recordsIn(folder.path()).size(), 2u);
}

}  // namespace
}  // namespace kivoran
