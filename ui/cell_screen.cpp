/*
 * Holds the character grid that the interface is drawn into, with the rectangle clipping and text
 * conversion that go with it. Cells lie in one flat vector addressed through index(), and rows_
 * must always match its size, so the constructor and resize() set both together. Writes outside
 * the grid are dropped, which lets callers draw past an edge. Reading a row back goes through
 * toUtf8().
 */
#include "ui/cell_screen.h"

#include <algorithm>

namespace kivoran::ui {

Rect Rect::intersect(const Rect& other) const {
  int t = std::max(top, other.top), l = std::max(left, other.left);
  int b = std::min(bottom(), other.bottom()), r = std::min(right(), other.right());
  // Rectangles that only touch count as disjoint, because bottom() and right() lie one past the
  // last cell. Rows 2 to 6 and rows 6 to 9 share one row: t = 6, b = 7, height 1.
  if (b <= t || r <= l) return {t, l, 0, 0};
  return {t, l, b - t, r - l};
}

CellScreen::CellScreen(int rows) : rows_(std::max(rows, 1)), cells_(index(rows_, 0)) {}

void CellScreen::resize(int rows) {
  rows_ = std::max(rows, 1);
  // The old contents are not carried over, so the screen has to be drawn again after a resize.
  cells_.assign(index(rows_, 0), Cell{});
}

void CellScreen::clear(Cell fill) { std::fill(cells_.begin(), cells_.end(), fill); }

void CellScreen::put(int row, int column, char32_t ch, std::uint8_t attr) {
  if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return;
  // Replaces the whole cell, so combining marks left on the old character go too; setAttr() keeps
  // them.
  cells_[index(row, column)] = {ch, attr};
}

void CellScreen::setAttr(int row, int column, std::uint8_t attr) {
  if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return;
  cells_[index(row, column)].attr = attr;
}

std::string CellScreen::rowText(int row) const {
  std::u32string text;
  for (int c = 0; c < kColumns; ++c) text += at(row, c).ch;
  return toUtf8(text);
}

std::u32string toUtf32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow; -1 marks a byte that cannot start a character.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three following
    // bytes. For C3 AB that is 3, then (3 << 6) | 0x2B = 0xEB, which is ë.
    char32_t cp = extra <= 0 ? b : b & (0x3Fu >> extra);
    bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; valid && k <= extra; ++k) {
      auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      valid = (cb & 0xC0) == 0x80;
      cp = (cp << 6) | (cb & 0x3Fu);
    }
    if (!valid) {
      out += U'\uFFFD';
      // Skips just the bad byte, so decoding picks up at the next one: C3 followed by "A" gives
      // U+FFFD and then A.
      ++i;
      continue;
    }
    out += cp;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string toUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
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
  return out;
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) out += toUtf8(cp);
  return out;
}

char32_t pcCharacter(std::uint8_t code) {
  switch (code) {
    case 176: return U'\u2591';
    case 177: return U'\u2592';
    case 178: return U'\u2593';
    case 219: return U'\u2588';
    case 220: return U'\u2584';
    case 221: return U'\u258C';
    case 222: return U'\u2590';
    case 223: return U'\u2580';
    case 254: return U'\u25A0';
    default: return code >= 32 && code < 127 ? char32_t{code} : U' ';
  }
}

}  // namespace kivoran::ui
