// SPDX-License-Identifier: MIT
// The column text of a list row, measured in the screen's cells.
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "ui/screen/cell_screen.h"
#include "ui/toolkit/list_source.h"

namespace kivoran::ui {

std::string columnText(std::string_view text, int width) {
  std::string column;
  int cells = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Character c = decodeCharacter(text, pos);
    pos += c.length;
    char32_t ch = c.codePoint;
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) ch = U' ';
    const int w = cellWidth(ch);
    if (cells + w > width) break;
    cells += w;
    appendUtf8(column, ch);
  }
  column.append(static_cast<std::size_t>(width - cells), ' ');
  return column;
}

}  // namespace kivoran::ui
