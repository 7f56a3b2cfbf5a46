// SPDX-License-Identifier: MIT
#include "ui/terminal/screen_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <utility>

#include "base/utf8.h"
#include "ui/screen/monochrome_look.h"

namespace kivoran::ui {

namespace {

// Gaps of unchanged cells this short are drawn again rather than jumped.
constexpr int kLongestGapDrawn = 3;

// A cell the terminal may show anything in: it equals no wanted cell.
constexpr Cell kUnknownCell{0x110000, 0, {}};

// Line and block characters as VT100 alternate-set letters, with the ASCII
// stand-in for a terminal that has no such letter. Double lines become
// single ones: the alternate set has no others.
struct AlternateCharacter {
  char32_t ch;
  char letter;
  char stand_in;
};
constexpr AlternateCharacter kAlternateCharacters[] = {
    {U'\u2500', 'q', '-'}, {U'\u2502', 'x', '|'}, {U'\u250C', 'l', '+'}, {U'\u2510', 'k', '+'},
    {U'\u2514', 'm', '+'}, {U'\u2518', 'j', '+'}, {U'\u251C', 't', '+'}, {U'\u2524', 'u', '+'},
    {U'\u252C', 'w', '+'}, {U'\u2534', 'v', '+'}, {U'\u253C', 'n', '+'}, {U'\u2550', 'q', '='},
    {U'\u2551', 'x', '|'}, {U'\u2554', 'l', '+'}, {U'\u2557', 'k', '+'}, {U'\u255A', 'm', '+'},
    {U'\u255D', 'j', '+'}, {U'\u2560', 't', '+'}, {U'\u2563', 'u', '+'}, {U'\u2566', 'w', '+'},
    {U'\u2569', 'v', '+'}, {U'\u256C', 'n', '+'}, {U'\u2591', 'a', ':'}, {U'\u2592', 'a', ':'},
    {U'\u2593', 'a', '#'}, {U'\u2588', '0', '#'}, {U'\u2580', '0', '#'}, {U'\u2584', '0', '#'},
    {U'\u258C', '0', '#'}, {U'\u2590', '0', '#'}, {U'\u25A0', '0', '#'}, {U'\u25BA', '+', '>'},
    {U'\u25B6', '+', '>'}, {U'\u25C4', ',', '<'}, {U'\u25C0', ',', '<'}, {U'\u25B2', '-', '^'},
    {U'\u25BC', '.', 'v'}, {U'\u00B7', '~', '.'}, {U'\u2022', '~', 'o'}, {U'\u00B0', 'f', '\''},
};

const AlternateCharacter* alternateCharacter(char32_t ch) {
  if (ch < 0xB0) return nullptr;
  for (const AlternateCharacter& a : kAlternateCharacters) {
    if (a.ch == ch) return &a;
  }
  return nullptr;
}

// The cells the locale gives a character (-1: not printable).
int localeWidth(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return 1;
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return -1;
  return wcwidth(static_cast<wchar_t>(ch));
}

// "ESC [ params m" and its parameters, or nothing for any other sequence.
std::string_view selectGraphicParameters(std::string_view sequence) {
  if (sequence.size() < 4 || sequence.substr(0, 2) != "\033[" || sequence.back() != 'm') return {};
  std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  if (parameters.find_first_not_of("0123456789;") != std::string_view::npos) return {};
  return parameters;
}

}  // namespace

ScreenWriter::ScreenWriter(TerminalCodes codes) : codes_(std::move(codes)) {
  for (std::size_t role = 0; role < kRoles; ++role) {
    for (int attr = 0; attr < 256; ++attr) {
      const Cell cell{U'x', static_cast<std::uint8_t>(attr), static_cast<std::uint8_t>(role), {}};
      looks_[lookIndex(cell)] = makeLook(cell);
    }
  }
  const std::string& pairs = codes_.alternateCharacters;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    auto letter = static_cast<unsigned char>(pairs[i]);
    if (letter < alternateOf_.size()) alternateOf_[letter] = pairs[i + 1];
  }
  if (codes_.alternateCharsetOn.empty()) alternateOf_.fill(0);
}

