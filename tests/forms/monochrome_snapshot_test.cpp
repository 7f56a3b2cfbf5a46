// SPDX-License-Identifier: MIT
// The record form as a terminal without colours shows it (NO_COLOR, a
// vt100): rows of text over their looks, a digit a cell, the sum of 1
// reverse, 2 bold and 4 underline. Every access character is underlined
// (in colour it is red), and the frames of the windows are plain, never
// reverse, so that the grey record form and an open menu stand out from
// the blue main form behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_harness.h"

namespace kivoran {
namespace {

using testing::ProgramHarness;
using ui::alt;

struct ShownRow {
  int row;
  std::string text;   // trailing blanks aside
  std::string looks;  // all 80 cells
};

void expectRows(const ui::HeadlessTerminal& t, const std::vector<ShownRow>& rows) {
  for (const ShownRow& r : rows) {
    EXPECT_EQ(t.row(r.row), r.text) << "row " << r.row;
    EXPECT_EQ(t.monochromeRow(r.row), r.looks) << "row " << r.row << ": " << t.row(r.row);
  }
}

TEST(MonochromeSnapshot, TheRecordFormMarksAccessKeysAndItsFrame) {
  ProgramHarness h;
  h.passStartScreen(2);
  EXPECT_TRUE(h.run().scriptRanOut) << h.terminal().dump();
  expectRows(h.terminal(),
             {
                 {0, "  EXit  Print  Help  Options  Configure",
                  "11151111511111151111151111111151111111111111111111111111111111111111111111111111"},
                 {5, "     ■                            Kivoran v1.3",
                  "11111222222222222222222222222222222222222222222222222222222222222222222222211111"},
                 {8, "        Field #1:                                      │(•) Field #1   │",
                  "11111211111111111122222222222222222222222222222222222211111111111111111111211111"},
                 {17, "         │  │   Save    │         │   Find    │         │ Next   >> │  │",
                  "11111211111111115111111111111111111111511111111111111111115111111111111111211111"},
                 {20, "         │  │    Add    │         │  Delete   │         │ Last   << │  │",
                  "11111211111111111511111111111111111117111111111111111111115111111111111111211111"},
                 {23, "", "11111222222222222222222222222222222222222222222222222222222222222222222222211111"},
             });
}

TEST(MonochromeSnapshot, AnOpenMenuHasAPlainFrameAndItsTitleItsAccessKey) {
  ProgramHarness h;
  h.passStartScreen(2).press(alt('p'));
  EXPECT_TRUE(h.run().scriptRanOut) << h.terminal().dump();
  expectRows(h.terminal(),
             {
                 {0, "  EXit  Print  Help  Options  Configure",
                  "11151112622222151111151111111151111111111111111111111111111111111111111111111111"},
                 {1, "      ┌───────────────────────────┐",
                  "11111100000000000000000000000000000111111111111111111111111111111111111111111111"},
                 {3, "      │ Print Envelope    Ctrl+A  │",
                  "11111101111111111111111111111111110111111111111111111111111111111111111111111111"},
             });
}

}  // namespace
}  // namespace kivoran
