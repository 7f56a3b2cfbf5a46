// SPDX-License-Identifier: MIT
// kivoran add-email: the records a piped message leaves, the line said for
// each address, and the statuses a mail program's macro sees.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran::commands {
namespace {

using testing::CommandRun;
using testing::Records;
using testing::runKivoran;
using testing::TempFolder;

// The e-mail field is field 3, the name field 2: both found by their names.
constexpr std::string_view kSettings =
    "\"Phone\",\"Name\",\"E-mail\",\"Groups\",\"Notes\",\"Birthday\",\"LPT1\"\r\n";

// The values stand in the order of kSettings: phone, name, e-mail, groups, notes, birthday. One
// record is complete and the other has an address but no name, so a message can meet a known
// address, fill in a name or add a record.
Records people() {
  return {
      {"555", "Anna Muller", "anna@example.org", "", "", ""},
      {"", "", "nameless@example.org", "", "", ""},
  };
}

// A message with its arguments, and what the first run must say and leave behind. The added
// records come on top of those of people(); a case that changes one of these gives the whole table
// in after instead, and added is then not used.
struct MailCase {
  std::string what;
  std::vector<std::string> args;
  std::string message;
  int status;
  std::string out;
  Records added;                                // besides those of people()
  std::optional<Records> after = std::nullopt;  // every record, where people() changed
};
// GoogleTest finds this by the type of its argument and shows the case's title in place of the raw
// bytes of the struct.
void PrintTo(const MailCase& c, std::ostream* os) { *os << c.what; }

class AddEmail : public ::testing::TestWithParam<MailCase> {
 protected:
  // Runs before every case on a new folder, so no case sees the records of another.
  void SetUp() override {
    folder_.write("KIVORAN.CFG", kSettings);
    testing::makeTable(folder_.path(), people());
  }
  CommandRun addEmail(const std::vector<std::string>& args, const std::string& message) {
    // The folder option comes before the command's name and the case's own arguments after it, so
    // that --all reaches add-email.
    std::vector<std::string> all = {"-C", folder_.path().string(), "add-email"};
    all.insert(all.end(), args.begin(), args.end());
    return runKivoran(all, message);
  }
  Records recordsNow() { return testing::recordsIn(folder_.path()); }