ScreenWriter::Look ScreenWriter::makeLook(const Cell& cell) const {
  int foreground = foregroundOf(cell.attr), background = backgroundOf(cell.attr);
  Look look;
  switch (codes_.colourMode) {
    case ColourMode::Full:
      look.foreground = static_cast<std::int8_t>(foreground);
      look.background = static_cast<std::int8_t>(background);
      break;
    case ColourMode::Eight:
      look.foreground = static_cast<std::int8_t>(foreground & 7);
      look.background = static_cast<std::int8_t>(background & 7);
      look.bold = foreground >= 8 && !codes_.bold.empty();
      break;
    case ColourMode::Monochrome: {
      const MonochromeLook mono = monochromeLook(cell);
      look.reverse = mono.reverse && !codes_.reverse.empty();
      look.bold = mono.bold && !codes_.bold.empty();
      // Without underline, an access character is told by bold.
      look.underline = mono.underline && !codes_.underline.empty();
      if (mono.underline && codes_.underline.empty()) look.bold = !codes_.bold.empty();
      break;
    }
  }
  return look;
}

// Whether two cells show the same: a blank's foreground and boldness do not show.
bool ScreenWriter::sameLook(const Cell& a, const Cell& b) const {
  if (a.ch != b.ch || a.marks[0] != b.marks[0] || a.marks[1] != b.marks[1]) return false;
  if (a.ch == kWideRightHalf) return true;  // drawn with the cell to its left
  const Look& x = lookOf(a);
  const Look& y = lookOf(b);
  if (isBlank(a)) return x.background == y.background && x.reverse == y.reverse && x.underline == y.underline;
  return x == y;
}

// Erased cells take the background colour only where the terminal says so,
// and never reverse video or underline.
bool ScreenWriter::canErase(const Look& look) const {
  return !look.reverse && !look.underline && (look.background < 0 || codes_.backgroundColourErase);
}

Cell ScreenWriter::wanted(const CellScreen& screen, int row, int column) const {
  if (row < screen.rows() && column < CellScreen::kColumns) return screen.at(row, column);
  return Cell{};
}

void ScreenWriter::forget() { known_ = false; }

std::string ScreenWriter::update(const CellScreen& screen, int lines, int columns) {
  out_.clear();
  if (lines <= 0 || columns <= 0) return {};
  if (!known_ || lines != lines_ || columns != columns_) {
    if (lines != lines_ || columns != columns_) moves_.clear();
    lines_ = lines;
    columns_ = columns;
    clearAll(screen);
  }
  for (int row = 0; row < lines_; ++row) updateRow(screen, row);
  placeCursor(screen);
  return std::move(out_);
}

std::string ScreenWriter::message(const std::vector<std::string>& rows, int lines, int columns) {
  out_.clear();
  resetPen();
  out_ += codes_.clearScreen;
  for (int row = 0; row < lines && row < static_cast<int>(rows.size()); ++row) {
    out_ += codes_.moveTo(row, 0);
    int width = row == lines - 1 && codes_.lastCellScrolls ? columns - 1 : columns;
    out_ += rows[static_cast<std::size_t>(row)].substr(0, static_cast<std::size_t>(std::max(width, 0)));
  }
  out_ += codes_.hideCursor;
  cursorRow_ = cursorColumn_ = -1;
  cursorShown_ = Tristate::Off;
  known_ = false;
  return std::move(out_);
}

std::string ScreenWriter::leave() {
  out_.clear();
  out_ += codes_.resetAttributes;
  out_ += codes_.showCursor;
  penKnown_ = false;
  cursorShown_ = Tristate::On;
  return std::move(out_);
}

void ScreenWriter::resetPen() {
  out_ += codes_.resetAttributes;
  pen_ = Look{};
  penKnown_ = true;
  bool resetEndsAlternate = !codes_.alternateCharsetOff.empty() &&
                            codes_.resetAttributes.find(codes_.alternateCharsetOff) != std::string::npos;
  alternate_ = resetEndsAlternate ? Tristate::Off : Tristate::Unknown;
}

// Clears the terminal in the background most blank cells want, so that
// those need no drawing.
void ScreenWriter::clearAll(const CellScreen& screen) {
  resetPen();
  std::array<int, 256 * kRoles> blanks{};
  for (int row = 0; row < lines_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      Cell cell = wanted(screen, row, column);
      if (isBlank(cell)) ++blanks[lookIndex(cell)];
    }
  }
  Cell fill = kUnknownCell;
  int most = 0;
  for (std::size_t index = 0; index < blanks.size(); ++index) {
    if (blanks[index] > most && canErase(looks_[index])) {
      most = blanks[index];
      fill = Cell{U' ', static_cast<std::uint8_t>(index % 256), static_cast<std::uint8_t>(index / 256), {}};
    }
  }
  if (codes_.clearScreen.empty()) fill = kUnknownCell;
  if (fill.ch == U' ') setLook(lookOf(fill), true);
  out_ += codes_.clearScreen;  // which also puts the cursor home
  cursorRow_ = cursorColumn_ = 0;
  shown_.assign(static_cast<std::size_t>(lines_) * static_cast<std::size_t>(columns_), fill);
  drawnScreen_.resize(static_cast<std::size_t>(lines_) * CellScreen::kColumns);
  drawnRowValid_.assign(static_cast<std::size_t>(lines_), 0);
  cursorShown_ = Tristate::Unknown;
  known_ = true;
}

