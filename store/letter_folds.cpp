// SPDX-License-Identifier: MIT
#include "store/letter_folds.h"

#include <algorithm>
#include <array>

namespace kivoran::records {

namespace {

struct LetterFold {
  char32_t letter;  // case-folded: ø for Ø and ø
  std::string_view fold;
};

// In code point order, for the binary search.
constexpr std::array<LetterFold, 10> kLetterFolds = {{
    {U'\u00DF', "ss"},  // ß (and ẞ, which case-folds to it)
    {U'\u00E6', "ae"},  // æ Æ
    {U'\u00F8', "o"},   // ø Ø
    {U'\u00FE', "th"},  // þ Þ
    {U'\u0111', "d"},   // đ Đ
    {U'\u0127', "h"},   // ħ Ħ
    {U'\u0131', "i"},   // ı
    {U'\u0142', "l"},   // ł Ł
    {U'\u0153', "oe"},  // œ Œ
    {U'\u0167', "t"},   // ŧ Ŧ
}};

static_assert(std::ranges::is_sorted(kLetterFolds, {}, &LetterFold::letter));

}  // namespace

std::string_view letterFold(char32_t foldedLetter) {
  const auto found = std::ranges::lower_bound(kLetterFolds, foldedLetter, {}, &LetterFold::letter);
  return found != kLetterFolds.end() && found->letter == foldedLetter ? found->fold : std::string_view();
}

}  // namespace kivoran::records