  TempFolder folder_;
};

TEST_P(AddEmail, AddsTheSenderOnce) {
  const MailCase& c = GetParam();
  const CommandRun run = addEmail(c.args, c.message);
  EXPECT_EQ(run.out, c.out);
  // The status is 0 where an address was added, named or already there, and 1 where the message
  // gave nothing that could be kept.
  EXPECT_EQ(run.status, c.status) << run.err;
  Records expected = c.added;
  for (const records::ContactValues& record : people()) expected.push_back(record);
  if (c.after) expected = *c.after;
  // Both sides are sorted, as the test is about which records exist and not about the order in
  // which they are read back.
  std::sort(expected.begin(), expected.end());
  Records now = recordsNow();
  std::sort(now.begin(), now.end());
  EXPECT_EQ(now, expected);
  // A second run of the same message must change nothing: Bob, added by the first run, is found by
  // his address and does not get a second record.
  const CommandRun again = addEmail(c.args, c.message);
  Records twice = recordsNow();
  std::sort(twice.begin(), twice.end());
  EXPECT_EQ(twice, now) << "the same mail twice";
}

// In the encoded name =FC is ü in ISO-8859-1, and the From: after the blank line is body text that
// must not count. With --all, the Reply-To that repeats Bob's address gets no line, the indented
// line continues To:, and dora is taken out of the group "team". The long address has 46
// characters where a field holds 35. A message without From: ends with status 1 and no output even
// under --all, although its To: has an address.
INSTANTIATE_TEST_SUITE_P(
    Messages, AddEmail,
    ::testing::Values(
        MailCase{"a sender with an encoded name",
                 {},
                 "From: =?ISO-8859-1?Q?J=FCrgen_M=FCller?= <juergen@example.de>\r\nTo: anna@example.org\r\n"
                 "Subject: hi\r\n\r\nFrom: body@example.org\r\n",
                 0,
                 "added: Jürgen Müller <juergen@example.de>\n",
                 {{"", "Jürgen Müller", "juergen@example.de", "", "", ""}}},
        MailCase{"an address the card file has in another case",
                 {},
                 "From: Anna M <ANNA@Example.org>\n\n",
                 0,
                 "already there: Anna M <ANNA@Example.org>\n",
                 {}},
        MailCase{"a record without a name gets the sender's",
                 {},
                 "From: \"Nameless, Ned\" <nameless@example.org>\n\n",
                 0,
                 "named: Nameless, Ned <nameless@example.org>\n",
                 {},
                 Records{{"555", "Anna Muller", "anna@example.org", "", "", ""},
                         {"", "Nameless, Ned", "nameless@example.org", "", "", ""}}},
        MailCase{"all the people of the header, each address once",
                 {"--all"},
                 "From: Bob <bob@example.net>\nReply-To: bob@example.net\nTo: anna@example.org,\n"
                 "  Carl <carl@example.net>\nCc: team: dora@example.net;\n\n",
                 0,
                 "added: Bob <bob@example.net>\nalready there: <anna@example.org>\n"
                 "added: Carl <carl@example.net>\nadded: <dora@example.net>\n",
                 {{"", "Bob", "bob@example.net", "", "", ""},
                  {"", "Carl", "carl@example.net", "", "", ""},
                  {"", "", "dora@example.net", "", "", ""}}},
        MailCase{"without --all the sender alone",
                 {},
                 "From: Bob <bob@example.net>\nTo: Carl <carl@example.net>\n\n",
                 0,
                 "added: Bob <bob@example.net>\n",
                 {{"", "Bob", "bob@example.net", "", "", ""}}},
        MailCase{
            "an address longer than a field",
            {},
            "From: Long <a.very.long.address.indeed@example.example.org>\n\n",
            1,
            "left out: Long <a.very.long.address.indeed@example.example.org>: the address is longer than a "
            "field (35 characters)\n",
            {}},
        MailCase{"no sender", {"--all"}, "To: anna@example.org\nSubject: x\n\n", 1, "", {}},
        MailCase{"a sender without an address", {}, "From: MAILER-DAEMON\n\n", 1, "", {}},
        MailCase{"no message at all", {}, "", 1, "", {}}),
    testing::CaseName{});

// This test shares the fixture but has no parameter, so GetParam() must not be called here.
TEST_F(AddEmail, WithoutASenderOrAnEmailFieldSaysSo) {
  CommandRun run = addEmail({}, "Subject: no sender\n\n");
  EXPECT_EQ(run.err, "kivoran: the message has no sender: no From: field with an address\n");
  // The new settings name no e-mail field while the table stays as it was, so the message's good
  // sender has nowhere to go.
  folder_.write("KIVORAN.CFG", "\"Name\",\"Phone\",\"\",\"\",\"\",\"\",\"LPT1\"\r\n");
  run = addEmail({}, "From: a@example.org\n\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kivoran: no field is named for e-mail addresses (E-mail, Email or Mail)\n");
  // This folder has settings with an e-mail field but no table, which leaves the missing data file
  // as the reason to fail. It calls runKivoran directly because addEmail works on folder_.
  TempFolder empty;
  empty.write("KIVORAN.CFG", kSettings);
  run = runKivoran({"-C", empty.path().string(), "add-email"}, "From: a@example.org\n\n");
  EXPECT_EQ(run.status, 1);
  // The message goes on with the folder's path, which differs from run to run, so just its
  // beginning is compared.
  EXPECT_THAT(run.err, ::testing::StartsWith("kivoran: no data file KIVORAN.MDB in "));
}

}  // namespace
}  // namespace kivoran::commands
