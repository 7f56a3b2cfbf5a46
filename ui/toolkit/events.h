// SPDX-License-Identifier: MIT
#pragma once
// The events the toolkit raises on a form module's handlers, and what a
// handler is given with them.
#include <cstddef>
#include <functional>
#include <string>

namespace kivoran::ui {

// Change: a text box's text was changed by a key or a paste (once for the
// whole paste), after the box took it; never by the program setting Text.
enum class EventKind { Load, Click, KeyDown, KeyPress, Change };

// The key a KeyDown handler sees, by the keyboard's key numbers: a letter is
// its capital's ASCII code, a digit its own (keyCodeOfLetter).
enum class KeyCode : int {
  None = 0,  // a handler that sets it swallows the key
  Backspace = 8,
  Tab = 9,
  Enter = 13,
  Esc = 27,
  Space = 32,
  PageUp = 33,
  PageDown = 34,
  End = 35,
  Home = 36,
  Left = 37,
  Up = 38,
  Right = 39,
  Down = 40,
  Insert = 45,
  Delete = 46,
  F1 = 112,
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
constexpr KeyCode keyCodeOfLetter(char upperOrDigit) { return static_cast<KeyCode>(upperOrDigit); }

// Arguments of a handler, passed by reference: a KeyPress handler may change
// charCode (0 swallows the key), a KeyDown handler keyCode.
struct EventArgs {
  int index = -1;                   // element of a control array
  KeyCode keyCode = KeyCode::None;  // KeyDown
  int shift = 0;                    // KeyDown: 1 Shift, 2 Ctrl, 4 Alt
  // KeyPress: the character the key makes, Enter as kCr, Esc as kEsc,
  // Tab as kTab, Backspace as kBackspace (base/control_characters.h).
  char32_t charCode = 0;
  std::size_t row = 0;  // Click on a list: the row clicked
};

using Handler = std::function<void(EventArgs&)>;

// One handler of a form module: the control (or menu entry) it belongs to,
// empty for the form itself, and the event it answers.
struct Binding {
  std::string control;
  EventKind event;
  Handler handler;
};

}  // namespace kivoran::ui
