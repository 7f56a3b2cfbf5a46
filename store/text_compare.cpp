// SPDX-License-Identifier: MIT
#include "store/text_compare.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "store/letter_folds.h"

namespace kivoran::records {
namespace {

// Each character is compared through a sort weight: a non-letter weighs its
// code point, a letter kLetterBase plus its folded base letter, so that every
// non-letter weighs less than every letter.
using Weight = std::uint32_t;
constexpr Weight kLetterBase = 0x110000;

constexpr std::array<Weight, 128> makeAsciiWeights() {
  std::array<Weight, 128> weights{};
  for (Weight c = 0; c < 128; ++c) weights[c] = c;
  for (Weight c = 'a'; c <= 'z'; ++c) weights[c] = kLetterBase + c;
  for (Weight c = 'A'; c <= 'Z'; ++c) weights[c] = kLetterBase + c - 'A' + 'a';
  return weights;
}
constexpr std::array<Weight, 128> kAsciiWeights = makeAsciiWeights();

bool isMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

// The letter an accented letter is built on: the first character of its
// canonical decomposition, provided everything after it is a combining mark.
// That keeps Hangul syllables (which decompose into letters) as they are.
UChar32 baseLetter(UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return c;
  std::array<UChar, 32> decomposition{};
  const int32_t length = unorm2_getDecomposition(nfd, c, decomposition.data(),
                                                 static_cast<int32_t>(decomposition.size()), &status);
  if (U_FAILURE(status) || length <= 0) return c;
  int32_t offset = 0;
  UChar32 base = 0;
  U16_NEXT(decomposition.data(), offset, length, base);
  if (!u_isalpha(base)) return c;
  while (offset < length) {
    UChar32 rest = 0;
    U16_NEXT(decomposition.data(), offset, length, rest);
    if (!isMark(rest)) return c;
  }
  return base;
}

// A character's weights: one, or two for a letter that folds to two
// (letter_folds.h: ß as s and s), the first in the low bits and the second
// letter, an ASCII one, above them.
using Weights = std::uint32_t;
constexpr unsigned kSecondLetterShift = 24;
constexpr Weights kFirstWeightMask = (Weights{1} << kSecondLetterShift) - 1;

Weight firstWeight(Weights weights) { return weights & kFirstWeightMask; }
Weight secondWeight(Weights weights) {
  const Weights second = weights >> kSecondLetterShift;
  return second == 0 ? 0 : kAsciiWeights[second];
}

Weights computeWeights(char32_t codePoint) {
  const auto c = static_cast<UChar32>(codePoint);
  if (!u_isalpha(c)) return static_cast<Weights>(codePoint);
  const auto folded = static_cast<char32_t>(u_foldCase(baseLetter(c), U_FOLD_CASE_DEFAULT));
  const std::string_view fold = letterFold(folded);
  if (fold.empty()) return kLetterBase + static_cast<Weights>(folded);
  Weights weights = kAsciiWeights[static_cast<unsigned char>(fold[0])];
  if (fold.size() > 1) weights |= static_cast<Weights>(fold[1]) << kSecondLetterShift;
  return weights;
}

// Weights of the Basic Multilingual Plane, filled in on first use of each
// character; 0 means "not yet computed" (weights are stored plus one). The
// entries are atomics so that concurrent comparisons stay well defined; every
// writer stores the same value.
std::atomic<Weights> bmpWeightCache[0x10000];

Weights weightsOf(char32_t codePoint) {
  if (codePoint < 128) return kAsciiWeights[codePoint];
  if (codePoint >= 0x10000) return computeWeights(codePoint);
  std::atomic<Weights>& entry = bmpWeightCache[codePoint];
  Weights cached = entry.load(std::memory_order_relaxed);
  if (cached == 0) {
    cached = computeWeights(codePoint) + 1;
    entry.store(cached, std::memory_order_relaxed);
  }
  return cached - 1;
}

int collationCallback(void*, int lengthA, const void* a, int lengthB, const void* b) {
  return compareText(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
                     std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

// The combining marks that follow a letter belong to it: "e" followed by
// U+0301 compares as "é" does, as its base letter. Marks are never ASCII,
// so plain text costs one byte test.
std::size_t afterMarks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) >= 0x80) {
    const Utf8Character c = decodeCharacter(text, pos);
    if (!isMark(static_cast<UChar32>(c.codePoint))) break;
    pos += c.length;
  }
  return pos;
}

bool isLetterWeight(Weight weight) { return weight >= kLetterBase; }

// The next weight of a text from pos on: the weight left over from a letter
// that folds to two, or that of the character at pos, which pos passes
// (with the marks after a letter).
Weight nextWeight(std::string_view text, std::size_t& pos, Weight& leftOver) {
  if (leftOver != 0) return std::exchange(leftOver, 0);
  const Utf8Character c = decodeCharacter(text, pos);
  pos += c.length;
  const Weights weights = weightsOf(c.codePoint);
  if (isLetterWeight(firstWeight(weights))) {
    pos = afterMarks(text, pos);
    leftOver = secondWeight(weights);
  }
  return firstWeight(weights);
}

}  // namespace

