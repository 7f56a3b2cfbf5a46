// SPDX-License-Identifier: MIT
#pragma once
// The order of contact texts: the order of every index and every seek.
//
//  - trailing spaces are ignored ("Smith   " equals "Smith");
//  - a letter compares as its folded base letter (é as e, Ç as c); a letter
//    with a stroke, the dotless ı and the letters written as two compare as
//    the letters of their fold (letter_folds.h: Ø as o, Ł as l, ı as i, ß as
//    s and s, Æ as a and e, Þ as t and h); any other letter without a base
//    letter compares as its own folded code point;
//    combining marks after a letter belong to it ("e" + U+0301 is "é");
//  - every non-letter sorts before every letter, non-letters by code point
//    among themselves (space < digits < "[" and "{" < letters);
//  - the first difference decides, and a prefix sorts first; the letters
//    compared are those of the fold, so that a letter folding to two is two
//    letters here ("Straße" equals "Strasse", "Æbelø" sorts as "Aebelo").
//
// Texts are UTF-8. A byte that does not begin a well-formed sequence counts as
// one character of its own, so any byte string has a place in the order and
// the order stays total and consistent, as an index needs.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/utf8.h"

struct sqlite3;

namespace kivoran::records {

// The name under which registerTextCollation installs compareText; the
// columns of the data file are declared with it.
inline constexpr std::string_view kTextCollationName = "KIVORAN_TEXT";
// The version of this order. A data file keeps the version its indexes were
// built with (PRAGMA user_version); one of an older version has its indexes
// rebuilt when it is opened. Version 2: combining marks belong to their letter.
// Version 3: letters with strokes and letters written as two fold.
inline constexpr int kTextCollationVersion = 3;

// Negative, zero or positive as a sorts before, with or after b.
int compareText(std::string_view a, std::string_view b);

// The text as the order sees it, for finding one text inside another: each
// letter as its folded base letter with the combining marks after it left
// out, every other character (and every byte that is not UTF-8) as it is,
// trailing spaces left out. Two texts compare equal exactly when their folds
// are the same bytes ("Müller" and "MULLER" both fold to "muller").
std::string foldForSearch(std::string_view text);

// Whether needle occurs in haystack as the order sees them, case and
// accents aside: "muller" is in "Jürgen Müller", "sao" in "São Paulo".
// Every text holds the empty text.
bool containsText(std::string_view haystack, std::string_view needle);

// Installs compareText on a connection as the collation kTextCollationName.
// Must run on every open, before the first statement. Returns SQLite's code.
int registerTextCollation(sqlite3* db);

}  // namespace kivoran::records
