// SPDX-License-Identifier: MIT
#include "formats/contact_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/escaped_bytes.h"
#include "support/utf16_bytes.h"

namespace kivoran::records {

// Prints the vCard style of a property, "TEL;TYPE=cell", or just "FN" when it has no type. Like
// the two overloads below, it stands outside the unnamed namespace so that GoogleTest's lookup by
// argument type finds it.
void PrintTo(const ContactProperty& property, std::ostream* os) {
  *os << property.name << (property.type.empty() ? "" : ";TYPE=") << property.type;
}
void PrintTo(ContactValueKind kind, std::ostream* os) { *os << contactKind(kind).label; }
// The part is cast because a scoped enumeration has no stream output of its own; a failure shows
// its number.
void PrintTo(const AddressColumn& column, std::ostream* os) {
  *os << "group " << column.group << ", part " << static_cast<int>(column.part);
}

namespace {

using testing::escapedBytes;
using namespace std::string_literals;

// Names are compared by these keys, so spellings that differ in case, accents, blanks or
// punctuation meet. A letter such as ß or 日 stays as it is, and a name of punctuation alone gets
// the same empty key as an empty name.
TEST(FieldNameKey, KeepsLettersAndDigitsWithoutAccentsOrCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"E-mail", "email"},
      {"EMAIL", "email"},
      {"TÉLÉPHONE", "telephone"},
      {"Field #1", "field1"},
      {"  Notes. ", "notes"},
      {"Straße", "straße"},
      {"Ça-va", "cava"},
      {"", ""},
      {"#-.", ""},
      {"日本", "日本"},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(fieldNameKey(name), key) << escapedBytes(name);
}

// The whole key has to match, not its beginning, so "Phones" finds nothing although "Phone" is a
// common name. "City" finds nothing either, being a part of an address and not a property by
// itself.
TEST(PropertyForFieldName, FindsCommonNamesWhateverTheirSpelling) {
  const std::vector<std::pair<std::string, std::optional<ContactProperty>>> cases = {
      {"Name", ContactProperty{"FN", ""}},
      {"full name", ContactProperty{"FN", ""}},
      {"Tel.", ContactProperty{"TEL", ""}},
      {"Téléphone", ContactProperty{"TEL", ""}},
      {"Mobile", ContactProperty{"TEL", "cell"}},
      {"CELL", ContactProperty{"TEL", "cell"}},
      {"Work Phone", ContactProperty{"TEL", "work"}},
      {"Fax", ContactProperty{"TEL", "fax"}},
      {"E-Mail", ContactProperty{"EMAIL", ""}},
      {"Mail", ContactProperty{"EMAIL", ""}},
      {"Address", ContactProperty{"ADR", ""}},
      {"Note", ContactProperty{"NOTE", ""}},
      {"Organisation", ContactProperty{"ORG", ""}},
      {"Birthday", ContactProperty{"BDAY", ""}},
      {"Web site", ContactProperty{"URL", ""}},
      {"Job Title", ContactProperty{"TITLE", ""}},
      {"Field #3", std::nullopt},
      {"Phones", std::nullopt},
      {"City", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, property] : cases) EXPECT_EQ(propertyForFieldName(name), property) << name;
}

using Kind = ContactValueKind;

// Here a name of an address part does have a kind, unlike in the property lookup above: "Town" is
// a city. A number makes a name unknown, so "Phone 2" has no kind.
TEST(KindOfFieldName, KnowsTheNamesAUserGivesAFieldOfUpToTenCharacters) {
  const std::vector<std::pair<std::string, std::optional<Kind>>> cases = {
      {"Name", Kind::kName},          {"First Name", Kind::kGivenName},
      {"Surname", Kind::kFamilyName}, {"Tel.", Kind::kPhone},
      {"Cell", Kind::kMobile},        {"Work Phone", Kind::kWorkPhone},
      {"E-mail", Kind::kEmail},       {"e mail", Kind::kEmail},
      {"Address", Kind::kAddress},    {"Street", Kind::kStreet},
      {"Town", Kind::kCity},          {"ZIP", Kind::kPostcode},
      {"Post code", Kind::kPostcode}, {"State", Kind::kRegion},
      {"Country", Kind::kCountry},    {"Org.", Kind::kCompany},
      {"Job title", Kind::kTitle},    {"D.O.B.", Kind::kBirthday},
      {"Remarks", Kind::kNotes},      {"Homepage", Kind::kWebSite},
      {"Field #1", std::nullopt},     {"Phone 2", std::nullopt},
      {"Hobby", std::nullopt},        {"", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(kindOfFieldName(name), kind) << name;
}

// Each name is of one kind, or a field's kind would depend on the order of
// the table; and the properties are those vCard travel has always used.
TEST(ContactKinds, GiveEachNameOneKindAndEachKindItsProperty) {
  // Collects the names of all kinds met so far, so that a repeat is caught across kinds and not
  // only within one.
  std::vector<std::string_view> seen;
  for (const ContactKind& kind : contactKinds()) {
    // Addresses are compared, not values: the lookup must return the very entry of the table. Two
    // entries with the same kind would fail here too, since the lookup can return only one of
    // them.
    EXPECT_EQ(&contactKind(kind.kind), &kind);
    for (const std::string_view name : kind.names) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0) << name;
      // A name must be stored in key form already, or no key would ever equal it; one '#' is
      // allowed and is removed before comparing. Without a '#', find returns npos, which erase
      // would reject with an exception, so min turns it into the size, where erase removes
      // nothing.
      EXPECT_EQ(fieldNameKey(name), std::string(name).erase(std::min(name.find('#'), name.size()), 1))
          << name << " is no key";
      seen.push_back(name);
    }
    // Exactly one of the two must be set: a kind is either a property by itself or a component of
    // one. Both set or both missing fails.
    EXPECT_NE(kind.property.has_value(), kind.component.has_value()) << kind.label;
  }
}

// A lower rank is a better column, and no rank means that the column is not considered for the
// kind. The same column can differ by kind: "Home Phone" comes before "Mobile Phone" for a phone,
// but is not taken for a mobile number.
TEST(ColumnRank, OrdersTheColumnsOfTheCommonExportsForEachKind) {
  struct Case {
    Kind kind;
    std::vector<std::string> columns;  // best first
    std::vector<std::string> notTaken;
  };
  const std::vector<Case> cases = {
      {Kind::kName, {"Name", "Full Name", "Display Name"}, {"First Name", "Nickname", "E-mail Display Name"}},
      {Kind::kPhone,
       {"Phone", "Telephone", "Primary Phone", "Phone 1 - Value", "Phone 2 - Value", "Home Phone",
        "Home Phone 2", "Business Phone", "Company Main Phone", "Mobile Phone", "Cell Phone"},
       {"Phone 1 - Type", "Business Fax", "Pager"}},
      {Kind::kMobile, {"Mobile", "Mobile Phone", "Mobile Number"}, {"Phone", "Home Phone"}},
      {Kind::kEmail,
       {"E-mail", "E-mail Address", "Primary Email", "E-mail 1 - Value", "E-mail 2 Address",
        "Secondary Email"},
       {"E-mail Type", "E-mail Display Name", "E-mail 1 - Label"}},
      {Kind::kCompany,
       {"Company", "Organization", "Organization Name", "Organization 1 - Name"},
       {"Department"}},
      {Kind::kTitle, {"Title", "Job Title", "Organization Title", "Organization 1 - Title"}, {"Name Prefix"}},
      {Kind::kWebSite, {"Web site", "Web Page", "Web Page 2", "Website 1 - Value"}, {"Website 1 - Type"}},
      {Kind::kCity, {}, {"City", "Home City"}},  // address parts go by their groups
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(contactKind(c.kind).label);
    // Declared inside the loop, so ranks are compared only within one kind.
    std::optional<int> previous;
    for (const std::string& column : c.columns) {
      const std::optional<int> rank = columnRank(c.kind, fieldNameKey(column));
      // Must end the test when it fails, as the rank is dereferenced just below.
      ASSERT_TRUE(rank.has_value()) << column;
      if (previous) {
        // Equal ranks are allowed, so the lists fix that no later column beats an earlier one, not
        // that each is strictly worse.
        EXPECT_GE(*rank, *previous) << column;
      }
      previous = rank;
    }
    for (const std::string& column : c.notTaken)
      EXPECT_EQ(columnRank(c.kind, fieldNameKey(column)), std::nullopt) << column;
  }
}

// The group tells columns of one address from those of another: 0 without a prefix, 1 for Home, 2
// for Business, 3 for Work, 4 for Other. Numbered addresses follow on, "Address 1" being 6 and
// "Address 2" 7. What remains after the prefix has to be a part's whole name, so "Cityscape" is
// none, and the number 99999 is refused.
TEST(AddressColumnOf, TellsThePartAndTheGroupOfAnAddressColumn) {
  const std::vector<std::pair<std::string, std::optional<AddressColumn>>> cases = {
      {"City", AddressColumn{0, AddressPart::kCity}},
      {"Address", AddressColumn{0, AddressPart::kStreet}},
      {"ZIP Code", AddressColumn{0, AddressPart::kPostcode}},
      {"Home Street", AddressColumn{1, AddressPart::kStreet}},
      {"Home Street 2", AddressColumn{1, AddressPart::kStreetMore}},
      {"Home Address", AddressColumn{1, AddressPart::kStreet}},  // Thunderbird's
      {"Home ZipCode", AddressColumn{1, AddressPart::kPostcode}},
      {"Home Country/Region", AddressColumn{1, AddressPart::kCountry}},
      {"Home Address PO Box", AddressColumn{1, AddressPart::kPostOfficeBox}},
      {"Business Postal Code", AddressColumn{2, AddressPart::kPostcode}},
      {"Work State", AddressColumn{3, AddressPart::kRegion}},
      {"Other City", AddressColumn{4, AddressPart::kCity}},
      {"Address 1 - Street", AddressColumn{6, AddressPart::kStreet}},
      {"Address 1 - Formatted", AddressColumn{6, AddressPart::kWhole}},
      {"Address 2 - Postal Code", AddressColumn{7, AddressPart::kPostcode}},
      {"Address 1 - Type", std::nullopt},
      {"E-mail Address", std::nullopt},
      {"Cityscape", std::nullopt},
      {"Address 99999 - City", std::nullopt},
  };
  for (const auto& [column, address] : cases)
    EXPECT_EQ(addressColumnOf(fieldNameKey(column)), address) << column;
}

TEST(KnownColumns, AreTheNamesOfKindsAddressesBirthdaysAndBookkeeping) {
  for (const char* column : {"Given Name", "Home City", "Birth Month", "Phone 1 - Type", "Notes", "ZIP"})
    EXPECT_TRUE(isKnownColumn(fieldNameKey(column))) << column;
  // Cells that look like data must not pass for header names. The empty text and "---" both have
  // an empty key, which is not known either.
  for (const char* column : {"Ann Lee", "555 0100", "Hobby", "", "---"})
    EXPECT_FALSE(isKnownColumn(fieldNameKey(column))) << column;
  for (const char* column : {"E-mail 2 - Type", "Phone 1 - Label", "E-mail Display Name", "Initials"})
    EXPECT_TRUE(isBookkeepingColumn(fieldNameKey(column))) << column;
  // The value column of a numbered e-mail holds the address itself, while its type and label
  // columns only describe it.
  EXPECT_FALSE(isBookkeepingColumn(fieldNameKey("E-mail 1 - Value")));
  // The first argument is a column's key, and the answer depends on it: "0/0/00" is no real
  // birthday, but a "0" in the notes is a value to keep.
  EXPECT_TRUE(isPlaceholderValue("gender", "Unspecified"));
  EXPECT_TRUE(isPlaceholderValue("birthday", "0/0/00"));
  EXPECT_TRUE(isPlaceholderValue("labels", "* myContacts"));
  EXPECT_FALSE(isPlaceholderValue("labels", "Friends"));
  EXPECT_FALSE(isPlaceholderValue("birthday", "1990-05-17"));
  EXPECT_FALSE(isPlaceholderValue("notes", "0"));
}

// A CR LF becomes one blank, as does a lone CR, a lone LF or another control character, so two CR
// LF in a row leave two blanks. Trailing blanks are dropped and leading ones kept.
TEST(ShapeFieldValue, MakesOneLineOfAtMost35Characters) {
  const std::string thirtyFive(35, 'x');
  struct Case {
    std::string value;
    std::string text;
    // Set only when something other than trailing blanks was lost. 35 letters and three blanks are
    // not cut. 34 letters, a blank and "yz" are: the first 35 characters end in the blank, which
    // is dropped too, leaving 34.
    bool cut;
  };
  // The s suffix on the value with a NUL makes a std::string of the literal's full length; as a
  // plain literal it would end at the NUL.
  const std::vector<Case> cases = {
      {"a\r\nb", "a b", false},
      {"a\nb\rc", "a b c", false},
      {"a\r\n\r\nb", "a  b", false},
      {"tab\there", "tab here", false},
      {"bell\x07, nul\0."s, "bell , nul .", false},
      {"next\u0085line", "next line", false},
      {"  leading kept, trailing dropped   ", "  leading kept, trailing dropped", false},
      {"line end at the end\r\n", "line end at the end", false},
      {thirtyFive, thirtyFive, false},
      {thirtyFive + "   ", thirtyFive, false},
      {thirtyFive + "y", thirtyFive, true},
      {std::string(34, 'x') + " yz", std::string(34, 'x'), true},
      {std::string(40, '\n'), "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escapedBytes(c.value));
    const ShapedValue shaped = shapeFieldValue(c.value);
    EXPECT_EQ(shaped.text, c.text);
    EXPECT_EQ(shaped.cut, c.cut);
  }
}

// 35 accented letters take 70 bytes and still fit. The euro sign is the 36th character, so it
// alone is lost and the value counts as cut.
TEST(ShapeFieldValue, CountsCharactersNotBytes) {
  std::string accents;
  for (int i = 0; i < 35; ++i) accents += "é";
  EXPECT_EQ(shapeFieldValue(accents).text, accents);
  EXPECT_FALSE(shapeFieldValue(accents).cut);
  const ShapedValue longer = shapeFieldValue(accents + "€");
  EXPECT_EQ(longer.text, accents);
  EXPECT_TRUE(longer.cut);
}

TEST(Windows1252, MapsEveryByte) {
  // Passed to the decoder by reference, which reports in it how many bytes it had to replace.
  std::size_t replaced = 0;
  // The byte 0x81 has no printable character in this encoding and becomes the control character
  // U+0081 instead of a replacement, so the count stays 0.
  EXPECT_EQ(decodedText("Caf\xE9 \x80 \x93q\x94 \x81", TextEncoding::kWindows1252, replaced),
            "Café € “q” \u0081");
  EXPECT_EQ(replaced, 0u);
  EXPECT_TRUE(isWellFormedUtf8("plain, é, 日本, 😀"));
  EXPECT_FALSE(isWellFormedUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(isWellFormedUtf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(isWellFormedUtf8("\xE2\x82"));      // cut short
}

// The guess of a file shown in pieces of the given size.
std::optional<TextEncoding> guessOf(std::string_view bytes, std::size_t piece) {
  EncodingGuess guess;
  for (std::size_t at = 0; at < bytes.size(); at += piece) guess.see(bytes.substr(at, piece));
  // A file that is all ASCII, or has too little after its first other byte, is still undecided
  // here. This call makes the guess settle with what it has seen.
  guess.seeEnd();
  return guess.encoding();
}

// UTF-8 wins unless stray bytes outnumber complete sequences: "\xC3\xA9 \xE9" has one of each and
// is UTF-8, and one more stray byte tips it to Windows-1252. A byte order mark settles the matter
// whatever follows it.
TEST(EncodingGuess, DecidesByTheFirstBytesBeyondAscii) {
  // As long as the evidence block. Two of them in front of "Caf\xE9" show that the block starts at
  // the first byte beyond ASCII and not at the start of the file. One after a stray byte pushes
  // the later accents out of the block, where they no longer count.
  const std::string window(EncodingGuess::kEvidenceBytes, 'a');
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
  };
  const std::vector<Case> cases = {
      {"ASCII alone", "Name,Phone\r\nAnn,555\r\n", TextEncoding::kUtf8},
      {"nothing at all", "", TextEncoding::kUtf8},
      {"UTF-8", "Zoë,Ærøskøbing,日本,😀", TextEncoding::kUtf8},
      {"Windows-1252", "Caf\xE9 \x80 5, Ren\xE9", TextEncoding::kWindows1252},
      {"UTF-8 with a stray byte among accents", "Émile,Zoë,Ærø,\xFF", TextEncoding::kUtf8},
      {"as many sequences as stray bytes", "\xC3\xA9 \xE9", TextEncoding::kUtf8},
      {"more stray bytes than sequences", "\xC3\xA9 \xE9 \xE8", TextEncoding::kWindows1252},
      {"a byte order mark says UTF-8 whatever follows", "\xEF\xBB\xBF\xE9\xE8\xE0", TextEncoding::kUtf8},
      {"a sequence cut by the end of the file is stray", "x\xC3", TextEncoding::kWindows1252},
      {"the first byte beyond ASCII after a long ASCII start", window + window + "Caf\xE9",
       TextEncoding::kWindows1252},
      {"only the first block beyond ASCII counts", "\xE9" + window + "é é é", TextEncoding::kWindows1252},
  };
  for (const Case& c : cases) {
    // Small pieces split sequences between calls, and the last size shows the file whole; max
    // keeps it above zero for the empty file.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096},
                                    std::max<std::size_t>(c.bytes.size(), 1)}) {
      SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(piece));
      EXPECT_EQ(guessOf(c.bytes, piece), c.encoding);
    }
  }
}

