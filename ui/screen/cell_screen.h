// SPDX-License-Identifier: MIT
#pragma once
// The cell screen: 80 columns by the terminal's rows, each cell a character
// and an attribute (background * 16 + foreground, PC text palette). All
// drawing goes here; a terminal backend shows it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace kivoran::ui {

// The 16 colours of the PC text palette.
enum Colour : std::uint8_t {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGrey,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite
};

constexpr std::uint8_t attribute(int background, int foreground) {
  return static_cast<std::uint8_t>((background & 15) * 16 + (foreground & 15));
}
constexpr int backgroundOf(std::uint8_t attr) { return attr >> 4; }
constexpr int foregroundOf(std::uint8_t attr) { return attr & 15; }

// The right half of a double-width character: the cell to its left holds
// the character.
inline constexpr char32_t kWideRightHalf = 0;

// What a cell is drawn for, where colour alone tells it: a terminal without
// colours shows it another way (monochrome_look.h).
enum CellRole : std::uint8_t {
  kPlainCell = 0,
  kAccessCharacter = 1,  // the access character of a caption
  kWindowFrame = 2,      // the frame of a form or a menu
};

struct Cell {
  char32_t ch = U' ';
  std::uint8_t attr = attribute(kBlack, kLightGrey);
  std::uint8_t role = kPlainCell;  // a CellRole
  // Combining marks drawn on ch (an accent typed after its letter); 0 ends.
  std::array<char32_t, 2> marks{};
  bool operator==(const Cell&) const = default;
};

// The cells a character takes: 2 for East Asian wide and full-width
// characters, 0 for combining marks and other zero-width characters, 1 for
// the rest.
int cellWidth(char32_t ch);

struct Rect {
  int top = 0, left = 0, height = 0, width = 0;
  int bottom() const { return top + height; }  // one past the last row
  int right() const { return left + width; }   // one past the last column
  bool contains(int row, int column) const {
    return row >= top && row < bottom() && column >= left && column < right();
  }
  Rect intersect(const Rect& other) const;
  bool operator==(const Rect&) const = default;
};

struct Cursor {
  int row = 0, column = 0;
  bool visible = false;
};

class CellScreen {
 public:
  static constexpr int kColumns = 80;

  explicit CellScreen(int rows = 25);

  int rows() const { return rows_; }
  int columns() const { return kColumns; }
  Rect bounds() const { return {0, 0, rows_, kColumns}; }
  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
  const Cursor& cursor() const { return cursor_; }
  // The row's characters as UTF-8, trailing blanks kept: a wide character
  // once, a cell's marks after its character.
  std::string rowText(int row) const;

  void resize(int rows);
  void clear(Cell fill = {});
  // Clipped to the screen; the cell has no marks.
  void put(int row, int column, char32_t ch, std::uint8_t attr) {
    if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return;
    cells_[index(row, column)] = {ch, attr};
  }
  void fill(Rect area, char32_t ch, std::uint8_t attr);  // clipped
  void addMark(int row, int column, char32_t mark);      // a third mark is dropped
  void setAttr(int row, int column, std::uint8_t attr);  // clipped
  void setRole(int row, int column, CellRole role);      // clipped
  void setCursor(int row, int column) { cursor_ = {row, column, true}; }
  void hideCursor() { cursor_.visible = false; }

 private:
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column);
  }

  int rows_;
  std::vector<Cell> cells_;
  Cursor cursor_;
};

// The character of a PC code-page byte (176 light shade, 219 full block...).
char32_t pcCharacter(std::uint8_t code);

}  // namespace kivoran::ui
