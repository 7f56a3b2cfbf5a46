// SPDX-License-Identifier: MIT
#include "formats/vcard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "formats/contact_card_writer.h"
#include "formats/contact_fields.h"
#include "formats/vcard_contacts.h"
#include "support/escaped_bytes.h"
#include "support/feed_in_pieces.h"

namespace kivoran::records {

// GoogleTest finds PrintTo by argument-dependent lookup, which does not look into the unnamed
// namespace below, so this overload stands outside it. Without it a failed comparison would show
// the property in GoogleTest's generic form. The text follows the shape of a card line, as in
// "item2.ADR;TYPE=home,:;;Main St;".
void PrintTo(const VcardProperty& property, std::ostream* os) {
  *os << (property.group.empty() ? "" : property.group + ".") << property.name;
  // Each value is followed by its own comma, and each component by its own semicolon, so an empty
  // list and a list of one empty string print differently: ":" against ":;".
  for (const VcardParameter& parameter : property.parameters) {
    *os << ";" << parameter.name << "=";
    for (const std::string& value : parameter.values) *os << testing::escapedBytes(value) << ",";
  }
  *os << ":";
  for (const std::string& component : property.components) *os << testing::escapedBytes(component) << ";";
}

namespace {

using testing::escapedBytes;
using testing::PieceSizes;
using testing::recordsFedInPieces;
using namespace std::string_literals;

// The position of a name is the position of its value in a ContactValues, so the expected records
// under these names read name, phone, mobile, e-mail, address, notes. The reader is given the
// names too, because they decide which property goes to which field.
const ContactFieldNames kNames = {"Name", "Phone", "Mobile", "E-mail", "Address", "Notes"};

// ---------------------------------------------------------------- cards from other programs

struct CardCase {
  // Becomes the suffix of the test's name through the lambda at the end of the instantiation, so
  // it must be unique among the cases and made of characters GoogleTest takes in a name; spaces or
  // hyphens would be refused.
  const char* name;
  std::string bytes;
  std::vector<ContactValues> records;
  // Values shortened to fit their field. A field keeps 35 characters: the desktop note "Met at the
  // fair, booth 12 Call in May" has 37, so it ends at "Call in M" and counts once.
  int cut = 0;
  // Values that are not empty and found no field under the names of the case. Housekeeping
  // properties such as VERSION, PRODID, UID, KIND and REV are not among them.
  int unplaced = 0;
  // Stands last, with a default like the two counts before it, so that a case may stop after its
  // records and still be read under the usual names.
  ContactFieldNames names = kNames;
};

// Lies in the unnamed namespace because CardCase does, which is where the lookup for its argument
// goes. The bytes are escaped so that line ends and stray bytes can be seen in the output.
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name << ": " << escapedBytes(c.bytes); }

class VcardContactsReader : public ::testing::TestWithParam<CardCase> {};

// Reads each case twice, once whole and once through the incremental reader, against the same
// expectations, so the two ways in cannot drift apart in their records or in their counts.
TEST_P(VcardContactsReader, ReadsTheRecords) {
  const CardCase& c = GetParam();
  const VcardContacts contacts = readContactsVcard(c.bytes, c.names);
  EXPECT_EQ(contacts.records, c.records);
  EXPECT_EQ(contacts.cutValues, c.cut);
  EXPECT_EQ(contacts.unplacedValues, c.unplaced);

  // Byte by byte, the records as they come.
  VcardContactReader reader(c.names);
  // Pieces of one byte put a boundary inside each CR LF, each multi-byte character and each
  // quoted-printable escape, so anything the reader fails to carry over from one feed to the next
  // shows here.
  EXPECT_EQ(recordsFedInPieces(reader, c.bytes, PieceSizes::fixed(1)), c.records);
  // The counts are asked for after the records have been fed through, so that they cover the
  // entire input.
  EXPECT_EQ(reader.contacts().cutValues, c.cut);
  EXPECT_EQ(reader.contacts().unplacedValues, c.unplaced);
}

// As a phone writes 2.1: quoted-printable UTF-8 with soft line breaks,
// parameters without names, a line folded at a space.
const std::string kPhone21 =
    "BEGIN:VCARD\r\n"
    "VERSION:2.1\r\n"
    "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg;;;\r\n"
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg M=C3=BCller\r\n"
    "TEL;CELL:+49 170 1234567\r\n"
    "TEL;HOME;VOICE:+49 30 123456\r\n"
    "EMAIL;INTERNET:joerg@example.de\r\n"
    "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 5;Berlin;;=\r\n"
    "10115;\r\n"
    "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Zeile eins=0D=0AZeile zwei: =C3=A4=\r\n"
    "=3D ok\r\n"
    "TITLE:Head of\r\n"
    " Sales\r\n"
    "END:VCARD\r\n";

// As a desktop address book writes 3.0: several TEL, grouped properties
// with their labels, escapes.
const std::string kDesktop30 =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//Example//Address Book 14//EN\r\n"
    "N:Appleseed;Johnny;;;\r\n"
    "FN:Johnny Appleseed\r\n"
    "ORG:Example Corp.;Sales\r\n"
    "TEL;type=CELL;type=VOICE;type=pref:+1 555 0101\r\n"
    "TEL;type=HOME;type=VOICE:+1 555 0102\r\n"
    "TEL;type=WORK;type=VOICE:+1 555 0103\r\n"
    "item1.EMAIL;type=INTERNET;type=pref:johnny@example.com\r\n"
    "item1.X-ABLabel:_$!<Other>!$_\r\n"
    "item2.ADR;type=HOME;type=pref:;;1 Main St;Austin;TX;78701;USA\r\n"
    "NOTE:Met at the fair\\, booth 12\\nCall in May\r\n"
    "BDAY;value=date:1970-01-01\r\n"
    "UID:6D4B2B9C-6E2B-4B8E-9C4E-1A2B3C4D5E6F\r\n"
    "END:VCARD\r\n";

// The quotes matter here: the colon inside LABEL must not start the value, and the quoted
// "cell,voice" must still mark the number as a mobile one. The first TEL therefore goes to Mobile
// and the second, of type work, to Phone.
const std::string kCard40 =
    "BEGIN:VCARD\r\n"
    "VERSION:4.0\r\n"
    "FN:Dr. Ana Núñez\r\n"
    "N:Núñez;Ana;;Dr.;\r\n"
    "TEL;VALUE=uri;TYPE=\"cell,voice\":tel:+34-600-123-456\r\n"
    "TEL;VALUE=uri;TYPE=work:tel:+34-91-555-0000\r\n"
    "EMAIL;TYPE=work:ana@example.es\r\n"
    "ADR;TYPE=work;LABEL=\"C. Mayor 1: Madrid\":;;C. Mayor 1;Madrid;;28013;España\r\n"
    "NOTE:Prefers email\\; calls after 9\r\n"
    "KIND:individual\r\n"
    "REV:20240101T120000Z\r\n"
    "END:VCARD\r\n";

// The same cards with every line end written as other programs write them:
// LF, a lone CR, and the CR CR LF of some phones; folds and soft line
// breaks go on working with each.
TEST(VcardLineEnds, EveryKindEndsALineAndFoldsWithIt) {
  for (const std::string& card : {kPhone21, kDesktop30, kCard40}) {
    // The card with its CR LF line ends serves as the measure, so this test proves only that the
    // other line ends change nothing. The values themselves are pinned down by the cases below.
    const std::vector<ContactValues> expected = readContactsVcard(card, kNames).records;
    // Without this check, a reader that found no record in any form of the card would compare
    // empty with empty and pass.
    ASSERT_EQ(expected.size(), 1u);
    // CR CR LF has to count as one line end. Taken as two, it would put an empty line between a
    // soft line break or a fold and the line that continues it.
    for (const char* lineEnd : {"\n", "\r", "\r\r\n"}) {
      // A dollar sign has a meaning in the replacement text only, so the label "_$!<Other>!$_" of
      // the desktop card passes through unchanged.
      const std::string bytes = std::regex_replace(card, std::regex("\r\n"), lineEnd);
      EXPECT_EQ(readContactsVcard(bytes, kNames).records, expected) << escapedBytes(bytes);
      // Byte by byte, as a stream brings them.
      VcardContactReader reader(kNames);
      EXPECT_EQ(recordsFedInPieces(reader, bytes, PieceSizes::fixed(1)), expected) << escapedBytes(bytes);
    }
  }
}

// Some cards are read under two sets of names, as the names decide what is unplaced: with Name and
// Title only, the phone card leaves two TEL, EMAIL, ADR and NOTE over, which makes 5. The counts
// must be worked out again when a card above changes. The Shift-JIS literal is broken before its
// "c" because a hexadecimal escape takes in each hex digit that follows, and "\x93c" would be read
// as one escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, VcardContactsReader,
    ::testing::Values(
        CardCase{"Phone21QuotedPrintableFoldedUtf8",
                 kPhone21,
                 {{"Jörg Müller", "+49 30 123456", "+49 170 1234567", "joerg@example.de",
                   "Hauptstraße 5, 10115 Berlin", "Zeile eins Zeile zwei: ä= ok"}},
                 0,
                 1},  // TITLE
        CardCase{"Phone21TitleKeepsTheSpaceOfItsFold",
                 kPhone21,
                 {{"Jörg Müller", "", "", "", "", "Head of Sales"}},
                 0,
                 5,
                 {"Name", "F2", "F3", "F4", "F5", "Title"}},
        CardCase{"Desktop30SeveralTelMobileFirst",
                 kDesktop30,
                 {{"Johnny Appleseed", "+1 555 0102", "+1 555 0101", "johnny@example.com",
                   "1 Main St, 78701 Austin, TX, USA", "Met at the fair, booth 12 Call in M"}},
                 1,
                 4},  // ORG, the work TEL, the label and BDAY
        CardCase{
            "Desktop30OrganizationWorkPhoneAndBirthday",
            kDesktop30,
            {{"Johnny Appleseed", "Example Corp., Sales", "+1 555 0101", "+1 555 0103", "1970-01-01", ""}},
            0,
            5,  // the home TEL, EMAIL, the label, ADR and NOTE
            {"Name", "Company", "Phone", "Work Phone", "Birthday", "Fax"}},
        CardCase{"Card40UriNumbersAndQuotedParameters",
                 kCard40,
                 {{"Dr. Ana Núñez", "+34-91-555-0000", "+34-600-123-456", "ana@example.es",
                   "C. Mayor 1, 28013 Madrid, España", "Prefers email; calls after 9"}}},
        CardCase{"StructuredNameWithoutFn",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;John;Q.;Mr.;Jr.\r\nTEL:555-1234\r\nEND:VCARD\r\n",
                 {{"Mr. John Q. Doe Jr.", "555-1234", "", "", "", ""}}},
        CardCase{"EmptyFnLetsTheStructuredNameIn",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\r\nN:Doe;Jane;;;\r\nEND:VCARD\r\n",
                 {{"Jane Doe", "", "", "", "", ""}}},
        CardCase{"Latin1CharsetAndAnUnmarkedWindows1252Note",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1:Ren\xE9 Fran\xE7ois\r\n"
                 "NOTE:Caf\xE9 \x80 5\r\nEND:VCARD\r\n",
                 {{"René François", "", "", "", "", "Café € 5"}}},
        CardCase{"Utf8FileWithAStrayByteStaysUtf8",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Émile Zoë\r\nNOTE:caf\xE9\r\nEND:VCARD\r\n",
                 {{"Émile Zoë", "", "", "", "", "caf\uFFFD"}}},
        CardCase{"QuotedPrintableWithoutCharsetJudgedByItsOwnBytes",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:Ren=E9\r\n"
                 "NOTE;ENCODING=QUOTED-PRINTABLE:Z=C3=BCrich\r\nEND:VCARD\r\n",
                 {{"René", "", "", "", "", "Zürich"}}},
        CardCase{"ShiftJisThroughIcu",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=SHIFT_JIS:\x8ER\x93"
                 "c\r\nEND:VCARD\r\n",
                 {{"山田", "", "", "", "", ""}}},
        CardCase{"LfLinesBlankLinesByteOrderMarkAndTwoCards",
                 "\xEF\xBB\xBF\nbegin:vcard\nversion:3.0\nfn:One\n\nend:vcard\n\n"
                 "BEGIN:VCARD\nVERSION:3.0\nFN:Two\nTEL:2\nEND:VCARD",
                 {{"One", "", "", "", "", ""}, {"Two", "2", "", "", "", ""}}},
        CardCase{"NestedAgentCardIsSkipped",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Boss\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
                 "FN:Assistant\r\nTEL:999\r\nEND:VCARD\r\nTEL:111\r\nEND:VCARD\r\n",
                 {{"Boss", "111", "", "", "", ""}}},
        CardCase{
            // The card fills no field: it gives no record, so none of its
            // values is counted as kept.
            "NoValueKeptOfACardThatFillsNoField",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nN:Lee;Ann;;;\r\nTEL:1\r\nEMAIL:a@b.c\r\nEND:VCARD\r\n",
            {{"", "", "", "", "", ""}},
            0,
            0,
            {"Field #1", "Field #2", "Field #3", "Field #4", "Field #5", "Field #6"}},
        CardCase{"EmptyValuesFindNoFieldAndAreNotCounted",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nTEL:\r\nTEL: \r\nTEL:3\r\nNOTE:\r\nEND:VCARD\r\n",
                 {{"Ann", "3", "", "", "", ""}}},
        CardCase{"SoftLineBreakBeforeEndDoesNotSwallowIt",
                 "BEGIN:VCARD\nFN;QUOTED-PRINTABLE:Ann=\nEND:VCARD\n",
                 {{"Ann", "", "", "", "", ""}}},
        CardCase{"TelPrefixDroppedFromUrisOnly",
                 "BEGIN:VCARD\r\nFN:Ann\r\nTEL;VALUE=URI:TEL:+1 555\r\nTEL:tel:5\r\nEND:VCARD\r\n",
                 {{"Ann", "+1 555", "", "", "", ""}},
                 0,
                 1},
        CardCase{"EmptyFile", "", {}}),
    [](const ::testing::TestParamInfo<CardCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- the reader's properties

std::vector<VcardProperty> propertiesOf(const std::string& lines) {
  // The lines must bring their own final line end, or END:VCARD would be joined to the last of
  // them. No VERSION is added: a test that depends on the version puts it first in the lines.
  const std::vector<VcardCard> cards = readVcards("BEGIN:VCARD\r\n" + lines + "END:VCARD\r\n");
  // Any number of cards other than one gives an empty list, so front() is never called on nothing,
  // and the caller notices through its size check or through at(0).
  return cards.size() == 1 ? cards.front().properties : std::vector<VcardProperty>{};
}

// Group, name and parameters are brought to one form while values keep theirs: "tel" and " adr "
// become TEL and ADR, but "CELL" and "voice" stay as written.
TEST(VcardReader, SplitsGroupNameParametersAndComponents) {
  // A bare comma parts two values, as in type=CELL,voice, while the quoted "a;b:c,d" stays one. In
  // X-Q the caret escapes resolve in turn: ^' gives a double quote, ^^ a caret and ^n a line feed.
  const std::vector<VcardProperty> properties = propertiesOf(
      "item1.tel;type=CELL,voice;X-Name=\"a;b:c,d\";X-Q=^'x^' ^^^n:+1 555\r\n"
      "TEL;CELL;QUOTED-PRINTABLE;CHARSET=UTF-8:=C3=A9\r\n"
      "item2. adr ;type=home:;;Main St;Town;;;\r\n");
  ASSERT_EQ(properties.size(), 3u);
  EXPECT_EQ(properties[0],
            (VcardProperty{"item1",
                           "TEL",
                           {{"TYPE", {"CELL", "voice"}}, {"X-NAME", {"a;b:c,d"}}, {"X-Q", {"\"x\" ^\n"}}},
                           {"+1 555"}}));
  // Parameters without names are sorted by their value: CELL becomes a TYPE and QUOTED-PRINTABLE
  // an ENCODING. The encoding is then applied, so the component holds the decoded "é", while the
  // parameters that described it remain in the list.
  EXPECT_EQ(properties[1],
            (VcardProperty{"",
                           "TEL",
                           {{"TYPE", {"CELL"}}, {"ENCODING", {"QUOTED-PRINTABLE"}}, {"CHARSET", {"UTF-8"}}},
                           {"é"}}));
  // Six semicolons make seven components. The empty ones are kept, since the meaning of a part of
  // an address depends on its position.
  EXPECT_EQ(properties[2],
            (VcardProperty{"item2", "ADR", {{"TYPE", {"home"}}}, {"", "", "Main St", "Town", "", "", ""}}));
  // Types are compared without regard to case: "CELL" is stored in both properties, and "cell" and
  // "Cell" both find it.
  EXPECT_TRUE(properties[0].hasType("cell"));
  EXPECT_TRUE(properties[1].hasType("Cell"));
  EXPECT_FALSE(properties[1].hasType("home"));
  // The values of one parameter come back joined by commas.
  EXPECT_EQ(properties[0].parameterText("TYPE"), "CELL,voice");
}

TEST(VcardReader, ResolvesEscapes) {
  // A semicolon splits only when no backslash stands before it: a\;b;c gives "a;b" and "c". An
  // unknown escape such as \q and a backslash at the very end keep their backslash, so no text is
  // lost. An empty value gives one empty component, not an empty list.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"a\\,b", {"a,b"}},
      {"a\\;b;c", {"a;b", "c"}},
      {"x\\ny\\Nz", {"x\ny\nz"}},
      {"C:\\\\dir\\:x", {"C:\\dir:x"}},
      {"\\q stays", {"\\q stays"}},
      {"ends in \\", {"ends in \\"}},
      {"colon: inside", {"colon: inside"}},
      {"", {""}},
  };
  for (const auto& [value, components] : cases) {
    SCOPED_TRACE(escapedBytes(value));
    const std::vector<VcardProperty> properties = propertiesOf("NOTE:" + value + "\r\n");
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_EQ(properties[0].components, components);
  }
}

TEST(VcardReader, UnfoldsByVersion) {
  // Three folds in one value, each after a different line end and one of them continued by a tab,
  // so the rule for the white space is seen apart from the kind of line end.
  const std::string folded = "NOTE:one\r\n two\n\tthree\r four\r\n";
  // From 3.0 on, a fold is the line end together with the one white-space character after it, so
  // both go. In 2.1 only the line end goes: the space or tab belongs to the text, which is why
  // at(0) gives "one two\tthree four" there. VERSION itself is kept out of the properties, so
  // at(0) is the NOTE.
  EXPECT_EQ(propertiesOf("VERSION:4.0\r\n" + folded).at(0).text(), "onetwothreefour");
  EXPECT_EQ(propertiesOf("VERSION:3.0\r\n" + folded).at(0).text(), "onetwothreefour");
  EXPECT_EQ(propertiesOf("VERSION:2.1\r\n" + folded).at(0).text(), "one two\tthree four");
}

TEST(VcardReader, KeepsTheLineAndVersionOfEachCard) {
  const std::vector<VcardCard> cards =
      readVcards("\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:x\r\nEND:VCARD\r\n");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].line, 2);
  EXPECT_EQ(cards[0].version, "2.1");
  EXPECT_TRUE(cards[0].properties.empty());
  EXPECT_EQ(cards[1].line, 5);
  EXPECT_EQ(cards[1].version, "");
}

