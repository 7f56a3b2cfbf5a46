/*
 * Checks the steps between a contact file's raw bytes and a stored field, and back out again. On
 * the way in, EncodingGuess picks UTF-8 or Windows-1252 from pieces of the file, appendDecoded and
 * decodedText turn the bytes into UTF-8 text, and shapeFieldValue fits a value into one short
 * line. Field names are reduced to a key and matched to contact properties. On the way out,
 * outgoingText repairs stored text and counts what it changed. Most tests are tables of input and
 * expected result, with the input in the failure trace.
 */
#include "records/contact_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/escaped_bytes.h"

namespace kivoran::records {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ContactProperty, outside the unnamed one. A failure then reads like "TEL;TYPE=cell" instead of a
// dump of bytes.
void PrintTo(const ContactProperty& property, std::ostream* os) {
  *os << property.name << (property.type.empty() ? "" : ";TYPE=") << property.type;
}

namespace {

using testing::escapedBytes;
using namespace std::string_literals;

// Accented letters lose their accent, but "ß" and Japanese characters stay as they are. A name
// made of punctuation alone gives the same empty key as an empty name.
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

// The whole name has to match once case, accents and punctuation are gone: "Tel." is found, while
// "Phones" is not taken for a phone.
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

TEST(ShapeFieldValue, MakesOneLineOfAtMost35Characters) {
  const std::string thirtyFive(35, 'x');
  struct Case {
    std::string value;
    std::string text;
    bool cut;
  };
  // CR LF counts as one line end and gives one space, so two of them give two. Trailing spaces are
  // dropped, and cut is set only when something other than those is lost. With 34 x's and " yz",
  // the first 35 characters end in a space that is trimmed away, leaving 34, and the lost "yz"
  // sets cut.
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

TEST(ShapeFieldValue, CountsCharactersNotBytes) {
  std::string accents;
  // These 35 characters take 70 bytes, so a limit counted in bytes would cut them in half.
  for (int i = 0; i < 35; ++i) accents += "é";
  EXPECT_EQ(shapeFieldValue(accents).text, accents);
  EXPECT_FALSE(shapeFieldValue(accents).cut);
  const ShapedValue longer = shapeFieldValue(accents + "€");
  EXPECT_EQ(longer.text, accents);
  EXPECT_TRUE(longer.cut);
}

TEST(Windows1252, MapsEveryByte) {
  std::size_t replaced = 0;
  // Windows-1252 assigns no character to byte 0x81. It comes out as the control character U+0081
  // and is not counted as replaced.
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
  // Input shorter than a block of evidence stays undecided until the end is announced.
  guess.seeEnd();
  return guess.encoding();
}

TEST(EncodingGuess, DecidesByTheFirstBytesBeyondAscii) {
  const std::string window(EncodingGuess::kEvidenceBytes, 'a');
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
  };
  // Well-formed sequences are weighed against stray bytes, and a tie goes to UTF-8. The block
  // weighed starts at the first byte beyond ASCII, so a long ASCII start uses none of it up. In
  // the last case that block holds one stray byte and no sequence, and the three "é" after it come
  // too late to matter.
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
    // Pieces of 1 to 3 bytes split sequences and the byte order mark between calls, and the last
    // size shows the input whole. The answer must not depend on how the file is read.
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
  EXPECT_EQ(guess.asciiPrefix(), 12u);
  guess.see("Zo\xC3\xAB");
  EXPECT_EQ(guess.encoding(), std::nullopt) << "decided before a block of evidence";
  // The 12 bytes of the first line plus "Zo"; the count stops at the first byte of "ë".
  EXPECT_EQ(guess.asciiPrefix(), 14u);
  guess.see(std::string(EncodingGuess::kEvidenceBytes, 'x'));
  EXPECT_EQ(guess.encoding(), TextEncoding::kUtf8);
}

TEST(Utf8Decoding, ReplacesEachStrayByteAndLeavesACutSequenceForTheNextBytes) {
  struct Case {
    std::string bytes;
    bool atEnd;
    std::string text;
    std::size_t decoded;
    std::size_t replaced;
  };
  // The decoded figure counts input bytes used up. A sequence that later bytes could still
  // complete is left over, so "ab" and two bytes of a three-byte sequence give 2, but 4 at the
  // end, where both bytes are replaced. The literal after \xFF is split because the "b" would
  // otherwise be read as part of the hex escape.
  const std::vector<Case> cases = {
      {"Zoë 日本 😀", true, "Zoë 日本 😀", 16, 0},
      {"a\xFF" "b\xC0\xAF", true, "a\uFFFD" "b\uFFFD\uFFFD", 5, 3},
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

TEST(OutgoingText, IsWellFormedUtf8WithoutControlCharacters) {
  struct Case {
    std::string stored;
    std::string text;
    std::size_t replaced;
    std::size_t controls;
  };
  // CR LF counts as one control character, so the fifth case has four: CR LF, LF, CR and tab. A
  // control character at the end is counted although its space is trimmed away. Of the terminal
  // sequence only the escape byte goes; "[31m" is ordinary text and stays.
  const std::vector<Case> cases = {
      {"Zoë Ærøskøbing", "Zoë Ærøskøbing", 0, 0},
      {"Caf\xE9", "Caf\uFFFD", 1, 0},
      {"\xC3\x28\xFF", "\uFFFD(\uFFFD", 2, 0},
      {"red \x1B[31mtext", "red  [31mtext", 0, 1},
      {"two\r\nlines\nand\ra\ttab", "two lines and a tab", 0, 4},
      {"next\u0085line, del\x7F", "next line, del", 0, 2},
      {"ends in a bell\x07", "ends in a bell", 0, 1},
      {"", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escapedBytes(c.stored));
    OutgoingCounts counts;
    EXPECT_EQ(outgoingText(c.stored, counts), c.text);
    EXPECT_EQ(counts.replacedBytes, c.replaced);
    EXPECT_EQ(counts.controlCharacters, c.controls);
  }
}

}  // namespace
}  // namespace kivoran::records
