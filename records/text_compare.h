#pragma once
// The order of contact texts: the order of every index and every seek.
//
//  - trailing spaces are ignored ("Smith   " equals "Smith");
//  - a letter compares as its folded base letter (é as e, Ç as c); a letter
//    without a base letter (Æ, Ø, ß) compares as its own folded code point;
//  - every non-letter sorts before every letter, non-letters by code point
//    among themselves (space < digits < "[" and "{" < letters);
//  - the first difference decides, and a prefix sorts first.
//
// Texts are UTF-8. A byte that does not begin a well-formed sequence counts as
// one character of its own, so any byte string has a place in the order and
// the order stays total and consistent, as an index needs.
#include <cstddef>
#include <string_view>

struct sqlite3;

namespace kivoran::records {

// The name under which registerTextCollation installs compareText; the
// columns of the data file are declared with it.
inline constexpr std::string_view kTextCollationName = "KIVORAN_TEXT";

// Negative, zero or positive as a sorts before, with or after b.
int compareText(std::string_view a, std::string_view b);

// Installs compareText on a connection as the collation kTextCollationName.
// Must run on every open, before the first statement. Returns SQLite's code.
int registerTextCollation(sqlite3* db);

// One character of UTF-8 text as the comparison sees it: the code point and
// the number of bytes it takes. A byte that does not start a well-formed
// sequence is one character whose code point is 0xDC00 plus the byte (a lone
// surrogate, which well-formed UTF-8 never holds).
struct Utf8Character {
  char32_t codePoint;
  std::size_t length;
};

// The character at byte offset pos; pos must be below text.size().
Utf8Character decodeCharacter(std::string_view text, std::size_t pos);

}  // namespace kivoran::records