// Input that must be refused, with the line and the wording of the error. A card that is never
// closed or grows too long is reported at its BEGIN, other faults at the line they stand on; for a
// folded line that is its first.
struct MalformedCase {
  const char* what;
  std::string bytes;
  int line;
  std::string problem;
};

// Built once, on first use, and shared by two tests, since one of the cases holds a string of
// several MiB.
const std::vector<MalformedCase>& malformedCases() {
  static const std::vector<MalformedCase> cases = {
      {"a BEGIN without END", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:x\r\n", 1,
       "the card that begins here has no END:VCARD"},
      {"the second card unfinished", "BEGIN:VCARD\nEND:VCARD\n\nBEGIN:VCARD\nFN:x\n", 4,
       "the card that begins here has no END:VCARD"},
      {"a nested card never closed", "BEGIN:VCARD\nAGENT:\nBEGIN:VCARD\nEND:VCARD\n", 1,
       "the card that begins here has no END:VCARD"},
      {"a line without a colon", "BEGIN:VCARD\r\nVERSION:3.0\r\nJust some text\r\nEND:VCARD\r\n", 3,
       "a line without a colon inside a card"},
      {"a folded line without a colon names its first line",
       "BEGIN:VCARD\r\nFN:x\r\nNOTE\r\n text\r\nEND:VCARD\r\n", 3, "a line without a colon inside a card"},
      {"a property without a name", "BEGIN:VCARD\r\n:value\r\nEND:VCARD\r\n", 2, "a property without a name"},
      {"text before the first card", "Name,Phone\r\nAnn,555\r\n", 1, "text outside a card"},
      {"text after a card", "BEGIN:VCARD\r\nEND:VCARD\r\ntrailer\r\n", 3, "text outside a card"},
      {"an END alone", "END:VCARD\r\n", 1, "text outside a card"},
      {"a card longer than the most a card may take",
       "BEGIN:VCARD\r\nEND:VCARD\r\n\r\nBEGIN:VCARD\r\nPHOTO:" + std::string(kMaximumRecordBytes, 'A') +
           "\r\nEND:VCARD\r\n",
       4, "the card that begins here is longer than 8 MiB"},
  };
  return cases;
}