namespace {

bool identical(const Cell& a, const Cell& b) {
  return ((a.ch ^ b.ch) | (a.attr ^ b.attr) | (a.role ^ b.role) | (a.marks[0] ^ b.marks[0]) |
          (a.marks[1] ^ b.marks[1])) == 0;
}

}  // namespace

// The first column of a row whose wanted cell looks other than the shown
// one, or the width when none does. Cells that look the same but differ
// (a blank's foreground) are taken as shown, so that the quick test holds
// for them next time.
int ScreenWriter::firstChange(const Cell* source, int sourceColumns, Cell* shownRow) {
  for (int column = 0; column < sourceColumns; ++column) {
    const Cell& cell = source[column];
    if (identical(cell, shownRow[column])) continue;
    if (!sameLook(cell, shownRow[column])) return column;
    shownRow[column] = cell;
  }
  const Cell blank{};
  for (int column = sourceColumns; column < columns_; ++column) {
    if (identical(blank, shownRow[column])) continue;
    if (!sameLook(blank, shownRow[column])) return column;
    shownRow[column] = blank;
  }
  return columns_;
}

void ScreenWriter::updateRow(const CellScreen& screen, int row) {
  const Cell* source = row < screen.rows() ? &screen.at(row, 0) : nullptr;
  const int sourceColumns = source != nullptr ? std::min(CellScreen::kColumns, columns_) : 0;
  // The quickest test first: the row holds the very bytes it held when it
  // was last drawn (equal bytes mean equal cells; the reverse need not hold).
  const std::size_t rowBytes = sizeof(Cell) * CellScreen::kColumns;
  Cell* drawnRow =
      source != nullptr ? &drawnScreen_[static_cast<std::size_t>(row) * CellScreen::kColumns] : nullptr;
  if (drawnRow != nullptr && drawnRowValid_[static_cast<std::size_t>(row)] &&
      std::memcmp(drawnRow, source, rowBytes) == 0) {
    return;
  }
  Cell* shownRow = &shownAt(row, 0);
  int first = firstChange(source, sourceColumns, shownRow);
  if (drawnRow != nullptr) std::memcpy(drawnRow, source, rowBytes);
  drawnRowValid_[static_cast<std::size_t>(row)] = drawnRow != nullptr;
  if (first == columns_) return;

  const Cell blank{};
  auto width = static_cast<std::size_t>(columns_);
  row_.resize(width);
  changed_.assign(width, 0);
  for (int column = 0; column < columns_; ++column) {
    auto c = static_cast<std::size_t>(column);
    row_[c] = column < sourceColumns ? source[column] : blank;
    changed_[c] = column >= first && !identical(row_[c], shownRow[c]) && !sameLook(row_[c], shownRow[c]);
  }
  markWideNeighbours(shownRow);
  int column = 0;
  while (column < columns_) {
    if (!changed_[static_cast<std::size_t>(column)]) {
      ++column;
      continue;
    }
    int end = column + 1;
    for (;;) {
      while (end < columns_ && changed_[static_cast<std::size_t>(end)]) ++end;
      int next = end;
      while (next < columns_ && next - end <= kLongestGapDrawn && !changed_[static_cast<std::size_t>(next)])
        ++next;
      if (next < columns_ && next - end <= kLongestGapDrawn && changed_[static_cast<std::size_t>(next)]) {
        end = next;
        continue;
      }
      break;
    }
    drawSpan(row, column, end);
    column = end;
  }
}

