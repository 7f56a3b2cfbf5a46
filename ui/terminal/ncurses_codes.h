// SPDX-License-Identifier: MIT
#pragma once
// The control sequences of the terminal that curses has set up, read from
// its terminal description: what the screen writer draws with, what puts
// the terminal back for the shell, and what takes it again after a stop.
#include <array>
#include <string>
#include <string_view>

#include "ui/terminal/screen_writer.h"

namespace kivoran::ui {

// The fixed xterm colour nearest each PC colour, used where the terminal has
// 256 colours: unlike the 16 ANSI slots, no colour theme changes these. The
// PC palette's components are 0x00, 0xAA (170) and 0x55 (85) or 0xFF; the
// xterm cube (index 16 + 36 r + 6 g + b) has the steps 0, 95, 135, 175, 215
// and 255, its grey ramp (index 232 + n) the levels 8 + 10 n up to 238.
//
//   PC colour      RGB       nearest xterm colour     index  off by
//   black          00 00 00  cube 0 0 0   (0 0 0)        16   0
//   blue           00 00 AA  cube 0 0 3   (0 0 175)      19   5 in blue
//   green          00 AA 00  cube 0 3 0                  34   5
//   cyan           00 AA AA  cube 0 3 3                  37   5, 5
//   red            AA 00 00  cube 3 0 0                 124   5
//   magenta        AA 00 AA  cube 3 0 3                 127   5, 5
//   brown          AA 55 00  cube 3 1 0   (175 95 0)    130   5, 10
//   light grey     AA AA AA  grey 168                   248   2 each (cube 175: 5)
//   dark grey      55 55 55  grey 88                    240   3 each (cube 95: 10)
//   light blue     55 55 FF  cube 1 1 5   (95 95 255)    63   10, 10, 0
//   light green    55 FF 55  cube 1 5 1                  83   10, 0, 10
//   light cyan     55 FF FF  cube 1 5 5                  87   10, 0, 0
//   light red      FF 55 55  cube 5 1 1                 203   0, 10, 10
//   light magenta  FF 55 FF  cube 5 1 5                 207   0, 10, 0
//   yellow         FF FF 55  cube 5 5 1                 227   0, 0, 10
//   white          FF FF FF  cube 5 5 5                 231   0 (the ramp ends at 238)
inline constexpr std::array<int, 16> kXtermColourOfPcColour = {16,  19, 34, 37, 124, 127, 130, 248,
                                                               240, 63, 83, 87, 203, 207, 227, 231};

// The ANSI slot of each PC colour, for terminals with 8 or 16 colours: PC 1
// blue is slot 4, PC 6 brown the dark yellow slot 3, and so on.
inline constexpr std::array<int, 16> kAnsiSlotOfPcColour = {0, 4,  2,  6,  1, 5,  3,  7,
                                                            8, 12, 10, 14, 9, 13, 11, 15};

// A capability's text without its padding ("$<5>", "$<2*/>"), which only
// tputs understands.
std::string withoutPadding(std::string_view capability);

// The current terminal's sequences for the screen writer; utf8 when the
// locale's characters are UTF-8. Without colours the screen is drawn as on
// a terminal that has none (ColourMode::Monochrome), whatever this one has.
TerminalCodes terminalCodes(bool utf8, bool colours = true);

// Whether to draw in colour, given the value of NO_COLOR (nullptr where it
// is not set): not where it is set to anything but the empty string, as
// the no-color.org convention asks.
bool coloursWanted(const char* noColor);

// The bytes that undo what the program set up: mouse reports, keypad mode,
// attributes, the hidden cursor and the alternate screen.
std::string restoreBytes();

// The terminal marks pasted text (its bracketed paste mode), so that the key
// decoder takes it as typed characters only; terminals without the mode
// ignore the request.
inline constexpr std::string_view kBracketedPasteOn = "\033[?2004h";
inline constexpr std::string_view kBracketedPasteOff = "\033[?2004l";
// The bytes that set those up again when the program is continued after a
// stop: the alternate screen, keypad mode and mouse reports as curses
// started them.
std::string resumeBytes();

}  // namespace kivoran::ui
