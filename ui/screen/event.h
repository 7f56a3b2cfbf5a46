// SPDX-License-Identifier: MIT
#pragma once
// Input events as the terminal backends deliver them to the toolkit.
#include <cstdint>
#include <string>
#include <variant>

namespace kivoran::ui {

enum class Key : std::uint8_t {
  Char,  // a character: see KeyEvent::ch (also Ctrl+letter and Alt+letter)
  Enter,
  Esc,
  Tab,
  BackTab,
  Backspace,
  Delete,
  Insert,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

struct KeyEvent {
  Key key = Key::Char;
  char32_t ch = 0;  // for Key::Char: the character; a letter in lower case with Ctrl or Alt
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool operator==(const KeyEvent&) const = default;
};

// A press of the left mouse button on a screen cell.
struct MouseEvent {
  int row = 0, column = 0;
  bool operator==(const MouseEvent&) const = default;
};

// The mouse wheel turned over a screen cell, by one notch: -1 up (away from
// the user), +1 down.
struct WheelEvent {
  int row = 0, column = 0;
  int notches = 0;
  bool operator==(const WheelEvent&) const = default;
};

// The terminal changed size; the backend reports the new rows.
struct ResizeEvent {
  int rows = 25;
  bool operator==(const ResizeEvent&) const = default;
};

// SIGTERM or SIGHUP, or Alt+X while the terminal is too small to show the
// screen: end the program as Exit does.
struct TerminateEvent {
  bool operator==(const TerminateEvent&) const = default;
};

// Text the user pasted (the terminal's bracketed paste), each run of line
// breaks between text one space, other control characters left out: text
// only, never keys. A long paste
// comes in parts, one per read; `continued` marks every part after the first.
struct PasteEvent {
  std::u32string text;
  bool continued = false;
  bool operator==(const PasteEvent&) const = default;
};

using Event = std::variant<KeyEvent, MouseEvent, ResizeEvent, TerminateEvent, PasteEvent, WheelEvent>;

// Shorthands for tests and key tables.
constexpr KeyEvent key(Key k) { return KeyEvent{k}; }
constexpr KeyEvent character(char32_t ch) { return KeyEvent{Key::Char, ch}; }
constexpr KeyEvent ctrl(char letter) { return KeyEvent{Key::Char, static_cast<char32_t>(letter), true}; }
constexpr KeyEvent alt(char letter) {
  return KeyEvent{Key::Char, static_cast<char32_t>(letter), false, true};
}

}  // namespace kivoran::ui