TEST(VcardReader, NamesTheLineOfAFault) {
  for (const MalformedCase& c : malformedCases()) {
    SCOPED_TRACE(std::string(c.what) + ": " + escapedBytes(c.bytes));
    try {
      // The failure below it is not fatal, so when one fault goes unnoticed the remaining cases
      // still run.
      readVcards(c.bytes);
      ADD_FAILURE() << "read without an error";
    } catch (const FormatError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_EQ(error.what(), "line " + std::to_string(c.line) + ": " + c.problem);
    }
  }
}

TEST(VcardDetection, TellsACardFromOtherText) {
  // The first line that is not blank decides, after an optional byte order mark, and neither
  // leading spaces nor case matter. A BEGIN:VCARD further down does not make a card file of a
  // table.
  EXPECT_TRUE(looksLikeVcard("BEGIN:VCARD\r\n"));
  EXPECT_TRUE(looksLikeVcard("\xEF\xBB\xBF\r\n  \r\n begin:vcard\n"));
  EXPECT_FALSE(looksLikeVcard("Name,Phone\r\nBEGIN:VCARD\r\n"));
  EXPECT_FALSE(looksLikeVcard("BEGIN:VCALENDAR\r\n"));
  EXPECT_FALSE(looksLikeVcard(""));
}

