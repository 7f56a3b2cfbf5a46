#include "records/contact_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/escaped_bytes.h"

namespace kivoran::records {

void PrintTo(const ContactProperty& property, std::ostream* os) {
  *os << property.name << (property.type.empty() ? "" : ";TYPE=") << property.type;
}

namespace {

using testing::escapedBytes;
using namespace std::string_literals;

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
  for (int i = 0; i < 35; ++i) accents += "é";
  EXPECT_EQ(shapeFieldValue(accents).text, accents);
  EXPECT_FALSE(shapeFieldValue(accents).cut);
  const ShapedValue longer = shapeFieldValue(accents + "€");
  EXPECT_EQ(longer.text, accents);
  EXPECT_TRUE(longer.cut);
}

TEST(Windows1252, ConvertsTheWholeTextWhenItIsNotUtf8) {
  EXPECT_EQ(windows1252ToUtf8("Caf\xE9 \x80 \x93q\x94 \x81"), "Café € “q” \u0081");
  EXPECT_EQ(utf8OrWindows1252("Café €"), "Café €");
  // One stray byte makes the whole text Windows-1252, the UTF-8 beside it
  // included.
  EXPECT_EQ(utf8OrWindows1252("\xC3\xA9 \xE9"), "Ã© é");
  EXPECT_TRUE(isWellFormedUtf8("plain, é, 日本, 😀"));
  EXPECT_FALSE(isWellFormedUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(isWellFormedUtf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(isWellFormedUtf8("\xE2\x82"));      // cut short
}

}  // namespace
}  // namespace kivoran::records