// Cells shown in the right half of a wide character, or being the right
// half of one, are drawn with their left neighbour: both are marked changed.
void ScreenWriter::markWideNeighbours(const Cell* shownRow) {
  auto width = static_cast<std::size_t>(columns_);
  auto isRightHalf = [&](std::size_t i) {
    return row_[i].ch == kWideRightHalf || shownRow[i].ch == kWideRightHalf;
  };
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t c = 0; c < width; ++c) {
      if (!changed_[c]) continue;
      if (c > 0 && !changed_[c - 1] && isRightHalf(c)) {
        changed_[c - 1] = 1;
        grew = true;
      }
      if (c + 1 < width && !changed_[c + 1] && isRightHalf(c + 1)) {
        changed_[c + 1] = 1;
        grew = true;
      }
    }
  }
}

// Draws the wanted cells from..to of a row (exclusive), erasing blank runs
// where that is shorter.
void ScreenWriter::drawSpan(int row, int from, int to) {
  int column = from;
  while (column < to) {
    const Cell& cell = row_[static_cast<std::size_t>(column)];
    if (isBlank(cell) && canErase(lookOf(cell))) {
      int length = blankRunLength(column, to);
      if (length > 1 && eraseRun(row, column, length, to)) {
        column += length;
        continue;
      }
    }
    bool wide = cell.ch != kWideRightHalf && column + 1 < columns_ &&
                row_[static_cast<std::size_t>(column + 1)].ch == kWideRightHalf;
    drawCell(row, column, wide);
    column += wide ? 2 : 1;
  }
}

// The blanks of one background from `from` on, up to `to`.
int ScreenWriter::blankRunLength(int from, int to) const {
  const Cell& first = row_[static_cast<std::size_t>(from)];
  int end = from + 1;
  while (end < to) {
    const Cell& cell = row_[static_cast<std::size_t>(end)];
    if (!isBlank(cell) || !sameLook(cell, first)) break;
    ++end;
  }
  return end - from;
}

// Erases a run of blanks when the erase (and the move past it) is shorter
// than the blanks; false when it is not.
bool ScreenWriter::eraseRun(int row, int column, int length, int spanEnd) {
  const Cell& blank = row_[static_cast<std::size_t>(column)];
  bool toLineEnd = column + length == columns_ && !codes_.eraseToEndOfLine.empty();
  std::string erase;
  if (toLineEnd) {
    erase = codes_.eraseToEndOfLine;
  } else if (codes_.eraseCharacters) {
    erase = codes_.eraseCharacters(length);
    if (column + length < spanEnd) erase += moveSequence(row, column + length);
  }
  if (erase.empty() || erase.size() >= static_cast<std::size_t>(length)) return false;
  moveTo(row, column);
  setLook(lookOf(blank), true);
  if (toLineEnd) {
    out_ += codes_.eraseToEndOfLine;
  } else {
    out_ += codes_.eraseCharacters(length);
  }
  for (int c = column; c < column + length; ++c) shownAt(row, c) = blank;
  return true;
}

void ScreenWriter::drawCell(int row, int column, bool wide) {
  const Cell& cell = row_[static_cast<std::size_t>(column)];
  int cells = wide ? 2 : 1;
  bool bottomRight = row == lines_ - 1 && column + cells == columns_;
  if (bottomRight && codes_.lastCellScrolls && codes_.automaticMarginsOff.empty()) {
    shownAt(row, column) = cell;  // cannot be drawn without scrolling: left as it is
    return;
  }
  moveTo(row, column);
  Cell drawn = cell;
  if (drawn.ch == kWideRightHalf) drawn.ch = U' ';  // a right half without its character
  setLook(lookOf(drawn), isBlank(drawn));
  if (bottomRight && codes_.lastCellScrolls) out_ += codes_.automaticMarginsOff;
  appendCharacter(drawn, cells);
  if (bottomRight && codes_.lastCellScrolls) out_ += codes_.automaticMarginsOn;
  shownAt(row, column) = cell;
  if (wide) shownAt(row, column + 1) = row_[static_cast<std::size_t>(column + 1)];
  bool sure = !wide && drawn.marks[0] == 0 && column + cells < columns_;
  if (sure) {
    ++cursorColumn_;
  } else {
    cursorRow_ = cursorColumn_ = -1;  // a width the terminal may count otherwise, or a pending wrap
  }
}