TEST(EncodingGuess, TellsHowFarTheFileIsAsciiWhileUndecided) {
  EncodingGuess guess;
  guess.see("Name,Phone\r\n");
  EXPECT_EQ(guess.encoding(), std::nullopt);
  // "Name,Phone" and its CR LF are 12 bytes. They read the same in either encoding, so their text
  // is settled before the guess is.
  EXPECT_EQ(guess.asciiPrefix(), 12u);
  guess.see("Zo\xC3\xAB");
  EXPECT_EQ(guess.encoding(), std::nullopt) << "decided before a block of evidence";
  // The prefix grows by the two letters of "Zo" and stops before the first byte beyond ASCII.
  EXPECT_EQ(guess.asciiPrefix(), 14u);
  // Fills the evidence block with plain letters, so the single sequence ë decides without any call
  // to seeEnd.
  guess.see(std::string(EncodingGuess::kEvidenceBytes, 'x'));
  EXPECT_EQ(guess.encoding(), TextEncoding::kUtf8);
}

// Input is consumed up to a sequence that may still be completed; the caller must offer those
// remaining bytes again in front of the next ones.
TEST(Utf8Decoding, ReplacesEachStrayByteAndLeavesACutSequenceForTheNextBytes) {
  struct Case {
    std::string bytes;
    // False means that more bytes may follow, so "ab\xE2\x82" yields "ab" and waits. At the end
    // the same two bytes can no longer be completed and become two replacement characters.
    bool atEnd;
    std::string text;
    // Counts bytes of input used, not characters made: "Zoë 日本 😀" is 8 characters but 16 bytes.
    std::size_t decoded;
    std::size_t replaced;
  };
  // Some literals are split because a hex escape takes in every hex digit after it; joined, "\xFF"
  // and "b" would be read as one longer escape.
  const std::vector<Case> cases = {
      {"Zoë 日本 😀", true, "Zoë 日本 😀", 16, 0},
      {"a\xFF"
       "b\xC0\xAF",
       true,
       "a\uFFFD"
       "b\uFFFD\uFFFD",
       5, 3},
      {"ab\xE2\x82", false, "ab", 2, 0},
      {"ab\xE2\x82", true, "ab\uFFFD\uFFFD", 4, 2},
      {"ab\xE2\x28", false, "ab\uFFFD(", 4, 1},
      {"\xF0\x9F\x98", false, "", 0, 0},
      {"\xED\xA0", false, "\uFFFD\uFFFD", 2, 2},  // a surrogate never completes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escapedBytes(c.bytes) + (c.atEnd ? " at the end" : ""));
    std::string out;
    std::size_t replaced = 0;
    EXPECT_EQ(appendDecoded(out, c.bytes, TextEncoding::kUtf8, c.atEnd, replaced), c.decoded);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(replaced, c.replaced);
  }
}

