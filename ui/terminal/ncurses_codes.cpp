// SPDX-License-Identifier: MIT
#include "ui/terminal/ncurses_codes.h"

#ifndef NCURSES_WIDECHAR
// Turns the loaded terminal description into byte strings for drawing, for leaving the terminal
// and for taking it back. Capabilities are looked up by name in curses' current terminal, which
// must be set up first. An absent one becomes an empty string, which later steps test to pick a
// substitute or to drop a mode that could not be undone.
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <cstring>

// Last: it names every terminal capability as a macro.
#include <term.h>

namespace kivoran::ui {

namespace {

// A string capability of the terminal, or nullptr when it has none.
const char* capability(const char* name) {
  const char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

std::string text(const char* name) {
  const char* value = capability(name);
  return value != nullptr ? withoutPadding(value) : std::string();
}

// tigetflag() gives 0 for an absent flag and -1 for a name that is no flag; both count as false.
bool flag(const char* name) { return tigetflag(name) > 0; }

// An empty format stays empty, so an absent capability can be passed without a test. tiparm()
// answers in a buffer it uses again, hence the copy into a string. A format with one parameter
// ignores the second.
std::string withParameters(const std::string& format, int first, int second = 0) {
  if (format.empty()) return {};
  const char* expanded = tiparm(format.c_str(), first, second);
  return expanded != nullptr ? withoutPadding(expanded) : std::string();
}

void setColours(TerminalCodes& codes, const std::string& setForeground, const std::string& setBackground,
                const std::array<int, 16>& colourOf) {
  for (std::size_t pc = 0; pc < 16; ++pc) {
    codes.foreground[pc] = withParameters(setForeground, colourOf[pc]);
    codes.background[pc] = withParameters(setBackground, colourOf[pc]);
  }
}

// 256 colours: the fixed xterm colours; 16: the ANSI slots; 8: the dark
// slots; an old terminal with setf/setb numbers its 8 colours as the PC does.
void chooseColours(TerminalCodes& codes) {
  // Negative when the description names no number, which fails every threshold below and ends in
  // Monochrome.
  int colours = tigetnum("colors");
  std::string setForeground = text("setaf"), setBackground = text("setab");
  bool ansi = !setForeground.empty() && !setBackground.empty();
  if (ansi && colours >= 256) {
    codes.colourMode = ColourMode::Full;
    setColours(codes, setForeground, setBackground, kXtermColourOfPcColour);
  } else if (ansi && colours >= 16) {
    codes.colourMode = ColourMode::Full;
    setColours(codes, setForeground, setBackground, kAnsiSlotOfPcColour);
  } else if (ansi && colours >= 8) {
    codes.colourMode = ColourMode::Eight;
    setColours(codes, setForeground, setBackground, kAnsiSlotOfPcColour);
  } else if (std::string setf = text("setf"), setb = text("setb");
             !setf.empty() && !setb.empty() && colours >= 8) {
    codes.colourMode = ColourMode::Eight;
    // Only eight colours exist here, so the bright half repeats the dark one: PC colour 14 is sent
    // as 6.
    setColours(codes, setf, setb, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7});
  } else {
    codes.colourMode = ColourMode::Monochrome;
  }
}

// The mouse-report switch as curses uses it: the terminal's XM, else plain
// button reports.
std::string mouseReports(bool on) {
  // Without a kmous sequence the terminal is taken to have no mouse, and nothing is sent.
  if (capability("kmous") == nullptr) return {};
  const char* xm = capability("XM");
  if (xm != nullptr) return withParameters(xm, on ? 1 : 0);
  return on ? "\033[?1000h" : "\033[?1000l";
}

}  // namespace

std::string withoutPadding(std::string_view capability) {
  std::string result;
  result.reserve(capability.size());
  std::size_t i = 0;
  while (i < capability.size()) {
    // Only a closed mark with a body of digits, dots, stars and slashes is cut: "ab$<5>c" finds
    // the mark at 2 and its end at 5, goes on at 6 and gives "abc". An unclosed "$<" or one like
    // "$<x>" is kept as text, character by character.
    if (capability.compare(i, 2, "$<") == 0) {
      std::size_t end = capability.find('>', i + 2);
      std::string_view inside = capability.substr(i + 2, end == std::string_view::npos ? 0 : end - i - 2);
      if (end != std::string_view::npos && !inside.empty() &&
          inside.find_first_not_of("0123456789.*/") == std::string_view::npos) {
        i = end + 1;
        continue;
      }
    }
    result += capability[i++];
  }
  return result;
}

bool coloursWanted(const char* noColor) { return noColor == nullptr || *noColor == '\0'; }

TerminalCodes terminalCodes(bool utf8, bool colours) {
  TerminalCodes codes;
  std::string cup = text("cup");
  // The lambda holds its own copy of cup, since it is called long after this function has
  // returned.
  codes.moveTo = [cup](int row, int column) { return withParameters(cup, row, column); };
  if (std::string ech = text("ech"); !ech.empty()) {
    codes.eraseCharacters = [ech](int count) { return withParameters(ech, count); };
  }
  codes.clearScreen = text("clear");
  // ed erases from the cursor to the end of the screen, so the cursor must first go to the top
  // left for it to clear everything.
  if (codes.clearScreen.empty() && capability("ed") != nullptr)
    codes.clearScreen = withParameters(cup, 0, 0) + text("ed");
  codes.eraseToEndOfLine = text("el");
  codes.backgroundColourErase = flag("bce");

  codes.resetAttributes = text("sgr0");
  if (!codes.resetAttributes.empty()) {  // without a way back, no bold, reverse or underline
    codes.bold = text("bold");
    codes.reverse = text("rev");
    codes.underline = text("smul");
  }
  if (colours) chooseColours(codes);  // else Monochrome, as a new TerminalCodes has it

  codes.hideCursor = text("civis");
  codes.showCursor = text("cnorm");

  // With am alone, a character in the last cell wraps at once and scrolls the screen; xenl puts
  // the wrap off until the next character.
  codes.lastCellScrolls = flag("am") && !flag("xenl");
  codes.automaticMarginsOff = text("rmam");
  codes.automaticMarginsOn = text("smam");
  // Margins that could not be switched on again are not switched off.
  if (codes.automaticMarginsOn.empty()) codes.automaticMarginsOff.clear();

  codes.utf8 = utf8;
  codes.alternateCharsetOn = text("smacs");
  codes.alternateCharsetOff = text("rmacs");
  codes.alternateCharacters = text("acsc");
  // Likewise, without a way back from the alternate character set, later text would come out as
  // line-drawing characters.
  if (codes.alternateCharsetOff.empty()) codes.alternateCharsetOn.clear();
  return codes;
}

std::string restoreBytes() {
  std::string bytes(kBracketedPasteOff);
  // Both the button reports (1000) and their SGR form (1006) go off, since XM may have switched on
  // either.
  if (capability("kmous") != nullptr) bytes += "\033[?1000l\033[?1006l";
  bytes += text("rmkx");
  bytes += text("sgr0");
  bytes += text("cnorm");
  std::string leaveAlternate = text("rmcup");
  // Left last, after the modes and attributes are reset. Without an alternate screen, the line
  // break gives the shell's prompt a line of its own.
  bytes += leaveAlternate.empty() ? std::string("\r\n") : leaveAlternate;
  return bytes;
}

std::string resumeBytes() {
  return text("smcup") + text("smkx") + mouseReports(true) + std::string(kBracketedPasteOn);
}

}  // namespace kivoran::ui
