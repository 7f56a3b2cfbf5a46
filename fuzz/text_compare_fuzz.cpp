// SPDX-License-Identifier: MIT
// Fuzz target of the text order. The first two bytes cut the rest of the
// input into three texts a, b and c (any bytes, UTF-8 or not). The order is
// a total preorder: different texts may compare equal (letter case, accents,
// trailing spaces), so the checks are those an index relies on:
//  - every text equals itself, also with spaces added at its end, and sorts
//    before itself with a letter added;
//  - each pair compares with opposite signs either way round;
//  - on every ordering of the three, x <= y and y <= z give x <= z, and
//    x < y <= z or x <= y < z give x < z (so equality is transitive too);
//  - two texts compare equal exactly when their search folds are the same.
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

// Aborts, naming the line of the invariant that does not hold.
#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

int sign(int comparison) { return (comparison > 0) - (comparison < 0); }

void checkAlone(std::string_view text) {
  require(compareText(text, text) == 0);
  const std::string spaced = std::string(text) + "  ";
  require(compareText(spaced, text) == 0);
  require(compareText(text, spaced) == 0);
  require(compareText(text, std::string(text) + "x") < 0);
}

void checkTriple(std::string_view x, std::string_view y, std::string_view z) {
  const int xy = sign(compareText(x, y));
  const int yz = sign(compareText(y, z));
  const int xz = sign(compareText(x, z));
  if (xy <= 0 && yz <= 0) require(xz <= 0);
  if ((xy < 0 && yz <= 0) || (xy <= 0 && yz < 0)) require(xz < 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t firstCut = data[0] % (rest.size() + 1);
  const std::size_t secondCut = firstCut + data[1] % (rest.size() - firstCut + 1);
  const std::array<std::string_view, 3> texts{
      rest.substr(0, firstCut), rest.substr(firstCut, secondCut - firstCut), rest.substr(secondCut)};
  for (const std::string_view text : texts) checkAlone(text);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      require(sign(compareText(texts[i], texts[j])) == -sign(compareText(texts[j], texts[i])));
      require((compareText(texts[i], texts[j]) == 0) == (foldForSearch(texts[i]) == foldForSearch(texts[j])));
      for (std::size_t k = 0; k < 3; ++k) checkTriple(texts[i], texts[j], texts[k]);
    }
  }
  return 0;
}
