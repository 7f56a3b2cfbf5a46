// SPDX-License-Identifier: MIT
// Fuzz target of the letters the order folds (letter_folds.h) against the
// order itself. Each input byte picks a piece of text from a palette of
// those letters, the letters they fold to, marks, spaces and stray bytes
// (a zero byte ends the first text and begins the second), so that the
// texts are made of what the fold changes. The fold and the order agree:
//  - a text equals its fold, and its fold folds to itself;
//  - two texts compare as their folds compare, and equal exactly when
//    their folds are the same bytes;
//  - a text whose fold begins another's sorts no later than it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "store/text_compare.h"

namespace {

using kivoran::records::compareText;
using kivoran::records::foldForSearch;

#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

constexpr std::array<std::string_view, 40> kPalette = {
    "ß", "ẞ", "æ", "Æ", "œ", "Œ", "þ", "Þ", "ø",        "Ø",        "ł",    "Ł", "đ", "Đ",
    "ħ", "Ħ", "ŧ", "Ŧ", "ı", "İ", "ǽ", "ǿ", "s",        "S",        "a",    "e", "o", "t",
    "h", "i", "l", "d", "z", " ", "-", "é", "\xCC\x81", "\xCC\xA7", "\xFF", "ð"};

int sign(int comparison) { return (comparison > 0) - (comparison < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::string, 2> texts;
  std::size_t which = 0;
  for (std::size_t n = 0; n < size; ++n) {
    if (data[n] == 0 && which == 0) {
      which = 1;
      continue;
    }
    texts[which] += kPalette[data[n] % kPalette.size()];
  }
  const std::array<std::string, 2> folds{foldForSearch(texts[0]), foldForSearch(texts[1])};
  for (std::size_t i = 0; i < 2; ++i) {
    require(compareText(texts[i], folds[i]) == 0);
    require(foldForSearch(folds[i]) == folds[i]);
  }
  const int order = sign(compareText(texts[0], texts[1]));
  require(order == sign(compareText(folds[0], folds[1])));
  require((order == 0) == (folds[0] == folds[1]));
  if (folds[1].starts_with(folds[0])) require(order <= 0);
  if (folds[0].starts_with(folds[1])) require(order >= 0);
  return 0;
}
