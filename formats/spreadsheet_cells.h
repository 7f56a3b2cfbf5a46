// SPDX-License-Identifier: MIT
#pragma once
// CSV cells a spreadsheet will not run. A spreadsheet that opens a CSV file
// takes a cell beginning with =, +, -, @, a tab or a CR for a formula, which
// may fetch or run things; OWASP's advice against such CSV injection is to
// put a ' before the cell, which the spreadsheet takes for "text follows".
// Phone numbers begin with "+", so this is asked for, never the default.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivoran::records {

// Whether a spreadsheet would take the cell for a formula.
bool beginsLikeFormula(std::string_view cell);

// The cells of a row with ' before each that begins like a formula; the
// views stay valid until the next call.
class SpreadsheetSafeRow {
 public:
  std::span<const std::string_view> of(std::span<const std::string_view> cells);

 private:
  std::vector<std::string> guarded_;
  std::vector<std::string_view> cells_;
};

}  // namespace kivoran::records
