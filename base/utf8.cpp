// SPDX-License-Identifier: MIT
#include "base/utf8.h"

namespace kivoran {

namespace {

// Converts between UTF-8 and code points while keeping malformed bytes. decodeCharacter checks
// each sequence against the shape that its lead byte sets, and a byte that fits none becomes
// 0xDC00 plus its value; appendUtf8 writes such a value back as the single byte. isCutUtf8Sequence
// uses the same shapes to tell a sequence that ended early from an invalid one.
bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// What a lead byte begins: the length of the sequence (0 for a byte that
// begins none) and the range of its second byte, narrower after some leads
// to rule out overlong forms, surrogates and code points above U+10FFFF.
struct SequenceShape {
  std::size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
};

SequenceShape shapeOf(unsigned char lead) {
  SequenceShape shape;
  // 0xC0 and 0xC1 could begin only overlong forms of ASCII, so they keep length 0, as ASCII and
  // continuation bytes do.
  if (inRange(lead, 0xC2, 0xDF)) {
    shape.length = 2;
  } else if (inRange(lead, 0xE0, 0xEF)) {
    shape.length = 3;
    if (lead == 0xE0) shape.secondLow = 0xA0;
    // 0xED 0xA0 0x80 would give U+D800, the first surrogate.
    if (lead == 0xED) shape.secondHigh = 0x9F;
  } else if (inRange(lead, 0xF0, 0xF4)) {
    shape.length = 4;
    if (lead == 0xF0) shape.secondLow = 0x90;
    if (lead == 0xF4) shape.secondHigh = 0x8F;
  }
  return shape;
}

// Whether the bytes after the lead fit the shape, as far as they go.
bool followsShape(std::string_view bytes, const SequenceShape& shape) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() > 1 && !inRange(byte(1), shape.secondLow, shape.secondHigh)) return false;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (!inRange(byte(i), 0x80, 0xBF)) return false;
  }
  return true;
}

}  // namespace

Utf8Character decodeCharacter(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  // Length 1 lets decoding resume at the very next byte. 0xFF becomes 0xDCFF, a surrogate value
  // that no valid sequence yields, so the two cannot be confused.
  const Utf8Character invalid{0xDC00 + static_cast<char32_t>(lead), 1};
  if (lead < 0x80) return {lead, 1};
  const SequenceShape shape = shapeOf(lead);
  if (shape.length == 0 || pos + shape.length > text.size()) return invalid;
  const std::string_view sequence = text.substr(pos, shape.length);
  if (!followsShape(sequence, shape)) return invalid;
  // The mask keeps the lead's payload bits, 0x0F for length 3. 0xE2 0x82 0xAC starts as 0x2, grows
  // to 0x82 and ends as 0x20AC.
  char32_t codePoint = lead & (0x7Fu >> shape.length);
  for (std::size_t i = 1; i < shape.length; ++i)
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
  return {codePoint, shape.length};
}

bool isCutUtf8Sequence(std::string_view bytes) {
  if (bytes.empty()) return false;
  const SequenceShape shape = shapeOf(static_cast<unsigned char>(bytes[0]));
  // 0xE2 0x82 is cut, having two of three bytes. A length of 0 is never above the size, so a byte
  // that begins no sequence gives false.
  return bytes.size() < shape.length && followsShape(bytes, shape);
}

std::u32string toUtf32(std::string_view utf8) {
  std::u32string out;
  // Each character takes at least one byte, so the byte count is an upper bound.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Character c = decodeCharacter(utf8, i);
    out += c.codePoint;
    i += c.length;
  }
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  // Tested before the ranges, or 0xDCFF would come out as three bytes instead of 0xFF.
  if (isUndecodedByte(cp)) {
    out += static_cast<char>(cp - 0xDC00);
  } else if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string toUtf8(char32_t cp) {
  std::string out;
  appendUtf8(out, cp);
  return out;
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  // One byte per character is the minimum; the string grows for longer ones.
  out.reserve(text.size());
  for (char32_t cp : text) appendUtf8(out, cp);
  return out;
}

}  // namespace kivoran
