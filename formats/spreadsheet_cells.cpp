// SPDX-License-Identifier: MIT
#include "formats/spreadsheet_cells.h"

namespace kivoran::records {

bool beginsLikeFormula(std::string_view cell) {
  return !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
}

std::span<const std::string_view> SpreadsheetSafeRow::of(std::span<const std::string_view> cells) {
  // Sized before the loop, since cells_ will point into these strings and growing the vector later
  // could move them. Cells left unguarded still view the caller's text, which must outlive the
  // result.
  guarded_.resize(cells.size());
  cells_.assign(cells.begin(), cells.end());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!beginsLikeFormula(cells[i])) continue;
    guarded_[i] = "'" + std::string(cells[i]);
    cells_[i] = guarded_[i];
  }
  return cells_;
}

}  // namespace kivoran::records
