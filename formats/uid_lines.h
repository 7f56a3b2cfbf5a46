// SPDX-License-Identifier: MIT
#pragma once
// The UIDs a file of cards names, read line by line, whatever else the file
// is: cut short, holding two cards, broken where a program was rewriting it.
// A sync that cannot read such a file as one card must still know which
// cards it may hold, so that it deletes none of their records. Pure; takes
// any bytes.
#include <string>
#include <string_view>
#include <vector>

namespace kivoran::records {

// The value of every line "UID:...", "UID;params:..." or "group.UID:..." (the
// name in any letter case, the line ending at CR or LF), without the blanks
// around it, in the order met, each once; a line whose value is empty names
// none. Folded lines are not joined: a UID long enough to be folded is
// named by its first line only, which no card of it matches, so such a card
// counts as named by none.
std::vector<std::string> uidLinesOf(std::string_view bytes);

}  // namespace kivoran::records
