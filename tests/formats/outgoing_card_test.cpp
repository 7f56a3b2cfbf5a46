// SPDX-License-Identifier: MIT
// What a card kept whole becomes when it goes out, the one rule of export,
// export --vdir and sync: a current vCard every reader takes, the lines it
// may keep byte for byte, the name in step with N, and a name for every
// card. Each case a kept card, what the record changed, and the lines that
// must and must not go out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "formats/contact_card_writer.h"
#include "formats/kept_card.h"
#include "formats/name_parts.h"
#include "formats/outgoing_card.h"
#include "formats/vcard_contacts.h"
#include "support/case_name.h"

namespace kivoran::records {
namespace {

// The order matters: the edits in the cases name a field by its place here, so 0 is Name, 1 Phone,
// 2 E-mail and 4 City.
const ContactFieldNames kNames = {"Name", "Phone", "E-mail", "Address", "City", "Company"};

// The identity an import keeps of a card.
CardIdentity keptOf(const std::string& text) {
  // The text must hold at least one card, since the front() calls below need a first element. Both
  // the kept text and the shaped values come from this one reading, so they describe the same
  // card.
  const std::vector<VcardCard> cards = readVcards(text);
  const VcardContacts contact = contactsFromCards(kNames, cards);
  CardIdentity identity;
  identity.uid = "u1";
  identity.card = keptCardText(cards.front(), "u1");
  // These are the values the card gave when it was read. The test starts the record from them, so
  // a case without edits has nothing changed.
  identity.shaped = contact.records.front();
  identity.origins = contact.sources.front().origins;
  return identity;
}

// Gives the logical lines of a card without their line ends, so that a case can name a long line
// whole wherever the writer folded it.
std::vector<std::string> linesOf(std::string card) {
  // Unfolding has to come before the split, or a folded line would end up as two entries and match
  // neither.
  card = std::regex_replace(card, std::regex("\r\n[ \t]"), "");
  std::vector<std::string> lines;
  // With "A\r\nB\r\n" the first end is 1 and at moves to 3, then end is 4 and at becomes 6, the
  // size, which ends the loop. The last CRLF so adds no empty line.
  for (std::size_t at = 0; at < card.size();) {
    const std::size_t end = card.find("\r\n", at);
    lines.push_back(card.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The two lists are checked differently: an entry of present must equal a whole unfolded line,
// while one of absent is looked for anywhere in the raw text. The default of dropped is also a
// check: a case that leaves it out expects that no property is named as dropped.
struct OutgoingCase {
  const char* what;
  std::string card;
  std::vector<std::pair<std::size_t, std::string>> edits;  // field (from 0), its new value
  std::vector<std::string> present;                        // lines that go out, unfolded
  std::vector<std::string> absent;                         // texts that must not
  std::vector<std::string> dropped = {};                   // properties named as dropped
};

// Some entries depend on details. Clearing field 2 takes the EMAIL line away, so the made-up FN
// falls to "(no name)". In the language case the first FN is English, so the Japanese N goes
// although it stands first. Its absent text begins with "\r\n" because the Japanese FN line, which
// stays, contains "N;ALTID=1;LANGUAGE=ja" too. The absent "ADR:" in the last case shows that no
// second address was added for the city.
const OutgoingCase kCases[] = {
    {"a 2.1 card goes out as 3.0, decoded",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Sch=C3=A4fer;Anna;;;\r\n"
     "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Anna Sch=C3=A4fer\r\nTEL;CELL;PREF:+49 171 7654321\r\n"
     "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQ\r\n SkZJRg==\r\n\r\nEND:VCARD\r\n",
     {},
     {"VERSION:3.0", "N:Schäfer;Anna;;;", "FN:Anna Schäfer", "TEL;TYPE=CELL;TYPE=PREF:+49 171 7654321",
      "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRg=="},
     {"CHARSET", "QUOTED-PRINTABLE", "VERSION:2.1", "BASE64"}},
    {"a 3.0 card keeps its valid lines and mends the others",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nitem1.TEL;type=CELL:+1 555 0100\r\n"
     "item1.X-ABLabel:mobile\r\nNOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atwo\r\nX-SEP:a\u2028UID:forged\r\n"
     "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\nEND:VCARD\r\n",
     {},
     {"item1.TEL;type=CELL:+1 555 0100", "item1.X-ABLabel:mobile", "NOTE:one\\ntwo", "X-SEP:a UID:forged",
      "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ"},
     {"\u2028", "QUOTED-PRINTABLE"}},
    {"a 4.0 card's base64 goes out as a data URI",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\nEND:VCARD\r\n",
     {},
     {"VERSION:4.0", "PHOTO:data:image/jpeg;base64,/9j/4AAQ"},
     {"ENCODING"}},
    {"a card without FN gets one of its N, and keeps it unmarked by no field",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lind;Jon;;;\r\nTEL:1\r\nEND:VCARD\r\n",
     {},
     {"FN;X-KIVORAN-MADE-UP=1:Jon Lind", "N:Lind;Jon;;;"},
     {}},
    {"of its company, and a card turned into 3.0 gets an N",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nORG:Acme Ltd;Sales\r\nEND:VCARD\r\n",
     {},
     {"FN;X-KIVORAN-MADE-UP=1:Acme Ltd", "N:;;;;"},
     {}},
    {"of its e-mail address, or of nothing",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:jo@example.org\r\nEND:VCARD\r\n",
     {{2, ""}},
     {"FN;X-KIVORAN-MADE-UP=1:(no name)"},
     {"EMAIL"}},
    {"an empty FN is no name",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\r\nTEL:1\r\nEND:VCARD\r\n",
     {},
     {"FN;X-KIVORAN-MADE-UP=1:(no name)"},
     {"FN:"}},
    {"a parameter's unclosed quote is mended",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada\r\nADR;TYPE=work;LABEL=\"Attn: Ada:;;1 Main "
     "St;;;;\r\nEND:VCARD\r\n",
     {},
     {},
     {"LABEL=\"Attn: Ada:"}},
    {"one N goes out, that of the first FN's language",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN;ALTID=1;LANGUAGE=en:Taro Yamada\r\nFN;ALTID=1;LANGUAGE=ja:山田太郎\r\n"
     "N;ALTID=1;LANGUAGE=ja:山田;太郎;;;\r\nN;ALTID=1;LANGUAGE=en:Yamada;Taro;;;\r\nEND:VCARD\r\n",
     {},
     {"N;ALTID=1;LANGUAGE=en:Yamada;Taro;;;", "FN;ALTID=1;LANGUAGE=ja:山田太郎"},
     {"\r\nN;ALTID=1;LANGUAGE=ja"},
     {"N"}},
    {"what would read as a card's frame is dropped",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nN:;Ann;;;\r\nBAD NAME:x\r\nEND:VCARD\r\n",
     {},
     {"FN:Ann"},
     {"BAD NAME", "X-KIVORAN-DROPPED"}},
    {"a name changed rewrites N, keeping its prefix, and drops its ALTID alternatives",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN;ALTID=1;LANGUAGE=de:Dr. Anna "
     "Schäfer\r\nFN;ALTID=1;LANGUAGE=ja:アンナ\r\n"
     "N;ALTID=1;LANGUAGE=de:Schäfer;Anna;;Dr.;\r\nN;ALTID=1;LANGUAGE=ja:;アンナ;;;\r\nEND:VCARD\r\n",
     {{0, "Dr. Anna Berg"}},
     {"FN;ALTID=1;LANGUAGE=de:Dr. Anna Berg", "N;ALTID=1;LANGUAGE=de:Berg;Anna;;Dr.;"},
     {"アンナ", "Schäfer"}},
    {"a tel: URI stays a URI",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nTEL;VALUE=uri;TYPE=cell:tel:+49-171-7654321\r\nEND:VCARD\r\n",
     {{1, "+49 171 1111111"}},
     {"TEL;VALUE=uri;TYPE=cell:tel:+49-171-1111111"},
     {"tel:+49 171"}},
    {"a part typed into an empty component fills the card's one address",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nN:;Ann;;;\r\nADR;TYPE=HOME:;;1 Main St;;;;\r\nEND:VCARD\r\n",
     {{4, "Springfield"}},
     {"ADR;TYPE=HOME:;;1 Main St;Springfield;;;"},
     {"ADR:"}},
};

// The fixture holds no state; it only ties the test to its parameter type.
class OutgoingCard : public ::testing::TestWithParam<OutgoingCase> {};

TEST_P(OutgoingCard, IsACurrentCard) {
  const CardIdentity kept = keptOf(GetParam().card);
  // A copy, so that kept still holds the old values and the merge can tell which fields the edits
  // changed.
  ContactValues now = kept.shaped;
  for (const auto& [field, value] : GetParam().edits) now[field] = value;
  // The time is passed in as a fixed text, so the outcome does not depend on the clock and the
  // second merge below can be compared byte for byte.
  const MergedCard merged = mergedCard(ContactCardWriter(kNames), kept, now, "20270104T000000Z");
  const std::vector<std::string> lines = linesOf(merged.text);
  for (const std::string& line : GetParam().present)
    EXPECT_THAT(lines, ::testing::Contains(line)) << merged.text;
  for (const std::string& text : GetParam().absent)
    EXPECT_THAT(merged.text, ::testing::Not(::testing::HasSubstr(text))) << merged.text;
  // The whole list is compared, so a property dropped without being expected fails the case as
  // well.
  EXPECT_EQ(merged.dropped, GetParam().dropped);
  // It reads as one card, and again the same way once kept.
  ASSERT_EQ(readVcards(merged.text).size(), 1u);
  // When the merge changed the card, the identity it returns is merged once more with the same
  // values. The text must come out equal; otherwise an untouched card would look changed at each
  // further export.
  if (merged.changed) {
    const MergedCard again = mergedCard(ContactCardWriter(kNames), merged.identity, now, "20270104T000000Z");
    EXPECT_EQ(again.text, merged.text);
  }
}

// IsACurrentCard runs once for each entry of kCases; a parameterized test has no cases until it is
// instantiated.
INSTANTIATE_TEST_SUITE_P(Cases, OutgoingCard, ::testing::ValuesIn(kCases), testing::CaseName());

TEST(StructuredName, KeepsTheOldPartsThatStillFit) {
  // The parts stand in the order of N: family, given, additional, prefix, suffix. The old parts
  // decide where the words are divided. "Mary Ann Lee" keeps "Mary Ann" as the given name because
  // the old card had it so, while "Anna Maria Lee" without old parts puts Maria among the
  // additional names. Likewise "Madonna" alone becomes the family name, but "Anna" stays the given
  // name it was. A blank name clears all five parts, whatever the old ones were.
  const struct {
    std::string name;
    std::vector<std::string> old, parts;
  } cases[] = {
      {"Anna Berg", {"Schäfer", "Anna", "", "", ""}, {"Berg", "Anna", "", "", ""}},
      {"Dr. Anna Maria Berg MdB",
       {"Schäfer", "Anna", "Maria", "Dr.", "MdB"},
       {"Berg", "Anna", "Maria", "Dr.", "MdB"}},
      {"Jan van der Berg", {"van der Berg", "Jan", "", "", ""}, {"van der Berg", "Jan", "", "", ""}},
      {"Mary Ann Lee", {"Lee", "Mary Ann", "", "", ""}, {"Lee", "Mary Ann", "", "", ""}},
      {"Anna Maria Lee", {}, {"Lee", "Anna", "Maria", "", ""}},
      {"Madonna", {}, {"Madonna", "", "", "", ""}},
      {"Anna", {"", "Anna", "", "", ""}, {"", "Anna", "", "", ""}},
      {"  ", {"Lee", "Ann", "", "", ""}, {"", "", "", "", ""}},
  };
  for (const auto& one : cases) EXPECT_EQ(structuredNameOf(one.name, one.old), one.parts) << one.name;
}

// Blanks turn into hyphens and a slash is left out, while parentheses stay. A text that already
// begins with "tel:" does not get the scheme twice.
TEST(TelUri, HasNoBlanks) {
  EXPECT_EQ(telUri("+49 171 7654321"), "tel:+49-171-7654321");
  EXPECT_EQ(telUri("tel:+1 (555) 0100"), "tel:+1-(555)-0100");
  EXPECT_EQ(telUri("0171/765"), "tel:0171765");
}

}  // namespace
}  // namespace kivoran::records
