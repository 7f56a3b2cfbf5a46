// SPDX-License-Identifier: MIT
#pragma once
// The letters the text order folds although Unicode gives them no base
// letter to fold to: a letter with a stroke or a bar (Ø, Ł, Đ, Ħ, Ŧ), the
// dotless ı, and the letters written as two (ß, Æ, Œ, Þ). Someone typing
// "lodz", "orsted" or "strasse" means Łódź, Ørsted and Straße.
//
// A letter written as two folds to both ("ß" to "ss"), and the order
// compares it as those two letters, one after the other: the first
// difference is looked for among the letters a text folds to, so that
// "Straße" equals "Strasse", "Straßb" sorts before "Strasz", and the fold
// and the order never disagree. (Folding ß to one letter of its own, after
// s, would have "Straße" differ from "Strasse" at the fifth letter while
// the search took them for the same word.)
#include <string_view>

namespace kivoran::records {

// The fold of a letter already case-folded and stripped of its marks: the
// one or two lower-case ASCII letters it is written with, or empty for a
// letter the order takes as it is.
std::string_view letterFold(char32_t foldedLetter);

}  // namespace kivoran::records