// A surrogate without its partner becomes one U+FFFD. Of two leads before a trail, the first is
// replaced and the second still forms its pair, so exactly one unit counts as replaced.
TEST(Utf16Decoder, MakesUtf8InEitherByteOrderFedInAnyPieces) {
  struct Case {
    const char* what;
    std::u16string units;
    std::string text;
    std::size_t replaced;
  };
  const std::vector<Case> cases = {
      {"the byte order mark becomes UTF-8's", u"\uFEFFName,Zoë", "\xEF\xBB\xBFName,Zoë", 0},
      {"a surrogate pair", u"a\U0001F600b", "a😀b", 0},
      {"a lead surrogate without its trail",
       u"a\xD83D"
       u"b",
       "a\uFFFDb", 1},
      {"a trail surrogate alone", u"\xDE00x", "\uFFFDx", 1},
      {"a lead surrogate at the end", u"x\xD83D", "x\uFFFD", 1},
      {"two leads", u"\xD83D\xD83D\xDE00", "\uFFFD😀", 1},
      {"nothing", u"", "", 0},
  };
  for (const Case& c : cases) {
    for (const ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
      const std::string bytes = testing::utf16Bytes(c.units, order);
      // Pieces of 1 and 3 bytes cut through the middle of units and of surrogate pairs, so the
      // decoder has to carry both across calls.
      for (const std::size_t piece :
           {std::size_t{1}, std::size_t{3}, std::max<std::size_t>(bytes.size(), 1)}) {
        SCOPED_TRACE(std::string(c.what) + (order == ByteOrder::kBigEndian ? ", big-endian" : "") +
                     " in pieces of " + std::to_string(piece));
        // A new decoder for every run, because it keeps an unfinished unit or pair between calls.
        Utf16Decoder decoder(order);
        std::string out;
        for (std::size_t at = 0; at < bytes.size(); at += piece) decoder.decode(bytes.substr(at, piece), out);
        // Turns a lead surrogate still waiting for its trail into U+FFFD; without this call it
        // would be missing from the text.
        decoder.finish(out);
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(decoder.replacedUnits(), c.replaced);
      }
    }
  }
  Utf16Decoder odd(ByteOrder::kLittleEndian);
  std::string out;
  // The length is given because the bytes contain a NUL. The first two make "a" in little-endian
  // order, and the third is half a unit.
  odd.decode(std::string_view("a\0b", 3), out);
  odd.finish(out);
  EXPECT_EQ(out, "a\uFFFD") << "an odd byte at the end";
  EXPECT_EQ(utf16ByteOrderMark("\xFF\xFEN\0"), ByteOrder::kLittleEndian);
  EXPECT_EQ(utf16ByteOrderMark("\xFE\xFF\0N"), ByteOrder::kBigEndian);
  EXPECT_EQ(utf16ByteOrderMark("\xEF\xBB\xBF"), std::nullopt);
  // One byte of the mark is not enough to name an order.
  EXPECT_EQ(utf16ByteOrderMark("\xFF"), std::nullopt);
}

