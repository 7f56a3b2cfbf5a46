// SPDX-License-Identifier: MIT
// kivoran query as mail programs call it: every word is text, even one
// beginning with "-"; --group limits it to a group; -C takes "~/" from a
// program that runs it without a shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran::commands {
namespace {

using testing::CommandRun;
using testing::runKivoran;
using testing::TempFolder;

struct WordsCase {
  std::string what;
  // {DIR} stands in for the folder because the cases are built before a test's temporary folder
  // exists.
  std::vector<std::string> args;  // after "-C DIR", unless they name {DIR}, the folder, themselves
  int status;
  std::string out;
};
// GoogleTest finds this by overload and prints the description in place of the raw bytes of the
// case.
void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.what; }

// The TEST_F tests below share this fixture without a parameter, so nothing in SetUp may call
// GetParam().
class QueryWords : public ::testing::TestWithParam<WordsCase> {
 protected:
  // Anna is in two groups, split by a comma. Bob's "Friendship" begins with the letters of
  // "friends", so a group matched by its beginning would wrongly find him too.
  void SetUp() override {
    folder_.write("KIVORAN.CFG", "\"Name\",\"E-mail\",\"Categories\",\"\",\"\",\"\",\"LPT1\"\r\n");
    testing::makeTable(folder_.path(), {
                                           {"Dash", "-x@example.org", "Work", "", "", ""},
                                           {"Anna", "anna@example.org", "friends, Work", "", "", ""},
                                           {"Bob", "bob@example.org", "Friendship", "", "", ""},
                                       });
  }
  TempFolder folder_;
};

// The third column is empty, as the settings name no phone field, but its tab is still written.
constexpr const char* kAnna = "anna@example.org\tAnna\t\n";
constexpr const char* kDash = "-x@example.org\tDash\t\n";

TEST_P(QueryWords, AreTextWhereTheyAreNoOption) {
  const WordsCase& c = GetParam();
  std::vector<std::string> args;
  // A case that names {DIR} gets no -C in front; otherwise the folder would already be set and the
  // -C after the sub-command would prove nothing.
  if (std::find(c.args.begin(), c.args.end(), "{DIR}") == c.args.end())
    args = {"-C", folder_.path().string()};
  for (const std::string& arg : c.args) args.push_back(arg == "{DIR}" ? folder_.path().string() : arg);
  const CommandRun run = runKivoran(args);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.status, c.status) << run.err;
}

// "FRIENDS" must give Anna alone. "work" holds both Dash and Anna, so the added text "ann" has to
// narrow the group, not widen it. After "--", "--format=aerc" is searched for as text, so the
// output stays in the default format with its first line.
INSTANTIATE_TEST_SUITE_P(
    Words, QueryWords,
    ::testing::Values(
        WordsCase{
            "a word beginning with a dash", {"query", "-x"}, 0, std::string("kivoran: 1 match\n") + kDash},
        WordsCase{"the same after --", {"query", "--", "-x"}, 0, std::string("kivoran: 1 match\n") + kDash},
        WordsCase{"options before and after it", {"query", "--format", "aerc", "-x"}, 0, kDash},
        WordsCase{"an option with its value joined", {"query", "-x", "--format=aerc"}, 0, kDash},
        WordsCase{"an option after -- is text", {"query", "--", "--format=aerc"}, 1, "kivoran: no matches\n"},
        WordsCase{"-C after the sub-command still names the folder",
                  {"query", "-C", "{DIR}", "--format", "aerc", "-x"},
                  0,
                  kDash},
        WordsCase{"a group, case and accents aside, its name whole",
                  {"query", "--format", "aerc", "--group", "FRIENDS"},
                  0,
                  kAnna},
        WordsCase{"a group and a text", {"query", "--format", "aerc", "--group", "work", "ann"}, 0, kAnna},
        WordsCase{"a group nobody is in", {"query", "--group", "family"}, 1, "kivoran: no matches\n"}),
    testing::CaseName{});

// A command line without text or group is a usage error, status 2; a group asked for where the
// settings name no such field is a failure, status 1.
TEST_F(QueryWords, WantsATextOrAGroupAndAGroupField) {
  CommandRun run = runKivoran({"-C", folder_.path().string(), "query"});
  EXPECT_EQ(run.status, 2);
  // Only the first line is compared, so what follows it may change freely.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "kivoran: TEXT is required");
  // The table still holds the categories; only the name of their field is gone, which shows that
  // the settings decide where groups are found.
  folder_.write("KIVORAN.CFG", "\"Name\",\"E-mail\",\"\",\"\",\"\",\"\",\"LPT1\"\r\n");
  run = runKivoran({"-C", folder_.path().string(), "query", "--group", "work"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kivoran: no field is named for groups (Groups or Categories)\n");
}

// aerc runs its address-book-cmd without a shell, so "~/" comes as it is.
TEST_F(QueryWords, ExpandsALeadingTildeOfTheFolder) {
  const char* old = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned. The optional keeps an
  // unset HOME apart from an empty one, so that it can be unset again afterwards.
  const std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("HOME", folder_.path().parent_path().c_str(), 1);
  // HOME is now the parent of the test folder, so "~/" and the folder's own name lead back to it.
  const std::string under = "~/" + folder_.path().filename().string();
  const CommandRun run = runKivoran({"-C", under, "query", "--format", "aerc", "-x"});
  // A "~" alone must expand as well. Both runs come before HOME is restored, and the checks after
  // it, so a failed check cannot leave the changed HOME to other tests.
  const CommandRun tilde = runKivoran({"-C", "~", "query", "x"});
  if (kept)
    ::setenv("HOME", kept->c_str(), 1);
  else
    ::unsetenv("HOME");
  EXPECT_EQ(run.out, kDash);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(tilde.status, 1);  // the home folder, which has no data file
  // The message must show the expanded path; one with "~" left in it would fail here.
  EXPECT_NE(tilde.err.find("no data file KIVORAN.MDB in " + folder_.path().parent_path().string()),
            std::string::npos)
      << tilde.err;
}

}  // namespace
}  // namespace kivoran::commands
