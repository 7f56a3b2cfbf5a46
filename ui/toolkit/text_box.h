// SPDX-License-Identifier: MIT
#pragma once
// A text box: its own handling of a key (caret moves, insertion, deletion
// and scrolling), of a click and of a paste, and its drawing. Characters
// below 32 are never inserted, except CR in a multi-line box. Its behaviour
// is textBoxBehaviour() (control_behaviour.h).
#include <cstddef>

#include "ui/screen/event.h"
#include "ui/toolkit/control.h"

namespace kivoran::ui {

// A box takes typed and pasted characters while it holds fewer than this
// many, as a classic one-line edit control does (the program may set a
// longer text). It bounds what a key or a paste costs in a box, since the
// caret's column is counted from the start of its line.
inline constexpr std::size_t kLongestTypedText = 32767;

// The columns and rows inside the box's border.
Rect textArea(const Control& box);

// `charCode` is the character the key produces after the KeyPress handler
// (0 when it produces none). Returns whether the text changed.
bool editTextBox(Control& box, const KeyEvent& key, char32_t charCode);

// Whether a KeyPress character code goes into the box as text.
bool insertsText(const Control& box, char32_t charCode);
// The character at the caret, the caret after it; false, changing nothing,
// when the box holds kLongestTypedText characters.
bool insertAtCaret(Control& box, char32_t ch);
// Scrolls the box so that the caret shows; after insertAtCaret, once for
// all the characters put in.
void keepCaretVisible(Control& box);

// Caret moved to a column of the visible text (a mouse click).
void placeCaret(Control& box, int row, int column);

// Where the caret is inside textArea(box), as row and column.
std::pair<int, int> caretCell(const Control& box);

}  // namespace kivoran::ui
