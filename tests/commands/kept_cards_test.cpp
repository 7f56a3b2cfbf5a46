// SPDX-License-Identifier: MIT
// Cards that keep who they are: a card from a phone or a mail program
// imported, changed or not on the card file, and exported again comes back
// whole with its UID; importing it again updates instead of adding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "store/people_table.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran {
namespace {

using ::testing::HasSubstr;
using testing::runKivoran;
using testing::TempFolder;

// Fields named as a user would, so that FN, TEL, EMAIL, ADR and NOTE find one.
constexpr std::string_view kSettings =
    "\"Name\",\"Phone\",\"E-mail\",\"Address\",\"Notes\",\"Company\",\"LPT1\"\r\n";

// Cards made for these tests in the shapes phones and mail programs write.
struct CardShape {
  const char* what;
  std::string card;
  std::vector<std::string> keptLines;  // lines that must come back as they are here
};

const std::vector<CardShape>& shapes() {
  static const std::vector<CardShape> cards = {
      {"vCard 2.1 of an old phone, quoted-printable and a charset, out as 3.0",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;"
       "\r\n"
       "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\nTEL;CELL;PREF:+491701234567\r\n"
       "TEL;HOME:+4930123456\r\nNOTE;ENCODING=QUOTED-PRINTABLE:first line=0D=0Asecond line\r\n"
       "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Jo;1;;;;;;;;;;;;;\r\nEND:VCARD\r\n",
       {"VERSION:3.0", "N:Müller;Jürgen;;;", "TEL;TYPE=HOME:+4930123456", "NOTE:first line\\nsecond line",
        "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Jo;1;;;;;;;;;;;;;"}},
      {"vCard 3.0 of a mail program, three phone numbers and a photo",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Example Corp.//Address Book 12.0//EN\r\nN:Lee;Ann;;;\r\n"
       "FN:Ann Lee\r\nORG:Example Corp.;\r\nTEL;TYPE=CELL:+1 555 0100\r\nTEL;TYPE=WORK:+1 555 0101\r\n"
       "TEL;TYPE=HOME:+1 555 0102\r\nEMAIL;TYPE=INTERNET:ann.lee@example.com\r\n"
       "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/"
       "2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsKCwsN\r\n"
       " DhIQDQ4RDgsLEBYQERMUFRUVDA8XGBYUGBIUFRT/wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAA\r\n"
       "BDAY:1985-04-12\r\nUID:4f1c2d3e-aaaa-bbbb-cccc-000000000001\r\nEND:VCARD\r\n",
       {"PRODID:-//Example Corp.//Address Book 12.0//EN", "TEL;TYPE=WORK:+1 555 0101",
        "TEL;TYPE=HOME:+1 555 0102", "BDAY:1985-04-12", "UID:4f1c2d3e-aaaa-bbbb-cccc-000000000001"}},
      {"vCard 4.0 with groups, ALTID and a long address",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:0e7d5f3a-1111-4222-8333-444455556666\r\n"
       "FN:Zoë Quint\r\nitem1.EMAIL;TYPE=work:zoe@example.org\r\nitem1.X-ABLABEL:_$!<Work>!$_\r\n"
       "TITLE;ALTID=1;LANGUAGE=en:Engineer\r\nTITLE;ALTID=1;LANGUAGE=fr:Ingénieure\r\n"
       "ADR;TYPE=home:;;1234 Very Long Street Name Avenue North;Springfield;IL;62704;United States\r\n"
       "X-SOCIALPROFILE;TYPE=example:https://example.org/zoe\r\nEND:VCARD\r\n",
       {"item1.X-ABLABEL:_$!<Work>!$_", "TITLE;ALTID=1;LANGUAGE=en:Engineer",
        "TITLE;ALTID=1;LANGUAGE=fr:Ingénieure",
        "ADR;TYPE=home:;;1234 Very Long Street Name Avenue North;Springfield;IL;62704;United States",
        "X-SOCIALPROFILE;TYPE=example:https://example.org/zoe"}},
  };
  return cards;
}

// A card's lines unfolded, without their line ends.
std::vector<std::string> linesOf(std::string card) {
  card = std::regex_replace(card, std::regex("\r\n[ \t]"), "");
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < card.size()) {
    const std::size_t end = std::min(card.find("\r\n", pos), card.size());
    lines.push_back(card.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

class KeptCards : public ::testing::TestWithParam<CardShape> {
 protected:
  void SetUp() override {
    folder_.write("KIVORAN.CFG", kSettings);
    folder_.write("in.vcf", GetParam().card);
  }
  testing::CommandRun import() { return runKivoran({"-C", dir(), "import", (folder_ / "in.vcf").string()}); }
  std::string exported() {
    const testing::CommandRun run = runKivoran({"-C", dir(), "export", "--format", "vcard"});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
  std::string dir() const { return folder_.path().string(); }
  TempFolder folder_;
};

TEST_P(KeptCards, ComeBackWholeWithEveryUnchangedLineAsItCame) {
  ASSERT_EQ(import().status, 0);
  const std::string out = exported();
  const std::vector<std::string> lines = linesOf(out);
  for (const std::string& kept : GetParam().keptLines)
    EXPECT_THAT(lines, ::testing::Contains(kept)) << "lost: " << kept << "\nin:\n" << out;
  EXPECT_THAT(out, HasSubstr("UID:")) << out;
  EXPECT_EQ(exported(), out) << "a second export gives the same bytes";
}

TEST_P(KeptCards, ImportedTwiceAddNothingTheSecondTime) {
  const testing::CommandRun first = import();
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_THAT(first.out, HasSubstr("1 added, 0 updated, 0 unchanged."));
  const testing::CommandRun second = import();
  EXPECT_THAT(second.out, HasSubstr("0 added, 0 updated, 1 unchanged.")) << second.out;
  EXPECT_EQ(testing::recordsIn(folder_.path()).size(), 1u);
}

// A field changed on the card file replaces the value of the property it
// came from; everything else stays, and REV tells of the change. Importing
// the old card again takes its values back.
TEST_P(KeptCards, AChangedFieldReplacesItsPropertyAndTheOldCardUpdatesItBack) {
  ASSERT_EQ(import().status, 0);
  {
    records::PeopleTable table;
    table.open(folder_ / "KIVORAN.MDB");
    table.selectOrder(1);
    ASSERT_TRUE(table.first());
    records::PeopleRecord record;
    table.read(record);
    record.setField(2, "+44 20 7946 0000");
    table.updateCurrent(record);
  }
  const std::string out = exported();
  const std::vector<std::string> lines = linesOf(out);
  EXPECT_THAT(out, HasSubstr("+44 20 7946 0000")) << out;
  EXPECT_THAT(out, HasSubstr("\r\nREV:")) << out;
  for (const std::string& kept : GetParam().keptLines) {
    if (kept.starts_with("REV")) continue;
    EXPECT_THAT(lines, ::testing::Contains(kept)) << "lost: " << kept << "\nin:\n" << out;
  }
  const testing::CommandRun again = import();
  EXPECT_THAT(again.out, HasSubstr("0 added, 1 updated, 0 unchanged.")) << again.out;
  EXPECT_THAT(exported(), ::testing::Not(HasSubstr("+44 20 7946 0000")));
}

INSTANTIATE_TEST_SUITE_P(Shapes, KeptCards, ::testing::ValuesIn(shapes()),
                         [](const auto& param) { return "Card" + std::to_string(param.index); });

// Under fields of the parts of a name and an address, a changed part takes
// its component's place in the N or ADR it came from, the other components
// and the property's parameters staying; a part the card had none of comes
// in a new ADR.
TEST(KeptCardParts, AChangedPartReplacesItsComponentOnly) {
  TempFolder folder;
  folder.write("KIVORAN.CFG",
               "\"Given name\",\"Family name\",\"Street\",\"City\",\"Zip\",\"Notes\",\"LPT1\"\r\n");
  folder.write(
      "in.vcf",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lind;Jon;Erik;;\r\nFN:Jon Lind\r\n"
      "item1.ADR;TYPE=HOME:;c/o Studio;Storgatan 1;Stockholm;;111 22;Sweden\r\n"
      "item1.X-ABADR:se\r\nUID:jon-1\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Brandt;Kai;;;\r\nFN:Kai Brandt\r\nUID:kai-1\r\nEND:VCARD\r\n");
  ASSERT_EQ(runKivoran({"-C", folder.path().string(), "import", (folder / "in.vcf").string()}).status, 0);
  std::vector<records::ContactValues> imported = testing::recordsIn(folder.path());
  std::sort(imported.begin(), imported.end());
  EXPECT_EQ(imported,
            (std::vector<records::ContactValues>{{"Jon", "Lind", "Storgatan 1", "Stockholm", "111 22", ""},
                                                 {"Kai", "Brandt", "", "", "", ""}}));
  {
    records::PeopleTable table;
    table.open(folder / "KIVORAN.MDB");
    table.selectOrder(1);
    for (bool more = table.first(); more; more = table.next()) {
      records::PeopleRecord record;
      table.read(record);
      record.setField(4, record.field(1).starts_with("Jon") ? "Uppsala" : "Berlin");
      table.updateCurrent(record);
    }
  }
  const std::string out = runKivoran({"-C", folder.path().string(), "export", "--format", "vcard"}).out;
  const std::vector<std::string> lines = linesOf(out);
  for (const char* line :
       {"N:Lind;Jon;Erik;;", "item1.ADR;TYPE=HOME:;c/o Studio;Storgatan 1;Uppsala;;111 22;Sweden",
        "item1.X-ABADR:se", "N:Brandt;Kai;;;", "ADR:;;;Berlin;;;"})
    EXPECT_THAT(lines, ::testing::Contains(line)) << out;
}

// A CSV file with a column named UID: its rows are known by it, as cards.
TEST(CardUids, ACsvColumnNamedUidIdentifiesItsRows) {
  TempFolder folder;
  folder.write("KIVORAN.CFG", kSettings);
  folder.write("in.csv", "UID,Name,Phone\r\nabc-1,Ann Lee,555\r\nabc-2,Bob,\r\n");
  const auto import = [&] {
    return runKivoran({"-C", folder.path().string(), "import", (folder / "in.csv").string()});
  };
  testing::CommandRun run = import();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("2 added, 0 updated, 0 unchanged.")) << run.out;
  EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Skipped column"))) << "the UID column is not a loss";
  EXPECT_THAT(import().out, HasSubstr("0 added, 0 updated, 2 unchanged."));
  folder.write("in.csv", "UID,Name,Phone\r\nabc-1,Ann Lee,556\r\nabc-3,Cy,\r\n");
  EXPECT_THAT(import().out, HasSubstr("1 added, 1 updated, 0 unchanged."));
  EXPECT_EQ(testing::recordsIn(folder.path()).size(), 3u);
  const std::string out = runKivoran({"-C", folder.path().string(), "export", "--format", "vcard"}).out;
  EXPECT_THAT(out, HasSubstr("UID:abc-1\r\n"));
  EXPECT_THAT(out, HasSubstr("TEL:556\r\n"));
}

// The UID of a card goes out as it came; a record made here gets one.
TEST(CardUids, ComeInAndGoOut) {
  TempFolder folder;
  folder.write("KIVORAN.CFG", kSettings);
  folder.write("in.vcf", shapes()[1].card);
  ASSERT_EQ(runKivoran({"-C", folder.path().string(), "import", (folder / "in.vcf").string()}).status, 0);
  const std::string out = runKivoran({"-C", folder.path().string(), "export", "--format", "vcard"}).out;
  EXPECT_THAT(out, HasSubstr("UID:4f1c2d3e-aaaa-bbbb-cccc-000000000001\r\n"));
}

// Two cards of one UID in a file are two people: the second gets a fresh
// UID, whether the folder had a data file with UIDs or none.
TEST(CardUids, TheLaterCardOfAUidInTheSameFileIsAnotherPersonWithAFreshUid) {
  const std::string cards =
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nUID:uid-1\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nUID:uid-2\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nUID:uid-1\r\nEND:VCARD\r\n";
  for (const bool withUids : {false, true}) {
    SCOPED_TRACE(withUids ? "a data file with UIDs" : "no data file");
    TempFolder folder;
    folder.write("KIVORAN.CFG", kSettings);
    folder.write("in.vcf", cards);
    if (withUids) {
      testing::makeTable(folder.path(), {{"Cy", "", "", "", "", ""}});
      ASSERT_EQ(runKivoran({"-C", folder.path().string(), "export", "--format", "vcard"}).status, 0);
    }
    const testing::CommandRun run =
        runKivoran({"-C", folder.path().string(), "import", (folder / "in.vcf").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("3 added, 0 updated, 0 unchanged."));
    EXPECT_THAT(run.out, HasSubstr("  line 11: UID uid-1, now urn:uuid:"));
    std::vector<std::string> names;
    for (const records::ContactValues& values : testing::recordsIn(folder.path())) names.push_back(values[0]);
    const std::vector<std::string> expected = withUids
                                                  ? std::vector<std::string>{"Ann", "Ann Lee", "Bob", "Cy"}
                                                  : std::vector<std::string>{"Ann", "Ann Lee", "Bob"};
    EXPECT_EQ(names, expected);
    const std::string out = runKivoran({"-C", folder.path().string(), "export", "--format", "vcard"}).out;
    EXPECT_THAT(out, HasSubstr("FN:Ann\r\nUID:uid-1\r\n"));
    EXPECT_THAT(out, HasSubstr("FN:Ann Lee\r\nUID:urn:uuid:"));
  }
}

}  // namespace
}  // namespace kivoran