// The character in the given number of cells, its marks after it, or '?'
// in each cell where the terminal cannot show it so.
void ScreenWriter::appendCharacter(const Cell& cell, int cells) {
  char32_t ch = isUndecodedByte(cell.ch) ? U'\uFFFD' : cell.ch;
  if (!codes_.utf8 && cells == 1) {
    if (const AlternateCharacter* a = alternateCharacter(ch)) {
      char letter = alternateOf_[static_cast<unsigned char>(a->letter)];
      setAlternate(letter != 0);
      out_ += letter != 0 ? letter : a->stand_in;
      return;
    }
  }
  setAlternate(false);
  if (localeWidth(ch) != cells || !appendEncoded(ch)) {
    if (!codes_.utf8 && cells == 1 && ch == U'\u221A') {
      out_ += 'v';  // the check mark without Unicode
      return;
    }
    out_.append(static_cast<std::size_t>(cells), '?');
    return;
  }
  for (char32_t mark : cell.marks) {
    if (mark == 0) break;
    std::size_t before = out_.size();
    if (localeWidth(mark) != 0 || !appendEncoded(mark)) out_.resize(before);
  }
}

// The character in the terminal's encoding; false when it has none.
bool ScreenWriter::appendEncoded(char32_t ch) {
  if (codes_.utf8 || ch < 0x80) {
    appendUtf8(out_, ch);
    return true;
  }
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state);
  if (length == static_cast<std::size_t>(-1)) return false;
  out_.append(bytes, length);
  return true;
}

void ScreenWriter::setAlternate(bool on) {
  if (codes_.utf8 || codes_.alternateCharsetOn.empty()) return;
  Tristate wanted = on ? Tristate::On : Tristate::Off;
  if (alternate_ == wanted) return;
  out_ += on ? codes_.alternateCharsetOn : codes_.alternateCharsetOff;
  alternate_ = wanted;
}

void ScreenWriter::moveTo(int row, int column) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  out_ += moveSequence(row, column);
  cursorRow_ = row;
  cursorColumn_ = column;
}

// The terminal's cursor address, worked out once per cell and size.
const std::string& ScreenWriter::moveSequence(int row, int column) {
  auto index = static_cast<std::size_t>(row * columns_ + column);
  if (moves_.size() != shown_.size()) moves_.assign(shown_.size(), std::string());
  std::string& move = moves_[index];
  if (move.empty()) move = codes_.moveTo(row, column);
  return move;
}

// Sets the terminal's attributes to the look; for a blank, whose foreground
// does not show, only its background is made right.
void ScreenWriter::setLook(const Look& wantedLook, bool blankOnly) {
  Look look = wantedLook;
  if (blankOnly && penKnown_) {
    look.foreground = pen_.foreground;
    look.bold = pen_.bold;
  }
  if (penKnown_ && pen_ == look) return;
  if (!penKnown_ || (pen_.bold && !look.bold) || (pen_.reverse && !look.reverse) ||
      (pen_.underline && !look.underline))
    resetPen();
  if (look.bold && !pen_.bold) out_ += codes_.bold;
  if (look.reverse && !pen_.reverse) out_ += codes_.reverse;
  if (look.underline && !pen_.underline) out_ += codes_.underline;
  std::string_view foreground, background;
  if (look.foreground >= 0 && look.foreground != pen_.foreground) {
    foreground = codes_.foreground[static_cast<std::size_t>(look.foreground)];
  }
  if (look.background >= 0 && look.background != pen_.background) {
    background = codes_.background[static_cast<std::size_t>(look.background)];
  }
  // Both colours in one sequence where both are plain "ESC [ ... m".
  std::string_view foregroundParameters = selectGraphicParameters(foreground);
  std::string_view backgroundParameters = selectGraphicParameters(background);
  if (!foregroundParameters.empty() && !backgroundParameters.empty()) {
    out_ += "\033[";
    out_ += foregroundParameters;
    out_ += ';';
    out_ += backgroundParameters;
    out_ += 'm';
  } else {
    out_ += foreground;
    out_ += background;
  }
  pen_ = look;
}

void ScreenWriter::placeCursor(const CellScreen& screen) {
  const Cursor& cursor = screen.cursor();
  bool visible = cursor.visible && cursor.row >= 0 && cursor.row < std::min(screen.rows(), lines_) &&
                 cursor.column >= 0 && cursor.column < std::min(CellScreen::kColumns, columns_);
  if (visible) {
    moveTo(cursor.row, cursor.column);
    if (cursorShown_ != Tristate::On) out_ += codes_.showCursor;
    cursorShown_ = Tristate::On;
  } else {
    if (cursorShown_ != Tristate::Off) out_ += codes_.hideCursor;
    cursorShown_ = Tristate::Off;
  }
}

}  // namespace kivoran::ui
