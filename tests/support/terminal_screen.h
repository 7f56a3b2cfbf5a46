// SPDX-License-Identifier: MIT
#pragma once
// What a terminal shows after a program's output: the characters of each
// cell, from the bytes a program writes to an xterm-like terminal. Enough of
// the control sequences that curses sends (cursor moves, erasing, inserting
// and deleting characters and lines, repeating, the scroll region) to read
// the screen back as text, as a person would; colours, attributes and modes
// are read and ignored. Wide characters take one cell here.
#include <string>
#include <string_view>
#include <vector>

namespace kivoran::testing {

class TerminalScreen {
 public:
  TerminalScreen(int rows, int columns);

  // Takes the next bytes of output; a sequence cut between two calls goes on
  // in the next one.
  void feed(std::string_view bytes);

  // Row r (from 0) as UTF-8, trailing spaces kept.
  std::string row(int r) const;
  // `width` cells of row r from column c, without trailing spaces.
  std::string text(int r, int c, int width) const;
  // Whether the text appears within one row.
  bool shows(std::string_view text) const;
  // Every row, one per line, for a failure message.
  std::string dump() const;

 private:
  enum class State { Ground, Escape, CharsetG0, CharsetOther, Csi, Osc, OscEscape };

  void takeByte(unsigned char byte);
  void takeControl(unsigned char byte);
  void takeEscape(unsigned char byte);
  void takeCsi(unsigned char final);
  void put(char32_t ch);
  void lineFeed();
  void scrollUp(int top, int count);
  void scrollDown(int top, int count);
  void eraseCells(int r, int from, int to);
  void moveTo(int r, int c);
  int parameter(std::size_t index, int fallback) const;

  int rows_, columns_;
  std::vector<std::u32string> cells_;
  int row_ = 0, column_ = 0;
  bool wrapPending_ = false;
  int savedRow_ = 0, savedColumn_ = 0;
  int scrollTop_ = 0, scrollBottom_;  // rows, inclusive
  bool lineDrawing_ = false;          // G0 holds the line-drawing set
  char32_t lastPrinted_ = U' ';

  State state_ = State::Ground;
  std::string sequence_;  // parameters and intermediates of a CSI sequence
  std::string utf8_;      // bytes of a character not yet complete
  std::size_t utf8Length_ = 0;
};

}  // namespace kivoran::testing
