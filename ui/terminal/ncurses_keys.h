// SPDX-License-Identifier: MIT
#pragma once
// The keys of the key codes of a terminal description (the sequences bound to
// them become TerminalInput's table): cursor and editing keys, their shifted
// twins, Shift+Tab, and the function keys with their Shift, Ctrl and Alt
// groups. Pure tables: no terminal is needed, the
// codes are the constants of <curses.h>.
#include <optional>

#include "ui/screen/event.h"

namespace kivoran::ui {

// The key of a curses key code (KEY_UP, KEY_F(29), KEY_SLEFT...), or nothing
// for a code without a key here (KEY_MOUSE, KEY_RESIZE, unknown codes).
std::optional<KeyEvent> keyOfCursesCode(int code);

}  // namespace kivoran::ui
