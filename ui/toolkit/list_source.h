// SPDX-License-Identifier: MIT
#pragma once
// Where a list control's rows come from: a source of the form module's, so
// that a list over a million records holds none of them and asks only for
// the rows it shows.
#include <cstddef>
#include <string>
#include <string_view>

namespace kivoran::ui {

// The rows a source has. A count that is not exact yet (a filter still
// working through a large table, say) is the rows known so far: the list
// asks again when a move or a scroll meets the last of them.
struct RowCount {
  std::size_t rows = 0;
  bool exact = true;
  bool operator==(const RowCount&) const = default;
};

class ListSource {
 public:
  virtual ~ListSource() = default;

  // Asked when the list is given the source, when the module says the rows
  // changed (Toolkit::refreshList), and while the count is not exact.
  virtual RowCount rowCount() = 0;
  // The text of a row below rowCount().rows, one line; asked when the row
  // comes into view, and again only after a refresh.
  virtual std::string rowText(std::size_t row) = 0;
};

// A text in a column of a row, for sources that lay a row out in columns:
// cut where the next character would not fit the width in screen cells,
// then filled with blanks. A control character shows as a blank; a
// combining mark stays with its letter.
std::string columnText(std::string_view text, int width);

}  // namespace kivoran::ui
