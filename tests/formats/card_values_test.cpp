// SPDX-License-Identifier: MIT
// The values of a kept card as the card view labels them: each case a
// card's lines and the lines the view lists, so that a failure shows the
// card and what it became.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/card_values.h"
#include "formats/kept_card.h"
#include "formats/vcard.h"
#include "formats/vcard_contacts.h"
#include "support/case_name.h"

namespace kivoran::records {
namespace {

// Wraps bare property lines into one whole card. Each line in `lines` must end in CRLF, since
// END:VCARD follows it directly, and the text must yield at least one card, because front() of an
// empty vector is undefined. The card is returned by value, so it outlives the vector it came
// from.
VcardCard cardOf(const std::string& version, const std::string& lines) {
  return readVcards("BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n").front();
}

// Gives the view's lines in the order cardValues lists them, so the tests check order as well as
// wording. With the default empty span nothing counts as shown elsewhere and no value is left out
// on that ground.
std::vector<std::string> linesOf(const VcardCard& card, std::span<const int> shownElsewhere = {}) {
  std::vector<std::string> lines;
  for (const CardValue& value : cardValues(card, shownElsewhere)) lines.push_back(cardValueLine(value));
  return lines;
}

// 12 KB of a JPEG, as base64: 16384 digits make 12288 bytes.
const std::string kPhoto = std::string(16384, 'A');

struct LabelCase {
  const char* what;
  const char* version;
  std::string lines;
  // The complete list expected, in order: a property that must not be shown is tested by its
  // absence here.
  std::vector<std::string> shown;
};

// Sizes are those of the decoded bytes, three for every four base64 digits: "QUJD" is 3 bytes,
// kPhoto twice is 32768 digits or 24576 bytes, shown as 24 KB, and 1,398,104 digits make 1,048,578
// bytes, shown as 1.0 MB. The table must stay below kPhoto, because objects at namespace scope in
// one file are initialised in the order they are defined.
const LabelCase kLabelCases[] = {
    {"phones by their types",
     "3.0",
     "TEL;TYPE=CELL:+49 171 1234567\r\nTEL;TYPE=WORK,VOICE:+49 30 123\r\nTEL;TYPE=HOME:030 9\r\n"
     "TEL;TYPE=FAX,WORK:030 8\r\nTEL;TYPE=pager:77\r\nTEL:555 0100\r\n",
     {"Mobile: +49 171 1234567", "Work phone: +49 30 123", "Home phone: 030 9", "Fax (work): 030 8",
      "Pager: 77", "Phone: 555 0100"}},
    {"a 2.1 phone's bare types, a tel: URI", "2.1", "TEL;CELL;WORK:0171 5\r\n", {"Mobile (work): 0171 5"}},
    {"a tel: URI loses its scheme",
     "4.0",
     "TEL;VALUE=uri;TYPE=cell:tel:+1-555-0100\r\n",
     {"Mobile: +1-555-0100"}},
    {"e-mail, web and address placed",
     "3.0",
     "EMAIL;TYPE=INTERNET,HOME:anna@example.org\r\nEMAIL:a@b.c\r\nURL;TYPE=work:https://example.org\r\n"
     "ADR;TYPE=HOME:;;Hauptstr. 5;Berlin;;10115;Germany\r\n",
     {"E-mail (home): anna@example.org", "E-mail: a@b.c", "Web (work): https://example.org",
      "Address (home): Hauptstr. 5, 10115 Berlin, Germany"}},
    {"an address with box, region and a street of two lines",
     "3.0",
     "ADR;TYPE=work:PO Box 7;Suite 2;1 Main St\\nBack door;Springfield;OR;97403;USA\r\n",
     {"Address (work): PO Box 7, Suite 2, 1 Main St Back door, 97403 Springfield, OR, USA"}},
    {"birthdays and anniversaries in words",
     "4.0",
     "BDAY:19850412\r\nBDAY:1985-04-12T08:00:00Z\r\nBDAY:--0412\r\nBDAY:--04-12\r\nBDAY:1985-04\r\n"
     "ANNIVERSARY:20100503\r\n",
     {"Birthday 12 April 1985", "Birthday 12 April 1985", "Birthday 12 April", "Birthday 12 April",
      "Birthday April 1985", "Anniversary 3 May 2010"}},
    {"a birthday that is no date stays as written",
     "4.0",
     "BDAY;VALUE=text:circa 1800\r\nBDAY:19851304\r\nBDAY:1985-04-32\r\n",
     {"Birthday: circa 1800", "Birthday: 19851304", "Birthday: 1985-04-32"}},
    {"photos by kind and size",
     "3.0",
     "PHOTO;ENCODING=b;TYPE=JPEG:" + kPhoto + "\r\nLOGO;ENCODING=BASE64;TYPE=image/png:QUJD\r\n" +
         "PHOTO;VALUE=uri:https://example.org/a.jpg\r\nPHOTO;ENCODING=b:" + kPhoto + kPhoto + "\r\n",
     {"Photo (JPEG, 12 KB)", "Logo (PNG, 3 bytes)", "Photo: https://example.org/a.jpg", "Photo (24 KB)"}},
    {"a photo as a data: URI",
     "4.0",
     "PHOTO:data:image/jpeg;base64," + kPhoto + "\r\n",
     {"Photo (JPEG, 12 KB)"}},
    {"a photo of megabytes",
     "3.0",
     "PHOTO;ENCODING=b;TYPE=JPG:" + std::string(1'398'104, 'A') + "\r\n",
     {"Photo (JPEG, 1.0 MB)"}},
    {"note, groups, company, nickname",
     "3.0",
     "NOTE:Met at the fair\\nlikes tea\r\nCATEGORIES:Friends,Work\r\nORG:Acme;Sales\r\n"
     "NICKNAME:Annie,Schäfi\r\nTITLE:Buyer\r\n",
     {"Note: Met at the fair likes tea", "Groups: Friends, Work", "Company: Acme, Sales",
      "Nickname: Annie, Schäfi", "Job title: Buyer"}},
    {"other properties by their names, this program's own by its field",
     "3.0",
     "X-SKYPE:anna.s\r\nX-JABBER:a@j.org\r\nX-KIVORAN-FIELD4;X-NAME=Hobby:chess\r\n",
     {"Skype: anna.s", "X-JABBER: a@j.org", "Hobby: chess"}},
    {"an Apple label names its group's value",
     "3.0",
     "item1.TEL:0170 1\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\nitem2.URL:https://x.org\r\n"
     "item2.X-ABLABEL:Blog\r\n",
     {"Phone (Mobile): 0170 1", "Web (Blog): https://x.org"}},
    {"bookkeeping, N beside FN and empty values left out",
     "3.0",
     "PRODID:-//Phone//EN\r\nUID:u1\r\nREV:20260101T000000Z\r\nFN:Anna Schäfer\r\nN:Schäfer;Anna;;;\r\n"
     "TEL:\r\nADR:;;;;;;\r\nX-ABUID:1\r\n",
     {"Name: Anna Schäfer"}},
    {"N without an FN", "2.1", "N:Schäfer;Anna;;;\r\n", {"Name: Schäfer, Anna"}},
    {"a made-up name is no value of the card",
     "4.0",
     "FN;X-KIVORAN-MADE-UP=1:(no name)\r\nNOTE:x\r\n",
     {"Note: x"}},
    {"a line break or control character in a value shows as a space",
     "3.0",
     "NOTE:one\\ntwo\r\nX-ODD:a\x1b[2Jb\r\n",
     {"Note: one two", "X-ODD: a [2Jb"}},
};

class CardValueLabels : public ::testing::TestWithParam<LabelCase> {};

// Compares whole vectors, so a line too many, a missing one or a changed order fails just as a
// wrong label does.
TEST_P(CardValueLabels, ListsEachValueOnALineInWords) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(linesOf(cardOf(c.version, c.lines)), c.shown) << c.lines;
}

// Makes a separate test of every entry, so one failing card does not hide the rest; a new case
// needs only a new entry in the table.
INSTANTIATE_TEST_SUITE_P(Cases, CardValueLabels, ::testing::ValuesIn(kLabelCases), testing::CaseName());

// What the record's fields show whole is left out; a field of one part of
// an address leaves the address listed, whose other parts it does not show,
// and a value cut to fit its field is listed whole.
TEST(CardValuesBesideFields, LeavesOutWhatTheFieldsShowWhole) {
  // Fifty characters, the case of a note cut to fit its field: the record shows only a part, so
  // the view has to list the note in full. Its bare semicolon must come back unchanged, unlike
  // those of ADR, which divide the address into parts.
  const std::string kLongNote = "Met at the fair in Leipzig, spring 2019; likes tea";
  // These names decide which properties reach a field. City takes one part of the address, and no
  // field shows the work phone or the birthday, so those stay in the expected list.
  const ContactFieldNames names = {"Name", "Mobile", "E-mail", "City", "Notes", "F6"};
  const std::string text =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nTEL;TYPE=CELL:0171\r\nTEL;TYPE=WORK:030\r\n"
      "EMAIL:a@b.c\r\nADR:;;Hauptstr. 5;Berlin;;10115;\r\nBDAY:19850412\r\nNOTE:" +
      kLongNote + "\r\nEND:VCARD\r\n";
  const VcardContacts contacts = contactsFromCards(names, readVcards(text));
  CardIdentity kept;
  // The kept text and the origins below are both taken from the first card of the same `text`;
  // origins from another card would not fit the properties kept here.
  kept.card = keptCardText(readVcards(text).front(), "u1");
  kept.origins = contacts.sources.front().origins;
  const ContactCardWriter writer(names);
  // Read back from the kept text rather than reused from `contacts`, so the test goes through the
  // stored form of the card.
  const std::optional<VcardCard> card = readKeptCard(kept.card);
  // ASSERT rather than EXPECT: the test has to end here if no card was read, since the next
  // statement dereferences the optional.
  ASSERT_TRUE(card);
  // Both calls must get the same card, as the numbers passed on tell which of its properties to
  // leave out. Name, mobile number and e-mail drop out because fields show them whole; of the
  // seven properties after VERSION, four remain.
  EXPECT_EQ(linesOf(*card, propertiesShownByFields(*card, kept, writer)),
            (std::vector<std::string>{"Work phone: 030", "Address: Hauptstr. 5, 10115 Berlin",
                                      "Birthday 12 April 1985", "Note: " + kLongNote}));
}

// Exactly one complete card is accepted: empty text, a card without its END line and two cards in
// a row all give nothing, so the first of two is not quietly taken.
TEST(KeptCardRead, IsNoneForWhatIsNotOneCard) {
  EXPECT_FALSE(readKeptCard(""));
  EXPECT_FALSE(readKeptCard("BEGIN:VCARD\r\nFN:a\r\n"));
  EXPECT_FALSE(readKeptCard("BEGIN:VCARD\r\nEND:VCARD\r\nBEGIN:VCARD\r\nEND:VCARD\r\n"));
  // The counterpart to the refusals above, which a reader that refused everything would also pass.
  EXPECT_TRUE(readKeptCard("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:a\r\nEND:VCARD\r\n"));
}

}  // namespace
}  // namespace kivoran::records
