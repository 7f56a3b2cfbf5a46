// SPDX-License-Identifier: MIT
#include "ui/screen/cell_screen.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace kivoran::ui {

// Edges are exclusive, so a 5-wide area at column 78 clipped to 80 columns keeps width 2.
Rect Rect::intersect(const Rect& other) const {
  int t = std::max(top, other.top), l = std::max(left, other.left);
  int b = std::min(bottom(), other.bottom()), r = std::min(right(), other.right());
  // Areas that miss or merely touch get zero size, never a negative one, so the loop in fill()
  // does not run.
  if (b <= t || r <= l) return {t, l, 0, 0};
  return {t, l, b - t, r - l};
}

// index(rows_, 0) is one past the last cell, hence the cell count: 25 rows give 2000. rows_ must
// stay declared before cells_, which is sized from it.
CellScreen::CellScreen(int rows) : rows_(std::max(rows, 1)), cells_(index(rows_, 0)) {}

// Drops all contents instead of keeping the rows that still fit; the cursor stays where it was.
void CellScreen::resize(int rows) {
  rows_ = std::max(rows, 1);
  cells_.assign(index(rows_, 0), Cell{});
}

void CellScreen::clear(Cell fill) { std::fill(cells_.begin(), cells_.end(), fill); }

void CellScreen::fill(Rect area, char32_t ch, std::uint8_t attr) {
  // Clip before forming iterators, since index() checks no bounds.
  area = area.intersect(bounds());
  // Role and marks take their defaults, so a fill also erases these; set roles after filling.
  const Cell cell{ch, attr};
  for (int row = area.top; row < area.bottom(); ++row) {
    auto first = cells_.begin() + static_cast<std::ptrdiff_t>(index(row, area.left));
    std::fill(first, first + area.width, cell);
  }
}

void CellScreen::addMark(int row, int column, char32_t mark) {
  if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return;
  for (char32_t& slot : cells_[index(row, column)].marks) {
    if (slot == 0) {
      slot = mark;
      return;
    }
  }
}

void CellScreen::setAttr(int row, int column, std::uint8_t attr) {
  if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return;
  cells_[index(row, column)].attr = attr;
}

void CellScreen::setRole(int row, int column, CellRole role) {
  if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return;
  cells_[index(row, column)].role = role;
}

std::string CellScreen::rowText(int row) const {
  std::u32string text;
  for (int c = 0; c < kColumns; ++c) {
    const Cell& cell = at(row, c);
    // Its value 0 would otherwise put a NUL into the text.
    if (cell.ch == kWideRightHalf) continue;
    text += cell.ch;
    for (char32_t mark : cell.marks)
      if (mark != 0) text += mark;
  }
  return toUtf8(text);
}

int cellWidth(char32_t ch) {
  const auto c = static_cast<UChar32>(ch);
  // This also gives the soft hyphen (U+00AD), a format character, one cell.
  if (ch < 0x300) return 1;  // ASCII and Latin-1: one cell each
  const auto category = static_cast<UCharCategory>(u_charType(c));
  // Tested before the width, because some marks, such as U+3099, are also classed as wide.
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR) return 0;
  const auto width = static_cast<UEastAsianWidth>(u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH));
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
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
    // Code 0 becomes a blank too, so no result equals kWideRightHalf.
    default: return code >= 32 && code < 127 ? char32_t{code} : U' ';
  }
}

}  // namespace kivoran::ui