TEST(VcardDetection, WaitsForTheBytesThatCouldChangeTheAnswer) {
  // No value means that more bytes are needed. A complete first line is not enough, because a next
  // line that starts with a space would continue it: "Name,Phone\r\n" stays open, and the "A"
  // after it settles the answer as false.
  const std::vector<std::pair<std::string, std::optional<bool>>> cases = {
      {"", std::nullopt},
      {"\xEF\xBB", std::nullopt},
      {"BEGIN:VCARD", std::nullopt},         // the line may go on
      {"BEGIN:VC\r\n", std::nullopt},        // the next line may continue it
      {"BEGIN:VC\r\n ARD\r", std::nullopt},  // folded, and a CR that may begin a CR LF
      {"BEGIN:VC\r\n ARD\r\nV", true},
      {"BEGIN:VCARD\nVERSION:3.0\n", true},
      {"\r\n\r\nName,Phone\r\nA", false},
      {"Name,Phone\r\n", std::nullopt},
  };
  for (const auto& [bytes, answer] : cases) {
    SCOPED_TRACE(escapedBytes(bytes));
    EXPECT_EQ(looksLikeVcard(bytes, false), answer);
  }
  // Once the input is declared complete, nothing can follow that would change the answer, so the
  // same bytes that left it open above now give true, and empty input gives false.
  EXPECT_EQ(looksLikeVcard("BEGIN:VCARD", true), true);
  EXPECT_EQ(looksLikeVcard("", true), false);
}

