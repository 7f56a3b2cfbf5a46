// SPDX-License-Identifier: MIT
#pragma once
// UTF-8, decoded one way everywhere: for the screen, the record buffer and
// the comparison of texts. Only well-formed sequences count (no overlong
// forms, no surrogates, nothing above U+10FFFF); any other byte is one
// character of its own.
#include <cstddef>
#include <string>
#include <string_view>

namespace kivoran {

// One character of UTF-8 text: the code point and the number of bytes it
// takes. A byte that does not start a well-formed sequence is one character
// whose code point is 0xDC00 plus the byte (a lone surrogate, which
// well-formed UTF-8 never holds).
struct Utf8Character {
  char32_t codePoint;
  std::size_t length;
};

// The character at byte offset pos; pos must be below text.size().
Utf8Character decodeCharacter(std::string_view text, std::size_t pos);

// Whether the bytes are the start of a well-formed sequence, cut short: what
// a block of text may end with when a character straddles the next block.
bool isCutUtf8Sequence(std::string_view bytes);

// Whether a code point stands for a byte that was not well-formed UTF-8.
constexpr bool isUndecodedByte(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// UTF-8 to code points and back, losing nothing: a byte that is not
// well-formed UTF-8 becomes the code point 0xDC00 plus the byte (see
// isUndecodedByte; the screen shows it as U+FFFD), and turns back into that
// byte, so text read and written again keeps every byte.
std::u32string toUtf32(std::string_view utf8);
std::string toUtf8(std::u32string_view text);
std::string toUtf8(char32_t ch);
// The UTF-8 of one code point added to out (no string made for it).
void appendUtf8(std::string& out, char32_t ch);

}  // namespace kivoran
