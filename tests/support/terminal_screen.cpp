// SPDX-License-Identifier: MIT
#include "support/terminal_screen.h"

#include <algorithm>
#include <cstdlib>

#include "base/control_characters.h"
#include "base/utf8.h"

namespace kivoran::testing {

namespace {

// The line-drawing set as plain characters: corners and crossings as "+",
// lines as "-" and "|"; other letters of the set stand for themselves.
char32_t lineDrawingCharacter(char32_t ch) {
  switch (ch) {
    case U'j':
    case U'k':
    case U'l':
    case U'm':
    case U'n':
    case U't':
    case U'u':
    case U'v':
    case U'w': return U'+';
    case U'q': return U'-';
    case U'x': return U'|';
    default: return ch;
  }
}

// The length that a lead byte announces: 0xC3 gives 2, 0xE2 gives 3. A stray continuation byte
// such as 0x80 gives 1, and takeByte knows it by that, since ASCII bytes never get to its test.
std::size_t utf8LengthOf(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

// All cells start blank and the scroll region covers the whole screen.
TerminalScreen::TerminalScreen(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows), std::u32string(columns, U' ')),
      scrollBottom_(rows - 1) {}

// The parser's state is kept in members, so a character or sequence split between two calls goes
// on where it stopped.
void TerminalScreen::feed(std::string_view bytes) {
  for (const char byte : bytes) takeByte(static_cast<unsigned char>(byte));
}

// Keeps the blanks at the end of the row, unlike text(); r must be a row of the screen.
std::string TerminalScreen::row(int r) const { return toUtf8(cells_[static_cast<std::size_t>(r)]); }

std::string TerminalScreen::text(int r, int c, int width) const {
  std::u32string cells = cells_[static_cast<std::size_t>(r)].substr(static_cast<std::size_t>(c),
                                                                    static_cast<std::size_t>(width));
  // For a cell range of blanks only, find_last_not_of gives npos; adding 1 wraps to 0 and
  // everything is erased.
  cells.erase(cells.find_last_not_of(U' ') + 1);
  return toUtf8(cells);
}

// Looks at one row at a time, so text that wrapped onto the next row is not found.
bool TerminalScreen::shows(std::string_view text) const {
  for (int r = 0; r < rows_; ++r) {
    if (row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string TerminalScreen::dump() const {
  std::string all;
  for (int r = 0; r < rows_; ++r) all += row(r) + "\n";
  return all;
}

// One step of the parser: state_ says what the byte belongs to, and only Ground prints. An
// unfinished character is kept in utf8_ until utf8Length_ bytes are there.
void TerminalScreen::takeByte(unsigned char byte) {
  switch (state_) {
    case State::Ground:
      if (!utf8_.empty()) {
        if ((byte & 0xC0) == 0x80) {
          utf8_ += static_cast<char>(byte);
          if (utf8_.size() == utf8Length_) {
            put(toUtf32(utf8_).front());
            utf8_.clear();
          }
          return;
        }
        put(U'\uFFFD');  // a character cut short
        // There is no return here: the byte that cut the character short is still handled below.
        // 0xE2 followed by "A" gives U+FFFD and then A.
        utf8_.clear();
      }
      if (byte < 0x20 || byte == 0x7F) {
        takeControl(byte);
      } else if (byte < 0x80) {
        put(lineDrawing_ ? lineDrawingCharacter(byte) : byte);
      } else if (utf8LengthOf(byte) == 1) {
        put(U'\uFFFD');
      } else {
        utf8_ = static_cast<char>(byte);
        utf8Length_ = utf8LengthOf(byte);
      }
      return;
    case State::Escape: takeEscape(byte); return;
    case State::CharsetG0:
      // ESC ( 0 switches line drawing on and any other set, such as B, switches it off.
      lineDrawing_ = byte == '0';
      state_ = State::Ground;
      return;
    case State::CharsetOther: state_ = State::Ground; return;
    case State::Csi:
      // A byte from 0x40 to 0x7E ends the sequence; those before it are gathered as its
      // parameters. In ESC [ 5 ; 10 H the H is final and sequence_ is "5;10".
      if (byte >= 0x40 && byte <= 0x7E) {
        takeCsi(byte);
        state_ = State::Ground;
      } else {
        sequence_ += static_cast<char>(byte);
      }
      return;
    case State::Osc:
      // The text of an OSC is dropped. It ends with BEL or with ESC and a backslash; after ESC,
      // another byte leads back into the text.
      if (byte == 0x07) state_ = State::Ground;
      if (byte == kEsc) state_ = State::OscEscape;
      return;
    case State::OscEscape: state_ = byte == '\\' ? State::Ground : State::Osc; return;
  }
}

void TerminalScreen::takeControl(unsigned char byte) {
  switch (byte) {
    case '\r': moveTo(row_, 0); break;
    // A line feed keeps the column; only CR goes back to column 0.
    case '\n':
    case '\v':
    case '\f': lineFeed(); break;
    case '\b': moveTo(row_, column_ - 1); break;
    // Tab stops lie 8 apart: column 3 goes to 8 and column 8 to 16. With 80 columns, column 75
    // would give 80 and is held at 79.
    case '\t': moveTo(row_, std::min((column_ / 8 + 1) * 8, columns_ - 1)); break;
    case kEsc: state_ = State::Escape; break;
    default: break;  // bell, shifts
  }
}

void TerminalScreen::takeEscape(unsigned char byte) {
  // Ground is the default; the cases that open a longer sequence set their own state after it.
  state_ = State::Ground;
  switch (byte) {
    case '[':
      sequence_.clear();
      state_ = State::Csi;
      break;
    case ']': state_ = State::Osc; break;
    case '(': state_ = State::CharsetG0; break;
    case ')':
    case '*':
    case '+': state_ = State::CharsetOther; break;  // curses draws through G0
    case '7':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case '8': moveTo(savedRow_, savedColumn_); break;
    case 'D': lineFeed(); break;
    case 'E':
      moveTo(row_, 0);
      lineFeed();
      break;
    case 'M':
      // Moving up from the top of the scroll region brings in a blank row there and leaves the
      // cursor where it is.
      if (row_ == scrollTop_) {
        scrollDown(scrollTop_, 1);
      } else {
        moveTo(row_ - 1, column_);
      }
      break;
    default: break;  // keypad modes and the like
  }
}

// Finds a parameter by its index from 0: with "5;10", index 1 gives 10, as atoi stops at the next
// semicolon. A missing, empty or zero parameter gives the fallback, so ";7" with index 0 and
// fallback 1 gives 1.
int TerminalScreen::parameter(std::size_t index, int fallback) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = sequence_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  const int value = std::atoi(sequence_.c_str() + start);
  return value > 0 ? value : fallback;
}

void TerminalScreen::takeCsi(unsigned char final) {
  // Private sequences (modes, mouse reporting, key formats) change no cell.
  if (!sequence_.empty() &&
      (sequence_[0] == '?' || sequence_[0] == '>' || sequence_[0] == '<' || sequence_[0] == '='))
    return;
  // The count for most moves and edits; left out, it is 1.
  const int n = parameter(0, 1);
  std::u32string& line = cells_[static_cast<std::size_t>(row_)];
  const auto at = static_cast<std::size_t>(column_);
  switch (final) {
    // Positions are sent from 1 and kept from 0: "5;10" goes to row 4, column 9.
    case 'H':
    case 'f': moveTo(parameter(0, 1) - 1, parameter(1, 1) - 1); break;
    case 'A': moveTo(row_ - n, column_); break;
    case 'B':
    case 'e': moveTo(row_ + n, column_); break;
    case 'C':
    case 'a': moveTo(row_, column_ + n); break;
    case 'D': moveTo(row_, column_ - n); break;
    case 'E': moveTo(row_ + n, 0); break;
    case 'F': moveTo(row_ - n, 0); break;
    case 'G':
    case '`': moveTo(row_, n - 1); break;
    case 'd': moveTo(n - 1, column_); break;
    case 'J': {
      // Read again with fallback 0, because a missing mode means from the cursor to the end,
      // whereas n would be 1. Modes above 1 clear the whole screen; the cursor stays in each case.
      const int mode = parameter(0, 0);
      if (mode == 0) {
        eraseCells(row_, column_, columns_);
        for (int r = row_ + 1; r < rows_; ++r) eraseCells(r, 0, columns_);
      } else if (mode == 1) {
        for (int r = 0; r < row_; ++r) eraseCells(r, 0, columns_);
        eraseCells(row_, 0, column_ + 1);
      } else {
        for (int r = 0; r < rows_; ++r) eraseCells(r, 0, columns_);
      }
      break;
    }
    case 'K': {
      const int mode = parameter(0, 0);
      if (mode == 0) eraseCells(row_, column_, columns_);
      if (mode == 1) eraseCells(row_, 0, column_ + 1);
      if (mode == 2) eraseCells(row_, 0, columns_);
      break;
    }
    case 'X': eraseCells(row_, column_, column_ + n); break;
    case '@':
      // At most the rest of the line is inserted, then resize cuts off what was pushed past the
      // edge. At column 78 of 80, a count of 5 inserts 2 blanks.
      line.insert(at, std::min<std::size_t>(static_cast<std::size_t>(n), line.size() - at), U' ');
      line.resize(static_cast<std::size_t>(columns_));
      break;
    case 'P':
      // The rest of the line moves left and resize fills the right end with blanks.
      line.erase(at, static_cast<std::size_t>(n));
      line.resize(static_cast<std::size_t>(columns_), U' ');
      break;
    case 'L':
      // Inserting and deleting lines moves the rows from the cursor to the bottom of the region,
      // and does nothing when the cursor is outside it.
      if (row_ >= scrollTop_ && row_ <= scrollBottom_) scrollDown(row_, n);
      break;
    case 'M':
      if (row_ >= scrollTop_ && row_ <= scrollBottom_) scrollUp(row_, n);
      break;
    case 'S': scrollUp(scrollTop_, n); break;
    case 'T': scrollDown(scrollTop_, n); break;
    case 'b':
      // lastPrinted_ is the character after line-drawing conversion, so a repeated line stays a
      // line.
      for (int i = 0; i < n; ++i) put(lastPrinted_);
      break;
    case 'r':
      // "5;20" makes rows 4 to 19 the region. The bottom is never above the top, which the row
      // arithmetic in scrollUp and scrollDown relies on.
      scrollTop_ = std::clamp(parameter(0, 1) - 1, 0, rows_ - 1);
      scrollBottom_ = std::clamp(parameter(1, rows_) - 1, scrollTop_, rows_ - 1);
      moveTo(0, 0);
      break;
    default: break;  // colours and attributes, reports, window operations
  }
}

// After the last column the cursor stays there with wrapPending_ set, and only the next character
// moves to a new line. So a character in the bottom right corner does not scroll the screen by
// itself, and a CR after it returns to the same row.
void TerminalScreen::put(char32_t ch) {
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 0;
    lineFeed();
  }
  cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = ch;
  lastPrinted_ = ch;
  if (column_ + 1 < columns_) {
    ++column_;
  } else {
    wrapPending_ = true;
  }
}

void TerminalScreen::lineFeed() {
  wrapPending_ = false;
  // Only the bottom row of the region scrolls. Below the region the cursor just moves down, and on
  // the last row it stays.
  if (row_ == scrollBottom_) {
    scrollUp(scrollTop_, 1);
  } else if (row_ + 1 < rows_) {
    ++row_;
  }
}

// Rows top..scrollBottom_ move up by count; blank rows come in at the bottom.
void TerminalScreen::scrollUp(int top, int count) {
  const auto first = cells_.begin() + top;
  const auto end = cells_.begin() + scrollBottom_ + 1;
  // A count larger than the region clears all of it. With rows 0 to 23 and a count of 1, rotate
  // brings row 0 to the end, where fill blanks it.
  const auto moved = std::min<std::ptrdiff_t>(count, end - first);
  std::rotate(first, first + moved, end);
  std::fill(end - moved, end, std::u32string(static_cast<std::size_t>(columns_), U' '));
}

// Rows top..scrollBottom_ move down by count; blank rows come in at the top.
void TerminalScreen::scrollDown(int top, int count) {
  const auto first = cells_.begin() + top;
  const auto end = cells_.begin() + scrollBottom_ + 1;
  const auto moved = std::min<std::ptrdiff_t>(count, end - first);
  // The bottom rows come round to the top and are blanked there; rows below the region are not
  // touched.
  std::rotate(first, end - moved, end);
  std::fill(first, first + moved, std::u32string(static_cast<std::size_t>(columns_), U' '));
}

// Blanks the columns from up to but not including to. Both are clamped, so a count that reaches
// past the edge is harmless.
void TerminalScreen::eraseCells(int r, int from, int to) {
  std::u32string& line = cells_[static_cast<std::size_t>(r)];
  from = std::clamp(from, 0, columns_);
  to = std::clamp(to, from, columns_);
  std::fill(line.begin() + from, line.begin() + to, U' ');
}

// Each explicit move drops a pending wrap, so the next character lands at the new position. The
// clamp is to the screen and not to the scroll region.
void TerminalScreen::moveTo(int r, int c) {
  wrapPending_ = false;
  row_ = std::clamp(r, 0, rows_ - 1);
  column_ = std::clamp(c, 0, columns_ - 1);
}

}  // namespace kivoran::testing