// The cards, or the error, of a file fed in pieces of the given size.
struct PiecewiseRead {
  // Filled up to the point where reading stopped. After an error it holds the cards taken before
  // it, and their number depends on the size of the pieces.
  std::vector<VcardCard> cards;
  // Empty when the input was read to its end, otherwise the message of the FormatError.
  std::string error;
};

// The piece must be at least 1, or the loop would never move on through the bytes. The last piece
// may be shorter, since substr stops at the end.
PiecewiseRead readInPieces(std::string_view bytes, std::size_t piece) {
  PiecewiseRead read;
  VcardReader reader;
  try {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      reader.feed(bytes.substr(at, piece));
      // Cards are taken after each piece, the way a caller with a stream would do it, so the test
      // also covers taking them while a later card is still incomplete.
      for (VcardCard& card : reader.takeCards()) read.cards.push_back(std::move(card));
    }
    // Inside the try because a missing END is found only here. It can also complete a last card
    // that was waiting for more input, so the cards have to be taken once more afterwards.
    reader.finish();
  } catch (const FormatError& error) {
    read.error = error.what();
    return read;
  }
  for (VcardCard& card : reader.takeCards()) read.cards.push_back(std::move(card));
  return read;
}

void expectSameCards(const std::vector<VcardCard>& cards, const std::vector<VcardCard>& expected) {
  // A fatal check, because the loop indexes both lists by the size of the first. It leaves only
  // this function, and the calling test goes on.
  ASSERT_EQ(cards.size(), expected.size());
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(cards[i].line, expected[i].line);
    EXPECT_EQ(cards[i].version, expected[i].version);
    EXPECT_EQ(cards[i].properties, expected[i].properties);
  }
}

TEST(VcardReader, GivesTheCardsAndErrorsOfTheWholeFileFedInAnyPieces) {
  // The last two files are made for the boundaries: one mixes lone CR, CR LF and LF, folds its END
  // line and stops without a line end, the other has a byte that is not UTF-8 and 100000 blank
  // lines between its cards.
  std::vector<std::string> files = {
      kPhone21,
      kDesktop30,
      kCard40,
      kPhone21 + "\r\n" + kDesktop30 + kCard40,
      "BEGIN:VCARD\rFN:a\r\n b\rEND:VC\r\n ARD\r\rBEGIN:VCARD\nFN:\xC3\xA9\nEND:VCARD",
      "BEGIN:VCARD\r\nFN:Caf\xE9\r\nEND:VCARD\r\n" + std::string(100000, '\n') + "BEGIN:VCARD\nEND:VCARD\n",
  };
  for (const MalformedCase& c : malformedCases()) {
    // Leaves out the case of the overlong card, which would take more than eight million calls of
    // feed in pieces of one byte.
    if (c.bytes.size() < 1000) files.push_back(c.bytes);
  }
  for (const std::string& bytes : files) {
    // The file in a single piece is the measure for the others; the lower bound of 1 meets what
    // readInPieces needs.
    const PiecewiseRead whole = readInPieces(bytes, std::max<std::size_t>(bytes.size(), 1));
    for (const std::size_t piece : {1, 2, 3, 7, 4096}) {
      SCOPED_TRACE(escapedBytes(bytes.substr(0, 200)) + " in pieces of " + std::to_string(piece));
      const PiecewiseRead pieces = readInPieces(bytes, piece);
      EXPECT_EQ(pieces.error, whole.error);
      // After an error only the messages are compared. With "trailer" behind a card, the whole
      // file fails inside its one feed, before any card is taken, whereas small pieces let the
      // finished card out first.
      if (whole.error.empty()) expectSameCards(pieces.cards, whole.cards);
    }
  }
}

