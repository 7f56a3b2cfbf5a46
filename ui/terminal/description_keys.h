// SPDX-License-Identifier: MIT
#pragma once
// The key sequences of the terminal description that curses has set up (its
// current screen, keypad on): each sequence with the key of its code, for
// TerminalInput's table.
#include <optional>
#include <vector>

#include "ui/screen/terminal_input.h"

namespace kivoran::ui {

// Every sequence of the description that means one of our keys: those of the
// key codes curses knows, then the modified cursor keys (Ctrl+Up and the
// like), which are extended capabilities (kUP5, kLFT3 ...) without codes of
// their own.
std::vector<KeySequence> descriptionKeySequences();

// The two ways to the first part of that, which must agree: code by code of
// curses' keys (keybound(), which walks all of them for every code and
// count: slow), and by the description's key capabilities, each given the
// code curses bound it to (key_defined(): one short look-up each), which
// answers nothing when a sequence begins another one, whose code
// key_defined() cannot name. The second is taken when it answers.
std::vector<KeySequence> keySequencesByCode();
std::optional<std::vector<KeySequence>> keySequencesByCapability();

}  // namespace kivoran::ui
