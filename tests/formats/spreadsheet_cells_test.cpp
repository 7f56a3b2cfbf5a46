// SPDX-License-Identifier: MIT
// The cells a spreadsheet would take for a formula, and the ' that keeps it
// from running them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "formats/spreadsheet_cells.h"

namespace kivoran::records {
namespace {

struct Case {
  std::string_view cell;
  bool formula;
};

// Only the first character decides: "a=b" and " =1" are plain. Tab and carriage return count as
// beginnings of a formula, a line feed does not. A cell that already starts with ' is plain too.
TEST(SpreadsheetCells, TheCharactersThatBeginAFormula) {
  const Case cases[] = {
      {"=1+1", true}, {"+49 30", true}, {"-5", true},   {"@SUM(A1)", true}, {"\tx", true},  {"\rx", true},
      {"", false},    {" =1", false},   {"a=b", false}, {"'=1", false},     {"\nx", false}, {"%1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(beginsLikeFormula(c.cell), c.formula) << '"' << c.cell << '"';
}

TEST(SpreadsheetCells, ARowGetsAQuoteBeforeEachFormulaOnlyAndAgainEachCall) {
  // One object serves both rows, so the second shows that no quote or cell of the first is left
  // over. The quote moves from the outer cells to the middle one.
  SpreadsheetSafeRow safe;
  const std::array<std::string_view, 3> first{"=A1", "plain", "@x"};
  const auto guarded = safe.of(first);
  // The first row is compared before of() is called again, so the test does not rely on it
  // outliving the next call.
  EXPECT_EQ(std::vector<std::string_view>(guarded.begin(), guarded.end()),
            (std::vector<std::string_view>{"'=A1", "plain", "'@x"}));
  const std::array<std::string_view, 3> second{"a", "-1", "b"};
  const auto next = safe.of(second);
  EXPECT_EQ(std::vector<std::string_view>(next.begin(), next.end()),
            (std::vector<std::string_view>{"a", "'-1", "b"}));
}

}  // namespace
}  // namespace kivoran::records
