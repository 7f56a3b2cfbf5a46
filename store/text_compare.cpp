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

#include "base/ascii.h"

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

Weight computeWeight(char32_t codePoint) {
  const auto c = static_cast<UChar32>(codePoint);
  if (!u_isalpha(c)) return static_cast<Weight>(codePoint);
  return kLetterBase + static_cast<Weight>(u_foldCase(baseLetter(c), U_FOLD_CASE_DEFAULT));
}

// Weights of the Basic Multilingual Plane, filled in on first use of each
// character; 0 means "not yet computed" (weights are stored plus one). The
// entries are atomics so that concurrent comparisons stay well defined; every
// writer stores the same value.
std::atomic<Weight> bmpWeightCache[0x10000];

Weight weightOf(char32_t codePoint) {
  if (codePoint < 128) return kAsciiWeights[codePoint];
  if (codePoint >= 0x10000) return computeWeight(codePoint);
  std::atomic<Weight>& entry = bmpWeightCache[codePoint];
  Weight cached = entry.load(std::memory_order_relaxed);
  if (cached == 0) {
    cached = computeWeight(codePoint) + 1;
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

}  // namespace

int compareText(std::string_view a, std::string_view b) {
  a = withoutTrailingSpaces(a);
  b = withoutTrailingSpaces(b);
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto byteA = static_cast<unsigned char>(a[i]);
    const auto byteB = static_cast<unsigned char>(b[j]);
    Weight weightA = 0;
    Weight weightB = 0;
    if ((byteA | byteB) < 0x80) {
      weightA = kAsciiWeights[byteA];
      weightB = kAsciiWeights[byteB];
      ++i;
      ++j;
    } else {
      const Utf8Character characterA = decodeCharacter(a, i);
      const Utf8Character characterB = decodeCharacter(b, j);
      weightA = weightOf(characterA.codePoint);
      weightB = weightOf(characterB.codePoint);
      i += characterA.length;
      j += characterB.length;
    }
    if (weightA != weightB) return weightA < weightB ? -1 : 1;
    if (isLetterWeight(weightA)) {
      i = afterMarks(a, i);
      j = afterMarks(b, j);
    }
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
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
    const Weight weight = isUndecodedByte(c.codePoint) ? c.codePoint : weightOf(c.codePoint);
    if (!isLetterWeight(weight)) {
      appendUtf8(folded, c.codePoint);
      continue;
    }
    appendUtf8(folded, static_cast<char32_t>(weight - kLetterBase));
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