TEST(VcardReader, HandsOutACardOnceTheLineAfterItsEndHasBegun) {
  VcardReader reader;
  // The line end after END:VCARD is not enough to release the card: a following line that starts
  // with a space would still belong to the END line.
  reader.feed("BEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD\r\n");
  EXPECT_TRUE(reader.takeCards().empty()) << "the next line could continue the END";
  // The blank line proves that END was not continued, so Ann's card comes out. Bob's has begun but
  // not ended, which is why exactly one card is expected.
  reader.feed("\r\nBEGIN:VCARD\r\nFN:Bob");
  std::vector<VcardCard> cards = reader.takeCards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].properties.at(0).text(), "Ann");
  reader.feed("\r\nEND:VCARD");
  // The last END has no line end after it. finish() tells the reader that nothing more will come,
  // and the card is released.
  reader.finish();
  cards = reader.takeCards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].line, 5);
  EXPECT_EQ(cards[0].properties.at(0).text(), "Bob");
}

// An import takes the last card of a file cut short, and says so; a card
// nested inside another is left out, and counted.
TEST(VcardReader, MayTakeALastCardTheFileEndsIn) {
  const std::string text =
      "BEGIN:VCARD\r\nFN:Boss\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Agent\r\nEND:VCARD\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nFN:Ann\r\nTEL:55";
  EXPECT_THROW(readVcards(text), FormatError);
  // The argument lets the file end inside its last card. The default refuses this, as readVcards
  // does just above with the same text.
  VcardReader reader(true);
  reader.feed(text);
  reader.finish();
  const std::vector<VcardCard> cards = reader.takeCards();
  ASSERT_EQ(cards.size(), 2u);
  // The inner card of AGENT adds to the count of the card around it, and its properties do not
  // appear as a card of their own.
  EXPECT_EQ(cards[0].nestedCards, 1);
  EXPECT_FALSE(cards[0].endMissing);
  EXPECT_TRUE(cards[1].endMissing);
  EXPECT_EQ(cards[1].line, 8);
  // The last line was cut off without a line end, and its value is kept as far as it came.
  EXPECT_EQ(cards[1].properties.back().text(), "55");
  VcardReader strict;
  // The single END closes the nested card, so the outer one is still open when finish() is called,
  // and that is where the error comes from.
  strict.feed("BEGIN:VCARD\r\nFN:Ann\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n");
  EXPECT_THROW(strict.finish(), FormatError) << "only the last card of a file may lack its END";
}

TEST(VcardReader, RefusesACardLongerThanTheMostACardMayTakeWithoutWaitingForItsEnd) {
  VcardReader reader;
  reader.feed("BEGIN:VCARD\r\nPHOTO:");
  const std::string piece(1 << 20, 'A');
  try {
    // Nine pieces of 1 MiB pass the limit of 8 MiB without an END or even a line end, so the error
    // must come from feed itself. A reader that waited for the line to finish would hold all of it
    // in memory.
    for (int i = 0; i < 9; ++i) reader.feed(piece);
    ADD_FAILURE() << "9 MiB of one card taken";
  } catch (const FormatError& error) {
    EXPECT_EQ(error.line(), 1);
  }
}

// ---------------------------------------------------------------- writing

TEST(VcardWriter, WritesACardOfOneRecord) {
  // FN leads the card although Name is the third field; the other properties follow in the order
  // of the fields. The trailing spaces of the name are dropped, the address goes whole into the
  // street component with its comma escaped, and "May 5", being no date, is marked as text.
  const ContactFieldNames names = {"Notes", "Phone", "Name", "Mobile", "Address", "Birthday"};
  const ContactValues values = {"Tea, not coffee; ever",  "555 0100", "Ann Lee  ", "555 0101",
                                "1 Main St, Springfield", "May 5"};
  EXPECT_EQ(writeVcard(cardFromContact(names, values)),
            "BEGIN:VCARD\r\n"
            "VERSION:4.0\r\n"
            "FN:Ann Lee\r\n"
            "NOTE:Tea\\, not coffee\\; ever\r\n"
            "TEL:555 0100\r\n"
            "TEL;TYPE=cell:555 0101\r\n"
            "ADR:;;1 Main St\\, Springfield;;;;\r\n"
            "BDAY;VALUE=text:May 5\r\n"
            "END:VCARD\r\n");
}

