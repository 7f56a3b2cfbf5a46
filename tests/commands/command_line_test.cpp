// SPDX-License-Identifier: MIT
// The command line: which arguments start the form, which run a
// sub-command, and the status and usage of every bad argument.
#include "commands/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

namespace kivoran::commands {
namespace {

using testing::CommandRun;
using ::testing::HasSubstr;
using testing::runKivoran;
using ::testing::StartsWith;
using testing::TempFolder;

// Runs kivoran through runKivoran with one argument list at a time and checks the CommandRun that
// comes back: the status, both output streams, and whether and in which folder the form started.
// Arguments that cannot be accepted are rows of a table, which BadArgument runs through one shared
// set of checks. The plain tests below it cover help, version, the start of the form, the place of
// -C and a folder that refuses entry, which is a failure with status 1 and not a usage error with
// status 2.
struct ArgumentCase {
  const char* what;
  std::vector<std::string> args;
  std::string error;  // the first line on stderr
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ArgumentCase. A failing row then shows as the command to type, such as "kivoran export --sort
// 0".
void PrintTo(const ArgumentCase& c, std::ostream* os) {
  *os << "kivoran";
  for (const std::string& arg : c.args) *os << " " << arg;
}

class BadArgument : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(BadArgument, ExitsWithStatusTwoAndTheUsageOnStandardError) {
  const CommandRun run = runKivoran(GetParam().args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // The line break joined to the error makes it the whole first line: a longer message, or a
  // second one before the usage, fails here. The error texts in the table therefore carry no line
  // break of their own.
  EXPECT_THAT(run.err, StartsWith(GetParam().error + "\nUsage: kivoran [-C DIR]"));
  EXPECT_THAT(run.err,
              HasSubstr("kivoran [-C DIR] import FILE [--format csv|vcard] [--dry-run] [--verbose]"));
  EXPECT_FALSE(run.formStarted);
}

// The sort fields 0 and 7 lie just outside the range 1 to 6, one number for each field of a
// record. With -C /, a relative folder is looked up under / but named in the error as it was
// typed. So dev/null/cards means /dev/null/cards, which cannot be made because /dev/null is a
// device and not a folder; that holds for root too.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BadArgument,
    ::testing::Values(
        ArgumentCase{
            "an unknown option", {"--bogus"}, "kivoran: The following argument was not expected: --bogus"},
        ArgumentCase{"an unknown sub-command",
                     {"frobnicate"},
                     "kivoran: The following argument was not expected: frobnicate"},
        ArgumentCase{
            "a sort field of 0", {"export", "--sort", "0"}, "kivoran: --sort: Value 0 not in range 1 to 6"},
        ArgumentCase{
            "a sort field of 7", {"export", "--sort", "7"}, "kivoran: --sort: Value 7 not in range 1 to 6"},
        ArgumentCase{"a sort field that is no number",
                     {"export", "--sort", "two"},
                     "kivoran: --sort: Value two not in range 1 to 6"},
        ArgumentCase{
            "an unknown format", {"export", "--format", "xml"}, "kivoran: --format: xml not in {csv,vcard}"},
        ArgumentCase{"import without a file", {"import"}, "kivoran: FILE is required"},
        ArgumentCase{"import of two files",
                     {"import", "a.csv", "b.csv"},
                     "kivoran: The following argument was not expected: b.csv"},
        ArgumentCase{
            "a word after check", {"check", "now"}, "kivoran: The following argument was not expected: now"},
        ArgumentCase{"a folder that does not exist",
                     {"-C", "/nonexistent/folder", "check"},
                     "kivoran: -C: Directory does not exist: /nonexistent/folder"},
        ArgumentCase{"a folder of cards that is not in the folder of -C",
                     {"-C", "/", "sync", "nonexistent-cards"},
                     "kivoran: DIR: Directory does not exist: nonexistent-cards"},
        ArgumentCase{"a vdir that cannot be made",
                     {"-C", "/", "export", "--vdir", "dev/null/cards"},
                     "kivoran: --vdir: cannot make the folder dev/null/cards: Not a directory"},
        ArgumentCase{"spreadsheet-safe vCards",
                     {"export", "--format", "vcard", "--spreadsheet-safe"},
                     "kivoran: --spreadsheet-safe: only for CSV, which --vdir and --format vcard are not"},
        ArgumentCase{"two sub-commands",
                     {"export", "check"},
                     "kivoran: The following argument was not expected: check"},
        ArgumentCase{
            "a word after version", {"--version", "extra"}, "kivoran: --version takes no other argument"},
        ArgumentCase{"a sub-command after version",
                     {"--version", "export"},
                     "kivoran: --version takes no other argument"},
        ArgumentCase{"a sub-command after a double dash",
                     {"--", "export"},
                     "kivoran: The following argument was not expected: export"}),
    testing::CaseName());

TEST(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
  CommandRun run = runKivoran({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.out, StartsWith("Usage: kivoran [OPTIONS] [SUBCOMMAND]"));
  for (const char* word : {"export", "import", "check", "-C DIR", "--version"})
    EXPECT_THAT(run.out, HasSubstr(word));
  EXPECT_EQ(run.err, "");

  // Help wins over a missing argument: import without FILE is an error in the table above, but
  // with --help it ends with status 0.
  run = runKivoran({"import", "--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.out, HasSubstr("Usage: kivoran import [OPTIONS] FILE"));
  EXPECT_THAT(run.out, HasSubstr("--dry-run"));

  run = runKivoran({"--version"});
  EXPECT_EQ(run.status, 0);
  // The whole output is compared, so a new version number has to be changed here as well.
  EXPECT_EQ(run.out, "kivoran 1.3\n");
  EXPECT_FALSE(run.formStarted);
}

TEST(CommandLine, NoSubCommandStartsTheFormInTheFolderGiven) {
  CommandRun run = runKivoran({});
  EXPECT_TRUE(run.formStarted);
  // Without -C the folder is handed on as a plain dot, not as an absolute path.
  EXPECT_EQ(run.formFolder, ".");
  TempFolder folder;
  run = runKivoran({"-C", folder.path().string()});
  EXPECT_TRUE(run.formStarted);
  EXPECT_EQ(run.formFolder, folder.path());
}

TEST(CommandLine, TheFolderMayFollowTheSubCommand) {
  TempFolder folder;
  testing::makeTable(folder.path(), {{"Ann", "", "", "", "", ""}});
  // The format is given in capitals on purpose: its letter case does not matter, although the
  // error for an unknown format lists the names in lower case.
  const CommandRun run = runKivoran({"export", "-C", folder.path().string(), "--format", "VCARD"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("FN:Ann\r\n"));
}

// Looking for the data file in a folder the user may not enter would say
// there is none.
TEST(CommandLine, AFolderThatMayNotBeEnteredIsSaidToBeSo) {
  TempFolder parent;
  // The child below runs with fewer rights, so the parent has to let it through. Otherwise the
  // refusal could come from the parent and not from the closed folder.
  testing::openToEveryone(parent.path());
  const std::filesystem::path closed = parent / "closed";
  std::filesystem::create_directory(closed);
  // This replaces the permissions: the owner keeps full access, group and others get none.
  std::filesystem::permissions(closed, std::filesystem::perms::owner_all);
  for (const char* command : {"export", "check"}) {
    // Root passes permission checks, so the command has to run without privileges for the refusal
    // to happen. The lambda hands back standard error through its parameter and the status as its
    // result, and the checks are made out here on that outcome.
    const testing::ChildOutcome child = testing::runUnprivileged([&](std::string& out) {
      const CommandRun run = runKivoran({"-C", closed.string(), command});
      out = run.err;
      return run.status;
    });
    EXPECT_EQ(child.status, 1) << command;
    EXPECT_EQ(child.out, "kivoran: " + closed.string() + ": Permission denied\n") << command;
  }
  // A double dash in its place still ends the options.
  const CommandRun run = runKivoran({"-C", parent.path().string(), "import", "--", "-"}, "");
  // The single dash after the double dash is still taken as FILE, standard input, which is empty
  // here. Only status 2 is ruled out, because what an empty import returns is not the point of
  // this check.
  EXPECT_NE(run.status, 2) << run.err;
}

}  // namespace
}  // namespace kivoran::commands
