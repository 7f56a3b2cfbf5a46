// SPDX-License-Identifier: MIT
#include "ui/toolkit/canvas.h"

#include <algorithm>

namespace kivoran::ui {

namespace {

constexpr char32_t kSingle[] = {U'┌', U'┐', U'└', U'┘', U'─', U'│'};
constexpr char32_t kDouble[] = {U'╔', U'╗', U'╚', U'╝', U'═', U'║'};

// The colour of an access character on a background.
int accessColour(int back) {
  if (back == kRed || back == kLightRed) return kWhite;
  bool light = back == kLightGrey || back >= kLightGreen;
  return light ? kRed : kYellow;
}

// Dimmed menu entries and disabled controls are drawn in dark grey, their
// access character too.
std::uint8_t withAccess(std::uint8_t attr) {
  if (foregroundOf(attr) == kDarkGrey) return attr;
  return attribute(backgroundOf(attr), accessColour(backgroundOf(attr)));
}

}  // namespace

void Canvas::put(int row, int column, char32_t ch, std::uint8_t attr) {
  if (clip_.contains(row, column)) screen_.put(row, column, ch, attr);
}

void Canvas::fill(Rect r, char32_t ch, std::uint8_t attr) { screen_.fill(r.intersect(clip_), ch, attr); }

void Canvas::box(Rect r, std::uint8_t attr, bool doubleLine) {
  const char32_t* g = doubleLine ? kDouble : kSingle;
  if (r.height < 2 || r.width < 2) return;
  for (int col = r.left + 1; col < r.right() - 1; ++col) {
    put(r.top, col, g[4], attr);
    put(r.bottom() - 1, col, g[4], attr);
  }
  for (int row = r.top + 1; row < r.bottom() - 1; ++row) {
    put(row, r.left, g[5], attr);
    put(row, r.right() - 1, g[5], attr);
  }
  put(r.top, r.left, g[0], attr);
  put(r.top, r.right() - 1, g[1], attr);
  put(r.bottom() - 1, r.left, g[2], attr);
  put(r.bottom() - 1, r.right() - 1, g[3], attr);
}

int Canvas::write(int row, int column, std::u32string_view text, std::uint8_t attr, int width, int skip) {
  // Cells from the start of the text; those before `skip` are not shown.
  int at = -skip;
  int last = -1;  // the column of the last character written, for its marks
  for (char32_t ch : text) {
    if (isUndecodedByte(ch)) ch = U'\uFFFD';
    const int cells = cellWidth(ch);
    if (cells == 0) {
      if (last >= 0 && clip_.contains(row, column + last)) screen_.addMark(row, column + last, ch);
      continue;
    }
    if (at >= width) break;
    if (at < 0) {
      // A wide character cut by the left edge shows its right half blank.
      if (at + cells > 0) put(row, column, U' ', attr);
      at += cells;
      last = -1;
      continue;
    }
    if (at + cells > width) {
      // Never half a wide character at the right edge.
      put(row, column + at, U' ', attr);
      return width;
    }
    put(row, column + at, ch, attr);
    if (cells == 2) put(row, column + at + 1, kWideRightHalf, attr);
    last = at;
    at += cells;
  }
  return std::max(at, 0);
}

void Canvas::writeAccess(int row, int column, const AccessText& caption, std::uint8_t attr, int width) {
  write(row, column, caption.text, attr, width);
  highlightAccess(row, column, caption, attr, width);
}

void Canvas::markFrame(Rect r) {
  auto mark = [&](int row, int column) {
    if (clip_.contains(row, column)) screen_.setRole(row, column, kWindowFrame);
  };
  for (int column = r.left; column < r.right(); ++column) {
    mark(r.top, column);
    mark(r.bottom() - 1, column);
  }
  for (int row = r.top + 1; row < r.bottom() - 1; ++row) {
    mark(row, r.left);
    mark(row, r.right() - 1);
  }
}

void Canvas::highlightAccess(int row, int column, const AccessText& t, std::uint8_t attr, int width) {
  if (t.accessAt < 0) return;
  const int at = textCells(std::u32string_view(t.text).substr(0, static_cast<std::size_t>(t.accessAt)));
  if (at >= width || !clip_.contains(row, column + at)) return;
  screen_.setAttr(row, column + at, withAccess(attr));
  // A dimmed one is not marked: it does nothing.
  if (foregroundOf(attr) != kDarkGrey) screen_.setRole(row, column + at, kAccessCharacter);
}

int scrollThumbRow(Rect area, std::size_t first, std::size_t total) {
  const int span = std::max(area.height - 2, 1);
  total = std::max<std::size_t>(total, 1);
  const int thumb = area.top + 1 + static_cast<int>(first * static_cast<std::size_t>(span) / total);
  return std::min(thumb, area.bottom() - 2);
}

void Canvas::verticalScrollBar(int column, Rect area, std::size_t first, std::size_t total,
                               std::uint8_t attr) {
  for (int row = area.top; row < area.bottom(); ++row) put(row, column, U'░', attr);
  put(area.top, column, U'▲', attr);
  put(area.bottom() - 1, column, U'▼', attr);
  if (area.height > 2) put(scrollThumbRow(area, first, total), column, U'█', attr);
}

}  // namespace kivoran::ui