TEST(VcardWriter, FieldsOfNoPropertyTravelAsOwnFieldsAndFieldOneNamesTheCard) {
  // An own field carries its position and its name: Birthday has a property of its own, so the
  // fourth field is still FIELD4. A name with a semicolon needs quotes, and quotes within a name
  // become ^'. Empty fields are not written.
  const ContactFieldNames names = {"Field #1", "Tag;Code", "Birthday", "Say \"hi\"", "Field #5", "Field #6"};
  const ContactValues values = {"Ann", "0150", "1990-05-17", "back\\slash", "", ""};
  EXPECT_EQ(writeVcard(cardFromContact(names, values)),
            "BEGIN:VCARD\r\n"
            "VERSION:4.0\r\n"
            "FN:Ann\r\n"
            "X-KIVORAN-FIELD1;X-NAME=Field #1:Ann\r\n"
            "X-KIVORAN-FIELD2;X-NAME=\"Tag;Code\":0150\r\n"
            "BDAY:1990-05-17\r\n"
            "X-KIVORAN-FIELD4;X-NAME=\"Say ^'hi^'\":back\\\\slash\r\n"
            "END:VCARD\r\n");
  // Every card has a name: one made up, which names no field read back.
  const std::string nameless = writeVcard(cardFromContact(names, {}));
  EXPECT_EQ(nameless, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN;X-KIVORAN-MADE-UP=1:(no name)\r\nEND:VCARD\r\n");
  // The parameter on the made-up FN tells the reader to pass over it. Otherwise "(no name)" would
  // count as a value without a field, or land in a Name field.
  EXPECT_EQ(readContactsVcard(nameless, names).unplacedValues, 0);
}

// Fields of the parts of a name and an address travel together as one N
// and one ADR, FN made of the name's parts, an Address field beside them as
// the street; read back, each part comes home.
TEST(VcardWriter, FieldsOfPartsGatherIntoOneNameAndOneAddress) {
  const ContactFieldNames names = {"First name", "Last name", "Address", "City", "Postcode", "Country"};
  const ContactValues values = {"Ann", "Lee", "1 Main St", "Springfield", "62701", "US"};
  // N puts the family name first, so the parts change places against FN, which reads "Ann Lee". In
  // ADR the parts take their fixed positions, with an empty component for the region that no field
  // supplies.
  const std::string card = writeVcard(cardFromContact(names, values));
  EXPECT_EQ(card,
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
            "ADR:;;1 Main St;Springfield;;62701;US\r\nEND:VCARD\r\n");
  EXPECT_EQ(readContactsVcard(card, names).records, std::vector<ContactValues>{values});
  const ContactValues cityOnly = {"", "", "", "Springfield", "", ""};
  // A lone city is still written as a full ADR, its position telling the reader what it is.
  // Without any part of a name there is no N, and the made-up FN must not come back as a first or
  // last name.
  const std::string city = writeVcard(cardFromContact(names, cityOnly));
  EXPECT_EQ(city,
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN;X-KIVORAN-MADE-UP=1:(no "
            "name)\r\nADR:;;;Springfield;;;\r\nEND:VCARD\r\n");
  EXPECT_EQ(readContactsVcard(city, names).records, std::vector<ContactValues>{cityOnly});
}

TEST(VcardWriter, WritesWhatItReadAsPlainUtf8) {
  // The value is decoded on reading: =E9 becomes "é" by the charset, =0D=0A one line break, and
  // the soft line break joins "next". CHARSET and ENCODING would be untrue of the text written, so
  // they are gone, while X-A keeps its quotes and spaces.
  const std::vector<VcardCard> cards = readVcards(
      "BEGIN:VCARD\r\nVERSION:2.1\r\n"
      "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE;X-A=\" b \":caf=E9=0D=0A=\r\nnext\r\n"
      "END:VCARD\r\n");
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(writeVcard(cards[0]),
            "BEGIN:VCARD\r\nVERSION:4.0\r\nNOTE;X-A=\" b \":café\\nnext\r\nEND:VCARD\r\n");
}

TEST(VcardWriter, FoldsLongLinesWithoutSplittingACharacter) {
  // Values of one-, two-, three- and four-byte characters, shifted so that
  // the fold falls at every byte of a sequence.
  for (const std::string character : {"a", "é", "€", "😀"}) {
    for (std::size_t shift = 0; shift < 4; ++shift) {
      // Up to three leading bytes move the sequences against the fold. With at least 400 bytes the
      // value runs over several lines, so there are several folds to check for each shift.
      std::string value(shift, 'x');
      while (value.size() < 400) value += character;
      SCOPED_TRACE(character + " shifted by " + std::to_string(shift));
      const std::string text = writeVcard({0, "4.0", {{"", "NOTE", {}, {value}}}, {}});
      std::size_t start = 0;
      for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        const std::string_view line = std::string_view(text).substr(start, end - start);
        // The limit is counted in bytes without the line end, so a line of three- or four-byte
        // characters may have to end before 75.
        EXPECT_LE(line.size(), 75u);
        // A continuation line starts with the space that the fold put in, which is not part of the
        // value. A character split by a fold would leave an incomplete sequence on both lines.
        EXPECT_TRUE(isWellFormedUtf8(start == 0 || line[0] != ' ' ? line : line.substr(1)))
            << escapedBytes(line);
        start = end + 2;
      }
      const std::vector<VcardCard> cards = readVcards(text);
      ASSERT_EQ(cards.size(), 1u);
      // Reading back removes each line end together with its space, so a fold that lost or added a
      // byte shows here even if each line was well formed.
      EXPECT_EQ(cards[0].properties.at(0).text(), value);
    }
  }
}

// The card an export writes straight into its output is the card the
// writer makes, with the UID after FN, byte for byte: under names of every
// kind of property (shared ones tagged, a BDAY as date or text, ADR's empty
// components), with values that need escapes and lines that fold.
TEST(VcardWriter, AppendsTheSameBytesAsTheCardItMakes) {
  const std::vector<ContactFieldNames> settings = {
      {"Name", "Phone", "Notes", "City", "Company", "E-mail"},
      {"Field #1", "Tag;Code", "Birthday", "Say \"hi\"", "Field #5", "Field #6"},
      {"Notes", "Phone", "Name", "Mobile", "Address", "Birthday"},
      {"Phone", "Phone", "Name", "Name", "Telephone", "A rather long field name, to make lines fold"},
      {"Given name", "Surname", "Address", "City", "Zip", "Country"},
  };
  // Values belong to positions, not to meanings, so each of them meets different properties: the
  // sixth, "May 5", is an e-mail under the first setting and a birthday under the third.
  const std::vector<ContactValues> records = {
      {"Ann Lee  ", "555 0100", "Tea, not coffee; ever", "back\\slash", "1990-05-17", "May 5"},
      {"", "", "", "", "", ""},
      {"Zoë Ærøskøbing", "日本語 日本語 日本語 日本語 日本語 日本語 日本語 日本語", "a;b,c\\d", "--0517",
       "x:y", ","},
      {"Thirty-five characters, exactly 35.", "Thirty-five characters, exactly 35.",
       ";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;", "\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\", "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀",
       "19900517"},
  };
  const std::string uid = "urn:uuid:0f1e2d3c-4b5a-4968-8776-655443322110";
  for (const ContactFieldNames& names : settings) {
    // One writer serves all records of a setting, so anything it carried over from one card to the
    // next would show as a difference.
    const ContactCardWriter writer(names);
    for (const ContactValues& values : records) {
      SCOPED_TRACE(names[0] + " / " + values[0]);
      VcardCard card = writer.card(values);
      // The card made by the writer has FN as its first property, even for the empty record, so
      // the place after it exists.
      card.properties.insert(card.properties.begin() + 1, VcardProperty{"", "UID", {}, {uid}});
      // The views own nothing; they refer to the strings of this record, which outlive the call.
      const std::array<std::string_view, 6> views{values[0], values[1], values[2],
                                                  values[3], values[4], values[5]};
      // Text that is already there shows that the card is appended and does not replace it, and
      // that folding counts from the start of a card line and not from the start of the string.
      std::string appended = "before";
      writer.appendCard(appended, views, uid);
      EXPECT_EQ(appended, "before" + writeVcard(card));
    }
  }
}

// ---------------------------------------------------------------- round trips

TEST(VcardRoundTrip, WhatIsWrittenReadsBackAsTheSameRecords) {
  // 35 characters but 70 bytes: the length of a field is counted in characters, so this value must
  // come back uncut.
  std::string accents;
  for (int i = 0; i < 35; ++i) accents += "é";
  // The values hold the characters that separate parts of a card line. The empty record must come
  // back as a record too, and its made-up name must fill no field.
  const std::vector<ContactValues> records = {
      {"Smith, John", "+1 (555) 010-0100", "semi;colon, comma", "back\\slash \\n", "Ünïcödé 日本",
       "a\"quote\""},
      {std::string(35, 'x'), accents, "", "  two leading", "^caret^", ":colon:"},
      {"", "", "", "", "", ""},
      {"", "only a phone", "", "", "", ""},
  };
  // Several sets hold more than one name for the same property, such as Phone and Tel, Name and
  // Full Name, or two empty names, so each value has to find its way back to its own position and
  // not merely to a field of its kind.
  const std::vector<ContactFieldNames> nameSets = {
      kNames,
      {"Field #1", "Field #2", "Field #3", "Field #4", "Field #5", "Field #6"},
      {"Phone", "Tel", "Cell", "Mobile", "Company", "Address"},
      {"Notes", "Name", "Full Name", "Birthday", "URL", "Title"},
      {"", "", "A,B;C:D", "Say \"hi\"", "^n", "E-mail"},
  };
  for (const ContactFieldNames& names : nameSets) {
    SCOPED_TRACE(names[0] + " " + names[1] + " " + names[2] + " " + names[3] + " " + names[4] + " " +
                 names[5]);
    const std::string text = writeContactsVcard(names, records);
    const VcardContacts read = readContactsVcard(text, names);
    EXPECT_EQ(read.records, records) << text;
    EXPECT_EQ(read.cutValues, 0);
    EXPECT_EQ(read.unplacedValues, 0);
  }
}

TEST(VcardRoundTrip, OwnFieldsFindTheirFieldByNameUnderOtherSettings) {
  // Names are matched without regard to case or position: City, the second field, goes to "city",
  // the fifth, and Zip to "ZIP". Nothing written belongs to Field #4, so it stays empty.
  const ContactFieldNames written = {"Name", "City", "Zip", "Phone", "Country", "Field #6"};
  const ContactFieldNames reading = {"Country", "ZIP", "Name", "Field #4", "city", "Phone"};
  const std::string text = writeContactsVcard(written, {{"Ann", "Oslo", "0150", "555", "Norway", "sixth"}});
  const VcardContacts read = readContactsVcard(text, reading);
  // Field #6 of the writer has no field of its name here, and field 6 is a
  // phone field, so its value is counted.
  EXPECT_EQ(read.records, (std::vector<ContactValues>{{"Norway", "0150", "Ann", "", "Oslo", "555"}}));
  EXPECT_EQ(read.unplacedValues, 1);
}

}  // namespace
}  // namespace kivoran::records
