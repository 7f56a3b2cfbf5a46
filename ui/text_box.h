#pragma once
// A text box's own handling of a key: caret moves, insertion, deletion and
// scrolling. Characters below 32 are never inserted, except CR in a
// multi-line box.
#include "ui/event.h"
#include "ui/form.h"

namespace kivoran::ui {

// The columns and rows inside the box's border.
Rect textArea(const Control& box);

// `charCode` is the character the key produces after the KeyPress handler
// (0 when it produces none).
void editTextBox(Control& box, const KeyEvent& key, int charCode);

// Caret moved to a column of the visible text (a mouse click).
void placeCaret(Control& box, int row, int column);

// Where the caret is inside textArea(box), as row and column.
std::pair<int, int> caretCell(const Control& box);

}  // namespace kivoran::ui