// Control characters and line separators become blanks, and a blank left at the end is dropped. A
// CR LF counts as one control character, so "two\r\nlines\nand\ra\ttab" has 4 and not 5.
TEST(OutgoingText, IsWellFormedUtf8WithoutControlCharacters) {
  struct Case {
    std::string stored;
    std::string text;
    std::size_t replaced;
    std::size_t controls;
    // U+2028 and U+2029 are counted here, apart from the control characters. The default lets the
    // cases without them leave it out.
    std::size_t separators = 0;
  };
  const std::vector<Case> cases = {
      {"Zoë Ærøskøbing", "Zoë Ærøskøbing", 0, 0},
      {"Caf\xE9", "Caf\uFFFD", 1, 0},
      {"\xC3\x28\xFF", "\uFFFD(\uFFFD", 2, 0},
      {"red \x1B[31mtext", "red  [31mtext", 0, 1},
      {"two\r\nlines\nand\ra\ttab", "two lines and a tab", 0, 4},
      {"next\u0085line, del\x7F", "next line, del", 0, 2},
      {"ends in a bell\x07", "ends in a bell", 0, 1},
      {"Mallory\u2028UID:urn:uuid:stolen\u2029TEL:666", "Mallory UID:urn:uuid:stolen TEL:666", 0, 0, 2},
      {"", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escapedBytes(c.stored));
    // Fresh for each case, so no count carries over from the one before.
    OutgoingCounts counts;
    EXPECT_EQ(outgoingText(c.stored, counts), c.text);
    EXPECT_EQ(counts.replacedBytes, c.replaced);
    EXPECT_EQ(counts.controlCharacters, c.controls);
    EXPECT_EQ(counts.lineSeparators, c.separators);
    // The same stored text also goes through oneLine, whose result must be free of line breaks and
    // of U+2028, even for input that is not well-formed UTF-8.
    EXPECT_EQ(oneLine(c.stored).find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(oneLine(c.stored).find("\u2028"), std::string::npos) << "an import stores no separator either";
  }
}

}  // namespace
}  // namespace kivoran::records
