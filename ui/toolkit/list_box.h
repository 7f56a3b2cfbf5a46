// SPDX-License-Identifier: MIT
#pragma once
// A list: one line per row of a source the form module gives it
// (list_source.h), a selected row shown highlighted, and the rows from its
// top row down as far as it is high, inside a border (kBordered) and beside
// a scroll bar (kVScroll), which shows while the rows do not fit (its column
// stays the list's own, blank, when they do). It holds no row of its own: it asks the source
// for the count, and for the text of a row only when the row comes into
// view, so that a list over a million rows costs what its shown rows cost.
//
// Up, Down, PageUp, PageDown, Home and End move the selection and scroll it
// into view; a click selects the row clicked and raises Click with it
// (EventArgs::row); the wheel scrolls three rows a notch, leaving the
// selection. Its KeyDown and KeyPress handlers see every key first, Enter
// (13) among them unless the form has an Enter button. Its behaviour is
// listBoxBehaviour() (control_behaviour.h).
#include <cstddef>
#include <memory>
#include <optional>

#include "ui/toolkit/control.h"
#include "ui/toolkit/list_source.h"

namespace kivoran::ui {

// Rows a notch of the wheel scrolls.
inline constexpr int kWheelRows = 3;

// The rows inside the list's border and left of its scroll bar.
Rect listArea(const Control& list);

// The list shows the rows of `source` (none for nullptr) from the first,
// the first selected.
void setListSource(Control& list, std::shared_ptr<ListSource> source);
// The source's rows changed: their count is asked again, the selection and
// the top row are kept where the rows still reach, and the rows shown are
// read again at the next paint.
void refreshList(Control& list);
// The selected row; nothing while the list has no rows.
std::optional<std::size_t> selectedRow(const Control& list);
// Selects a row below the count (asking the count again first where it is
// not exact) and scrolls it into view; false, changing nothing, for a row
// past the last.
bool selectRow(Control& list, std::size_t row);

}  // namespace kivoran::ui
