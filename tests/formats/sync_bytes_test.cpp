// SPDX-License-Identifier: MIT
// What a sync reads from outside and how it names it: the digest of what a
// card says whatever its bytes, the UIDs a broken file still names, the
// texts kept packed in the data file, the names it gives card files and
// the ones it takes from the data file, and text shown with its control
// characters made visible.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/visible_text.h"
#include "commands/vdir_folder.h"
#include "formats/card_digest.h"
#include "formats/uid_lines.h"
#include "store/packed_texts.h"
#include "store/sync_state.h"

namespace kivoran {
namespace {

using records::cardDigestOf;

// The card the digest tests measure against. Each rewrite below is this card in other bytes or
// with one change of content, so an edit here has to be carried into them.
const std::string kCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nFN:Anna Schäfer\r\nN:Schäfer;Anna;;;\r\n"
    "TEL;TYPE=cell,voice:+49 171 7654321\r\nitem1.EMAIL;TYPE=INTERNET:anna@example.org\r\n"
    "REV:20260101T000000Z\r\nEND:VCARD\r\n";

struct Rewrite {
  const char* what;
  std::string card;
};

TEST(CardDigest, IsTheSameForTheSameCardInOtherBytes) {
  // Values are equal once the notation is undone. In the folded entry only the first blank after
  // the line end belongs to the fold; the second is the one in "171 7654321". "TYPE=cell,voice"
  // equals "type=VOICE;type=CELL", so neither case, order nor grouping of types counts. REV may
  // differ or be missing, and VERSION may differ.
  const std::vector<Rewrite> same = {
      {"LF line ends",
       "BEGIN:VCARD\nVERSION:3.0\nUID:u1\nFN:Anna Schäfer\nN:Schäfer;Anna;;;\nTEL;TYPE=cell,voice:+49 171 "
       "7654321\nitem1.EMAIL;TYPE=INTERNET:anna@example.org\nREV:20260101T000000Z\nEND:VCARD\n"},
      {"folded elsewhere",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nFN:Anna \r\n "
       "Schäfer\r\nN:Schäfer;Anna;;;\r\nTEL;TYPE=cell,voice:+49 "
       "171\r\n  "
       "7654321\r\nitem1.EMAIL;TYPE=INTERNET:anna@example.org\r\nREV:20260101T000000Z\r\nEND:VCARD\r\n"},
      {"properties in another order",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nitem1.EMAIL;TYPE=INTERNET:anna@example.org\r\nTEL;TYPE=cell,voice:+49 "
       "171 "
       "7654321\r\nN:Schäfer;Anna;;;\r\nFN:Anna Schäfer\r\nUID:u1\r\nREV:20260101T000000Z\r\nEND:VCARD\r\n"},
      {"names and types in other case, types one by one",
       "begin:vcard\r\nversion:3.0\r\nuid:u1\r\nfn:Anna "
       "Schäfer\r\nn:Schäfer;Anna;;;\r\ntel;type=VOICE;type=CELL:+49 "
       "171 7654321\r\nITEM1.email;type=internet:anna@example.org\r\nrev:20260101T000000Z\r\nend:vcard\r\n"},
      {"N without its empty last parts, another REV",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nFN:Anna Schäfer\r\nN:Schäfer;Anna\r\nTEL;TYPE=cell,voice:+49 "
       "171 "
       "7654321\r\nitem1.EMAIL;TYPE=INTERNET:anna@example.org\r\nREV:20270104T101010Z\r\nEND:VCARD\r\n"},
      {"another version",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:u1\r\nFN:Anna "
       "Schäfer\r\nN:Schäfer;Anna;;;\r\nTEL;TYPE=cell,voice:+49 171 "
       "7654321\r\nitem1.EMAIL;TYPE=INTERNET:anna@example.org\r\nEND:VCARD\r\n"},
      {"quoted-printable with a charset",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Anna "
       "Sch=C3=A4fer\r\n"
       "N:Schäfer;Anna;;;\r\nTEL;TYPE=cell,voice:+49 171 "
       "7654321\r\nitem1.EMAIL;TYPE=INTERNET:anna@example.org\r\n"
       "END:VCARD\r\n"},
  };
  const std::optional<std::string> digest = cardDigestOf(kCard);
  // This has to stop the test: two empty optionals compare equal, so without a digest here
  // rewrites that give none would pass as the same.
  ASSERT_TRUE(digest);
  for (const Rewrite& rewrite : same) EXPECT_EQ(cardDigestOf(rewrite.card), digest) << rewrite.what;
}

TEST(CardDigest, TellsEveryChangeOfContent) {
  // Changes the first place where the text is found, in a copy of kCard. The text must occur in
  // it: otherwise find gives npos and replace throws.
  const auto edited = [](std::string from, std::string to) {
    std::string card = kCard;
    return card.replace(card.find(from), from.size(), to);
  };
  // These mark the limits of what the digest overlooks. Case counts in a value though not in a
  // type name, and a filled part of N counts though empty last ones do not. With "\;" the
  // semicolon belongs to the value, so "Schäfer;Anna" is one part where the card had two.
  const std::vector<Rewrite> other = {
      {"a value", edited("+49 171", "+49 172")},
      {"a value's case", edited("Anna Schäfer", "anna schäfer")},
      {"a type", edited("TYPE=cell", "TYPE=home")},
      {"a second phone", edited("END:VCARD", "TEL:555\r\nEND:VCARD")},
      {"a group", edited("item1.", "item2.")},
      {"a part of N", edited("Schäfer;Anna;;;", "Schäfer;Anna;Maria;;")},
      {"an escaped semicolon for a part", edited("Schäfer;Anna;;;", "Schäfer\\;Anna;;;")},
  };
  const std::optional<std::string> digest = cardDigestOf(kCard);
  for (const Rewrite& rewrite : other) EXPECT_NE(cardDigestOf(rewrite.card), digest) << rewrite.what;
  // A digest belongs to exactly one complete card, so two in a row give none, and neither does one
  // without its END line.
  EXPECT_EQ(cardDigestOf(kCard + kCard), std::nullopt) << "two cards are not one";
  EXPECT_EQ(cardDigestOf("BEGIN:VCARD\r\nFN:cut"), std::nullopt);
}

TEST(UidLines, AreTheUidsABrokenFileStillNames) {
  // The lines are taken one by one, without a need for a whole card around them. A group prefix
  // and parameters are allowed before the value, and the blanks around " two " go. A UID found
  // twice is listed once, an empty one not at all, and "NOTE:UID:no" does not count because the
  // property is NOTE.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> uids;
  } cases[] = {
      {"a card cut short", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:abc-1\r\nFN:An", {"abc-1"}},
      {"two cards, LF ends, a group and parameters",
       "BEGIN:VCARD\nuid:one\nEND:VCARD\nBEGIN:VCARD\ng1.UID;VALUE=text: two \nEND:VCARD\n",
       {"one", "two"}},
      {"a UID twice, and lines that only look alike",
       "UID:x\r\nUID:x\r\nXUID:no\r\nUIDS:no\r\nNOTE:UID:no\r\nUID:\r\n",
       {"x"}},
      {"no line end at all", "UID:last", {"last"}},
      {"nothing", "", {}},
  };
  for (const auto& one : cases) EXPECT_EQ(records::uidLinesOf(one.bytes), one.uids) << one.what;
}

TEST(PackedTexts, HoldAnyBytesAndRefuseWhatIsNoList) {
  // The third text needs its length of 6 spelled out, since a plain literal would end at the NUL.
  // It and "12:" hold digits and colons, which must not be taken for the start of another text.
  const std::vector<std::string> texts = {"", "Ann", std::string("a\0b:3:", 6), "12:", "ß"};
  EXPECT_EQ(records::unpackTexts(records::packTexts(texts)), texts);
  // A packed text is a length, a colon and that many bytes. "3:ab" promises three bytes and has
  // two, "1a" has no colon, and "2:ab3" reads "ab" and then leaves a "3" that begins no further
  // text. One bad item refuses the whole list.
  for (const std::string broken : {"3:ab", "x:a", ":a", "1a", "99999999999:a", "2:ab3"})
    EXPECT_EQ(records::unpackTexts(broken), std::nullopt) << broken;
  // Empty input is a valid list without texts, which callers can tell from a refusal.
  EXPECT_EQ(records::unpackTexts(""), std::vector<std::string>{});
}

TEST(CardFileNames, GivenFitAndTakenFromTheDataFileStayInTheFolder) {
  // 300 characters are meant to exceed the limit, so the name has to be shortened and still keep
  // its ending.
  const std::string longUid(300, 'u');
  const std::string name = commands::vdirFileName(longUid);
  EXPECT_LE(name.size(), commands::kLongestFileName);
  EXPECT_TRUE(name.ends_with(".vcf"));
  EXPECT_NE(name, commands::vdirFileName(longUid + "v")) << "told apart by the digest of the whole UID";
  // A slash is escaped as three characters, %2F, so the cut can fall inside one. That would leave
  // "%" or "%2" right before the hyphen that follows the cut, which the two searches look for.
  const std::string escaped = commands::vdirFileName(std::string(100, '/'));
  EXPECT_LE(escaped.size(), commands::kLongestFileName);
  EXPECT_EQ(escaped.find("%-"), std::string::npos) << "no escape cut in two";
  EXPECT_EQ(escaped.find("%2-"), std::string::npos);

  // Percent signs and two dots within a name are fine, as neither leads out of the folder.
  for (const char* plain : {"a.vcf", "urn%3Auuid%3A1.vcf", "x..vcf"})
    EXPECT_TRUE(records::isPlainCardFileName(plain)) << plain;
  // The last two entries are built by hand: one with an explicit length of 6 so that the NUL stays
  // inside, the other 252 + 4 = 256 bytes long. A leading dot is refused even when the ending is
  // right.
  for (const std::string& unsafe :
       std::vector<std::string>{"", ".vcf", "../a.vcf", "/etc/a.vcf", "sub/a.vcf", ".hidden.vcf", "a.txt",
                                "..", std::string("a\0.vcf", 6), std::string(252, 'a') + ".vcf"})
    EXPECT_FALSE(records::isPlainCardFileName(unsafe)) << unsafe;
}

TEST(VisibleText, ShowsWhatATerminalWouldTakeAsACommand) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain Zoë 漢字 \\ ok", "plain Zoë 漢字 \\ ok"},
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
      {"a\r\nb\tc\x7f", "a\\x0D\\x0Ab\\x09c\\x7F"},
      {"nel\xc2\x85 csi\xc2\x9b", "nel\\xC2\\x85 csi\\xC2\\x9B"},
      {"line\u2028sep\u2029 \u202eevil", "line\\u{2028}sep\\u{2029} \\u{202E}evil"},
      {"broken \xff\xc3", "broken \\xFF\\xC3"},
  };
  for (const auto& one : cases) EXPECT_EQ(visibleText(one.text), one.shown) << one.text;
}

}  // namespace
}  // namespace kivoran
