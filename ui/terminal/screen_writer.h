// SPDX-License-Identifier: MIT
#pragma once
// The bytes that bring a terminal from what it shows to a new cell screen:
// the cells whose look changed, the cursor moves, colour changes and erases
// of blank runs between them, then the cursor's place and visibility, all
// made of the terminal's own control sequences (given as TerminalCodes).
// It writes nothing itself, so that the caller can hand the terminal one
// buffer per screen; it only remembers what the terminal shows.
//
// Characters: a double-width character (the cell after it is
// kWideRightHalf) goes out once and takes both cells, a cell's combining
// marks follow its character, and a character the terminal cannot show in
// the cells it has (a width that disagrees with the locale's, a character
// the locale cannot encode) goes out as '?', two for a wide one, so that the
// row never shifts. After a wide character or marks the next cell is
// addressed anew, in case the terminal counted them differently. Without
// UTF-8, line and block characters use the alternate character set.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/screen/cell_screen.h"

namespace kivoran::ui {

// How a PC attribute becomes the terminal's colours.
enum class ColourMode : std::uint8_t {
  Full,        // 16 distinct foregrounds and backgrounds (256 colours or 16 slots)
  Eight,       // bright foregrounds as their dark twins in bold; bright backgrounds as dark ones
  Monochrome,  // as monochromeLook has it: reverse, bold and underline
};

// A terminal's control sequences, padding removed. Empty strings and
// functions are capabilities the terminal lacks.
struct TerminalCodes {
  std::function<std::string(int row, int column)> moveTo;  // required
  std::function<std::string(int count)> eraseCharacters;   // blanks count cells, cursor stays
  std::string clearScreen;                                 // and cursor home
  std::string eraseToEndOfLine;
  bool backgroundColourErase = false;  // erased cells take the background colour set

  ColourMode colourMode = ColourMode::Monochrome;
  // The sequences that set each PC colour (Full: all 16; Eight: 0-7).
  std::array<std::string, 16> foreground, background;
  std::string resetAttributes, bold, reverse, underline;

  std::string hideCursor, showCursor;

  // Writing the bottom-right cell scrolls the screen, unless automatic
  // margins are switched off around it (if the terminal can).
  bool lastCellScrolls = false;
  std::string automaticMarginsOff, automaticMarginsOn;

  // Characters go out as UTF-8; otherwise in the locale's encoding, line
  // and block characters through the alternate character set.
  bool utf8 = true;
  std::string alternateCharsetOn, alternateCharsetOff;
  std::string alternateCharacters;  // the acsc pairs: VT100 letter, the terminal's byte
};

class ScreenWriter {
 public:
  explicit ScreenWriter(TerminalCodes codes);

  // The bytes that make a terminal of lines x columns show the screen in its
  // top-left corner (the rest blank in the screen's default colours) and
  // the screen's cursor; nothing when it shows that already. The first
  // update, and the first after forget() or a new size, clears the terminal.
  std::string update(const CellScreen& screen, int lines, int columns);

  // The bytes that clear the terminal and show these rows of plain ASCII
  // text from its top-left corner, cut at its width, the cursor hidden.
  // The next update draws everything anew.
  std::string message(const std::vector<std::string>& rows, int lines, int columns);

  // The terminal's screen, attributes and cursor are no longer known (a
  // resize, a stop, other output): the next update clears and redraws.
  void forget();

  // What the terminal is left with by the bytes so far: the sequence that
  // puts attributes and cursor back before the program hands the terminal
  // back (sets the normal attributes and shows the cursor).
  std::string leave();

 private:
  struct Look {
    std::int8_t foreground = -1, background = -1;  // PC colour, -1 the terminal's own
    bool bold = false, reverse = false, underline = false;
    bool operator==(const Look&) const = default;
  };
  // A cell's look by its attribute and role: lookIndex(cell) into looks_.
  static constexpr std::size_t kRoles = 4;
  static std::size_t lookIndex(const Cell& cell) { return cell.attr + 256 * (cell.role % kRoles); }
  const Look& lookOf(const Cell& cell) const { return looks_[lookIndex(cell)]; }
  enum class Tristate : std::int8_t { Unknown = -1, Off = 0, On = 1 };

  Look makeLook(const Cell& cell) const;
  bool sameLook(const Cell& a, const Cell& b) const;
  static bool isBlank(const Cell& cell) { return cell.ch == U' ' && cell.marks[0] == 0; }
  bool canErase(const Look& look) const;

  Cell wanted(const CellScreen& screen, int row, int column) const;
  Cell& shownAt(int row, int column) { return shown_[static_cast<std::size_t>(row * columns_ + column)]; }

  void clearAll(const CellScreen& screen);
  void updateRow(const CellScreen& screen, int row);
  int firstChange(const Cell* source, int sourceColumns, Cell* shownRow);
  void markWideNeighbours(const Cell* shownRow);
  void drawSpan(int row, int from, int to);
  int blankRunLength(int from, int to) const;
  bool eraseRun(int row, int column, int length, int spanEnd);
  void drawCell(int row, int column, bool wide);
  void appendCharacter(const Cell& cell, int cells);
  bool appendEncoded(char32_t ch);
  void setAlternate(bool on);
  void moveTo(int row, int column);
  const std::string& moveSequence(int row, int column);
  void setLook(const Look& look, bool blankOnly);
  void placeCursor(const CellScreen& screen);
  void resetPen();

  TerminalCodes codes_;
  std::array<Look, 256 * kRoles> looks_{};
  std::array<char, 128> alternateOf_{};  // by VT100 letter; 0 where the terminal has none

  // What the terminal shows: lines_ x columns_ cells, valid while known_.
  bool known_ = false;
  int lines_ = 0, columns_ = 0;
  std::vector<Cell> shown_;
  std::vector<std::string> moves_;  // cursor addresses by cell, made on first use
  // The screen's rows as they were when last drawn, byte for byte, and
  // which of them are: a row whose bytes are the same needs no look.
  std::vector<Cell> drawnScreen_;
  std::vector<char> drawnRowValid_;
  // The terminal's state as the bytes so far leave it.
  bool penKnown_ = false;
  Look pen_;
  Tristate alternate_ = Tristate::Unknown;
  int cursorRow_ = -1, cursorColumn_ = -1;  // -1: not known
  Tristate cursorShown_ = Tristate::Unknown;

  // The row being drawn: the cells wanted and which of them must be drawn.
  std::vector<Cell> row_;
  std::vector<char> changed_;
  std::string out_;
};

}  // namespace kivoran::ui
