// SPDX-License-Identifier: MIT
// The mail header reader and the encoded words of display names, as mail
// programs pipe a message: what add-email takes its records from.
#include "formats/mail_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/encoded_words.h"
#include "support/escaped_bytes.h"

namespace kivoran::records {

// Test failures print through this overload, which gtest finds by argument-dependent lookup. It
// therefore has to sit in the namespace of Mailbox, outside the unnamed one below, or gtest would
// not find it.
void PrintTo(const Mailbox& box, std::ostream* os) { *os << "{" << box.name << ", " << box.address << "}"; }
void PrintTo(const MailHeaderField& field, std::ostream* os) { *os << field.name << ": " << field.value; }

namespace {

using testing::escapedBytes;

// The header ends at the first empty line, so the From in a body is no field, and a message that
// begins with an empty line has none.
TEST(MailHeaderFields, UnfoldsAndStopsAtTheBody) {
  // Unfolding takes out the line end and keeps the blanks after it: "Hans\r\n  Müller" comes back
  // with both blanks. A line that opens no field takes its continuation with it, so "\tcontinued"
  // is not added to anything. The mbox line "From sender@x ..." is skipped although its time holds
  // colons, while "from : a@b" counts despite the blank before the colon.
  const std::vector<std::pair<std::string, std::vector<MailHeaderField>>> cases = {
      {"From: a@b\r\nTo: c@d\r\n\r\nFrom: body@x\r\n", {{"From", "a@b"}, {"To", "c@d"}}},
      {"From: Hans\r\n  M\xc3\xbcller <h@x>\nSubject: hi\n",
       {{"From", "Hans  M\xc3\xbcller <h@x>"}, {"Subject", "hi"}}},
      {"From sender@x Mon Jan  4 12:00:00 2027\nfrom : a@b\n", {{"from", "a@b"}}},
      {"no colon here\n\tcontinued\nCc:\n", {{"Cc", ""}}},
      {" folded before any field\nX: y", {{"X", "y"}}},
      {"", {}},
      {"\r\nFrom: after an empty line\r\n", {}},
  };
  for (const auto& [message, fields] : cases)
    EXPECT_EQ(mailHeaderFields(message), fields) << escapedBytes(message);
}

// Matches come back in the order of the header, and a name that is not there gives an empty list.
TEST(MailHeaderFields, ValuesOfANameInAnyCase) {
  const std::vector<MailHeaderField> fields = {{"To", "a@b"}, {"CC", "c@d"}, {"cc", "e@f"}};
  EXPECT_EQ(mailHeaderValues(fields, "Cc"), (std::vector<std::string>{"c@d", "e@f"}));
  EXPECT_TRUE(mailHeaderValues(fields, "From").empty());
}

TEST(MailboxesOf, ReadsTheFormsMailProgramsWrite) {
  // A comma inside quotes does not split: "Müller, Hans" stays one name. A group gives its members
  // and loses its own name. A name that only repeats the address is left empty, and text without
  // an address gives no mailbox. The lone byte E9 is no UTF-8 and is read as é.
  const std::vector<std::pair<std::string, std::vector<Mailbox>>> cases = {
      {"Hans M\xc3\xbcller <hans@example.org>", {{"Hans M\xc3\xbcller", "hans@example.org"}}},
      {"hans@example.org", {{"", "hans@example.org"}}},
      {"<hans@example.org>", {{"", "hans@example.org"}}},
      {"hans@example.org (Hans Müller)", {{"Hans Müller", "hans@example.org"}}},
      {"\"M\xc3\xbcller, Hans\" <h@x>, Bob <b@y>", {{"M\xc3\xbcller, Hans", "h@x"}, {"Bob", "b@y"}}},
      {"\"O'Brien \\\"Sean\\\"\" <sean@x>", {{"O'Brien \"Sean\"", "sean@x"}}},
      {"=?UTF-8?Q?J=C3=BCrgen?= <j@x>", {{"J\xc3\xbcrgen", "j@x"}}},
      {"Team: a@x, B <b@x>;, c@x", {{"", "a@x"}, {"B", "b@x"}, {"", "c@x"}}},
      {"undisclosed-recipients:;", {}},
      {"MAILER-DAEMON", {}},
      {"  Anna   (work)  Smith  <anna@x> ", {{"Anna Smith", "anna@x"}}},
      {"<@relay.example:anna@x>", {{"", "anna@x"}}},
      {"anna@x <anna@x>", {{"", "anna@x"}}},
      {"Bob <b@x", {{"Bob", "b@x"}}},
      {"Andr\xe9 <a@x>", {{"Andr\xc3\xa9", "a@x"}}},
      {"\"unclosed <a@x>", {}},
      {"", {}},
  };
  for (const auto& [value, boxes] : cases) EXPECT_EQ(mailboxesOf(value), boxes) << escapedBytes(value);
}

TEST(DecodeEncodedWords, DecodesAnyCharsetAndKeepsWhatIsNoWord) {
  // The blank between two adjacent encoded words vanishes, giving "ab", but blanks next to plain
  // text stay. A word with an unknown charset, an unknown encoding, a blank inside or no end is
  // kept as written. In a word that does decode, a bad byte becomes U+FFFD and a line break
  // becomes a blank, so the name stays on one line.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"=?utf-8?B?SsO8cmdlbg==?=", "J\xc3\xbcrgen"},
      {"=?ISO-8859-1?Q?Andr=E9_Dupont?=", "Andr\xc3\xa9 Dupont"},
      {"=?iso-2022-jp?B?GyRCRnxLXBsoQg==?=", "\xe6\x97\xa5\xe6\x9c\xac"},
      {"=?koi8-r?B?8NXby8nO?=", "\xd0\x9f\xd1\x83\xd1\x88\xd0\xba\xd0\xb8\xd0\xbd"},
      {"=?UTF-8*de?Q?M=C3=BCller?=", "M\xc3\xbcller"},
      {"=?utf-8?q?a?= =?utf-8?q?b?=", "ab"},
      {"=?utf-8?q?a?= and =?utf-8?q?b?=", "a and b"},
      {"plain =?utf-8?q?a?=", "plain a"},
      {"=?no-such-charset?Q?x?=", "=?no-such-charset?Q?x?="},
      {"=?utf-8?X?x?=", "=?utf-8?X?x?="},
      {"=?utf-8?Q?not closed", "=?utf-8?Q?not closed"},
      {"=?utf-8?Q?with space?=", "=?utf-8?Q?with space?="},
      {"=?utf-8?B?/w==?=", "\xef\xbf\xbd"},
      {"=?utf-8?Q?line=0Abreak?=", "line break"},
      {"Caf\xe9", "Caf\xc3\xa9"},
      {"", ""},
  };
  // Both sides are escaped before they are compared, so a failure shows the differing bytes.
  for (const auto& [text, decoded] : cases)
    EXPECT_EQ(escapedBytes(decodeEncodedWords(text)), escapedBytes(decoded)) << escapedBytes(text);
}

}  // namespace
}  // namespace kivoran::records
