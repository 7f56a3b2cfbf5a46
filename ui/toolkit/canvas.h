// SPDX-License-Identifier: MIT
#pragma once
// Drawing into the cell screen through a clip rectangle: the painter draws
// forms, frames and menus with it, and every kind of control draws itself
// with it, kept to its form's client area and to the inside of its frame.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/screen/cell_screen.h"
#include "ui/screen/text_layout.h"

namespace kivoran::ui {

class Canvas {
 public:
  explicit Canvas(CellScreen& screen) : screen_(screen), clip_(screen.bounds()) {}

  Rect clip() const { return clip_; }
  void setClip(Rect clip) { clip_ = clip; }
  void clipToScreen() { clip_ = screen_.bounds(); }

  void put(int row, int column, char32_t ch, std::uint8_t attr);
  void fill(Rect r, char32_t ch, std::uint8_t attr);
  void box(Rect r, std::uint8_t attr, bool doubleLine);
  // Writes text cut at `width` cells, leaving out its first `skip` cells:
  // a wide character takes two cells, a combining mark goes on the cell of
  // the character before it, and a byte that was not UTF-8 shows as U+FFFD.
  // Returns the cells written.
  int write(int row, int column, std::u32string_view text, std::uint8_t attr, int width = 1 << 20,
            int skip = 0);
  // Writes a caption with its access character highlighted.
  void writeAccess(int row, int column, const AccessText& caption, std::uint8_t attr, int width);
  // Marks the cells of the rectangle's edge as a window's frame (CellRole).
  void markFrame(Rect r);
  // Colours the access character of a caption written at row, column.
  void highlightAccess(int row, int column, const AccessText& text, std::uint8_t attr, int width);
  // A vertical scroll bar in `column` beside the rows of `area`: arrows at
  // its ends, its thumb where `first` of `total` lines (or rows) stands.
  void verticalScrollBar(int column, Rect area, std::size_t first, std::size_t total, std::uint8_t attr);

 private:
  CellScreen& screen_;
  Rect clip_;
};

// The row of a vertical scroll bar's thumb beside `area`, where `first` of
// `total` stands: a click above it pages up, below it down.
int scrollThumbRow(Rect area, std::size_t first, std::size_t total);

}  // namespace kivoran::ui
