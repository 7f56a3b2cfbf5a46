// SPDX-License-Identifier: MIT
#pragma once
// Text from outside (a UID, a file name, a value) as a line of a report
// shows it: what a terminal would take as a command, or a reader as a line
// break, written out as \xNN (its bytes) or \u{NNNN} (a character), so that
// an escape sequence in a card's UID cannot clear the screen or set the
// title, and a line separator cannot forge a line of the report. Pure.
#include <string>
#include <string_view>

namespace kivoran {

// C0 and C1 controls, DEL and bytes that are not UTF-8 become \xNN; the
// line and paragraph separators and the bidirectional controls \u{NNNN};
// a backslash stays as it is.
std::string visibleText(std::string_view text);

}  // namespace kivoran
