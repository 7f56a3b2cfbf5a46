// SPDX-License-Identifier: MIT
#include "base/visible_text.h"

#include <cstdio>

#include "base/utf8.h"

namespace kivoran {

namespace {

// Picks out the line and paragraph separators and the direction marks, embeddings, overrides and
// isolates, which visibleText() writes by code point; everything else it escapes goes byte by
// byte.
bool isInvisibleControl(char32_t c) {
  return c == 0x2028 || c == 0x2029 || (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = decodeCharacter(text, at);
    const char32_t c = character.codePoint;
    char escaped[16];
    // U+0085 is the bytes C2 85, so it comes out as \xC2\x85.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || isUndecodedByte(c)) {
      for (std::size_t i = 0; i < character.length; ++i) {
        // Without the cast, a negative char would print as FFFFFF85.
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at + i]));
        out += escaped;
      }
    } else if (isInvisibleControl(c)) {
      std::snprintf(escaped, sizeof escaped, "\\u{%04X}", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.append(text.substr(at, character.length));
    }
    // Length is at least 1 even for a malformed byte, so the loop ends.
    at += character.length;
  }
  return out;
}

}  // namespace kivoran
