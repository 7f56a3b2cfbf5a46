// SPDX-License-Identifier: MIT
#include "ui/terminal/ncurses_keys.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace kivoran::ui {

namespace {

KeyEvent modified(Key k, bool shift, bool alt, bool ctrlHeld) {
  KeyEvent event{k};
  event.shift = shift;
  event.alt = alt;
  event.ctrl = ctrlHeld;
  return event;
}

KeyEvent shifted(Key k) { return modified(k, true, false, false); }

// F1..F12, then the same with Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift: the
// numbering of xterm-like terminal descriptions (Ctrl+F5 is KEY_F(29)).
std::optional<KeyEvent> functionKey(int code) {
  // KEY_F codes are consecutive, so this range is the whole block. A code outside it is no key
  // known here and gives nullopt.
  if (code < KEY_F(1) || code > KEY_F(63)) return std::nullopt;
  int index = code - KEY_F(1);
  // Twelve keys to a group: KEY_F(29) has index 28, so group 2 and remainder 4, which is Ctrl+F5.
  // The last code, KEY_F(63), falls in group 5 as Alt+Shift+F3.
  int group = index / 12;
  // Relies on F1 to F12 standing in order, without gaps, in Key.
  Key k = static_cast<Key>(static_cast<int>(Key::F1) + index % 12);
  return modified(k, group % 2 == 1, group >= 4, group == 2 || group == 3);
}

}  // namespace

std::optional<KeyEvent> keyOfCursesCode(int code) {
  switch (code) {
    case KEY_UP: return key(Key::Up);
    case KEY_DOWN: return key(Key::Down);
    case KEY_LEFT: return key(Key::Left);
    case KEY_RIGHT: return key(Key::Right);
    case KEY_HOME:
    // A1, A3, C1 and C3 are the corners of the numeric keypad, where Home, PageUp, End and
    // PageDown lie.
    case KEY_A1: return key(Key::Home);
    case KEY_END:
    case KEY_C1: return key(Key::End);
    case KEY_PPAGE:
    case KEY_A3: return key(Key::PageUp);
    case KEY_NPAGE:
    case KEY_C3: return key(Key::PageDown);
    case KEY_DC: return key(Key::Delete);
    case KEY_IC: return key(Key::Insert);
    case KEY_BACKSPACE: return key(Key::Backspace);
    case KEY_ENTER: return key(Key::Enter);
    // Shift+Tab is a key of its own, so no shift flag is set.
    case KEY_BTAB: return key(Key::BackTab);
    // Curses names these two for scrolling back and forward; xterm-like descriptions give them the
    // sequences of Shift+Up and Shift+Down.
    case KEY_SR: return shifted(Key::Up);
    case KEY_SF: return shifted(Key::Down);
    case KEY_SLEFT: return shifted(Key::Left);
    case KEY_SRIGHT: return shifted(Key::Right);
    case KEY_SHOME: return shifted(Key::Home);
    case KEY_SEND: return shifted(Key::End);
    case KEY_SPREVIOUS: return shifted(Key::PageUp);
    case KEY_SNEXT: return shifted(Key::PageDown);
    case KEY_SDC: return shifted(Key::Delete);
    case KEY_SIC: return shifted(Key::Insert);
    // Codes that are not keys, such as KEY_MOUSE and KEY_RESIZE, also end here and give nullopt.
    default: return functionKey(code);
  }
}

}  // namespace kivoran::ui