int compareText(std::string_view a, std::string_view b) {
  a = withoutTrailingSpaces(a);
  b = withoutTrailingSpaces(b);
  std::size_t i = 0;
  std::size_t j = 0;
  Weight leftOverA = 0;
  Weight leftOverB = 0;
  while ((i < a.size() || leftOverA != 0) && (j < b.size() || leftOverB != 0)) {
    Weight weightA = 0;
    Weight weightB = 0;
    const bool plain = (leftOverA | leftOverB) == 0 &&
                       (static_cast<unsigned char>(a[i]) | static_cast<unsigned char>(b[j])) < 0x80;
    if (plain) {
      weightA = kAsciiWeights[static_cast<unsigned char>(a[i++])];
      weightB = kAsciiWeights[static_cast<unsigned char>(b[j++])];
      if (weightA != weightB) return weightA < weightB ? -1 : 1;
      if (isLetterWeight(weightA)) {
        i = afterMarks(a, i);
        j = afterMarks(b, j);
      }
      continue;
    }
    weightA = nextWeight(a, i, leftOverA);
    weightB = nextWeight(b, j, leftOverB);
    if (weightA != weightB) return weightA < weightB ? -1 : 1;
  }
  if (i < a.size() || leftOverA != 0) return 1;
  if (j < b.size() || leftOverB != 0) return -1;
  return 0;
}

std::string foldForSearch(std::string_view text) {
  text = withoutTrailingSpaces(text);
  std::string folded;
  folded.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      folded += static_cast<char>(lowerAscii(static_cast<char>(byte)));
      ++pos;
      if (isLetterWeight(kAsciiWeights[byte])) pos = afterMarks(text, pos);
      continue;
    }
    const Utf8Character c = decodeCharacter(text, pos);
    pos += c.length;
    const Weights weights = isUndecodedByte(c.codePoint) ? c.codePoint : weightsOf(c.codePoint);
    if (!isLetterWeight(firstWeight(weights))) {
      appendUtf8(folded, c.codePoint);
      continue;
    }
    appendUtf8(folded, static_cast<char32_t>(firstWeight(weights) - kLetterBase));
    if (const Weight second = secondWeight(weights); second != 0)
      folded += static_cast<char>(second - kLetterBase);
    pos = afterMarks(text, pos);
  }
  return folded;
}

bool containsText(std::string_view haystack, std::string_view needle) {
  return foldForSearch(haystack).find(foldForSearch(needle)) != std::string::npos;
}

int registerTextCollation(sqlite3* db) {
  const std::string name(kTextCollationName);
  return sqlite3_create_collation_v2(db, name.c_str(), SQLITE_UTF8, nullptr, collationCallback, nullptr);
}

}  // namespace kivoran::records
