// SPDX-License-Identifier: MIT
// Double-width characters take two cells and combining marks none, in text
// boxes (drawing, caret, scrolling) and labels; a wide character never
// splits across an edge. Text is kept as typed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/testing/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace kivoran::ui {
namespace {

// A borderless form at the screen's top-left: its box starts at column 2
// of row 1, ten cells wide; the label is row 3, six cells wide.
const ControlDesign kControls[] = {
    {"Box", ControlKind::TextBox, 1, 2, 1, 10, 0, "", kBlack, kWhite},
    {"Caption", ControlKind::Label, 3, 2, 2, 6, 1, "", kLightGrey, kBlack},
};
const FormDesign kForm{
    "Form",           "",       0, 0, 10, 40, BorderStyle::None, WindowState::Normal, kLightGrey, kBlack,
    kVisibleAtDesign, kControls};

const std::string kJose = "Jose\xCC\x81";  // e and a combining acute accent
const std::string kKanji = "漢字テスト";

struct WideForm {
  HeadlessTerminal t;
  Toolkit ui{t};
  int checks = 0;

  WideForm() { ui.declare(kForm); }
  // Cells of a row as the screen shows them: wide characters once, marks
  // after their letter.
  std::string rowPart(int row, int from, int cells) {
    std::string text;
    for (int c = from; c < from + cells; ++c) {
      const Cell& cell = t.screen().at(row, c);
      if (cell.ch == kWideRightHalf) continue;
      text += toUtf8(cell.ch);
      for (char32_t m : cell.marks)
        if (m) text += toUtf8(m);
    }
    return text;
  }
  void check(std::function<void()> f) {
    t.then([this, f] {
      ++checks;
      f();
    });
  }
  void run() {
    try {
      ui.run("Form");
    } catch (const ScriptExhausted&) {
    }
  }
};

TEST(WideText, AWideCharacterTakesTwoCellsAndTheCaretCountsCells) {
  WideForm r;
  r.ui.setText("Form", "Box", kKanji);
  r.check([&] {
    EXPECT_EQ(r.rowPart(1, 2, 10), kKanji) << r.t.dump();
    EXPECT_EQ(r.t.screen().at(1, 3).ch, kWideRightHalf);
    EXPECT_EQ(r.t.cursor().column, 2);
  });
  r.t.press(Key::Right).press(Key::Right);
  r.check([&] { EXPECT_EQ(r.t.cursor().column, 2 + 4); });
  // Five wide characters fill the ten cells: the caret after them scrolls
  // the box by one cell, which blanks the half of the first one.
  r.t.press(Key::End);
  r.check([&] {
    EXPECT_EQ(r.rowPart(1, 2, 10), " 字テスト ") << r.t.dump();
    EXPECT_EQ(r.t.cursor().column, 2 + 9);
  });
  r.t.type("x");
  r.check([&] { EXPECT_EQ(r.ui.text("Form", "Box"), kKanji + "x"); });
  r.run();
  EXPECT_EQ(r.checks, 4);
}

TEST(WideText, ACombiningMarkSitsOnItsLetterAndMovesWithIt) {
  WideForm r;
  r.t.type(kJose);
  r.check([&] {
    EXPECT_EQ(r.rowPart(1, 2, 5), kJose + " ") << "four cells for five characters";
    EXPECT_EQ(r.t.cursor().column, 2 + 4);
  });
  r.t.press(Key::Left);
  r.check([&] { EXPECT_EQ(r.t.cursor().column, 2 + 3) << "the caret skips the mark with its letter"; });
  r.t.press(Key::End).press(Key::Backspace);
  r.check([&] { EXPECT_EQ(r.ui.text("Form", "Box"), "Jos") << "the letter goes with its mark"; });
  r.run();
  EXPECT_EQ(r.checks, 3);
}

TEST(WideText, AWideCharacterNeverSplitsAtTheRightEdge) {
  WideForm r;
  r.ui.setText("Form", "Box", "abcdefg漢字");
  r.check([&] {
    // Seven cells, the first wide character in cells 8 and 9, the second
    // would need cells 10 and 11: a blank instead of half of it.
    EXPECT_EQ(r.rowPart(1, 2, 10), "abcdefg漢 ");
    EXPECT_EQ(r.t.screen().at(1, 11).ch, U' ');
  });
  r.run();
  EXPECT_EQ(r.checks, 1);
}

TEST(WideText, LabelsWrapByCells) {
  WideForm r;
  r.ui.setCaption("Form", "Caption", kKanji);
  r.check([&] {
    EXPECT_EQ(r.rowPart(3, 2, 6), "漢字テ");
    EXPECT_EQ(r.rowPart(4, 2, 6), "スト  ");
  });
  r.run();
  EXPECT_EQ(r.checks, 1);
}

TEST(WideText, AClickLandsOnTheCharacterDrawnThere) {
  WideForm r;
  r.ui.setText("Form", "Box", kKanji);
  r.t.click(1, 2 + 5);  // the right half of テ, which takes cells 4 and 5
  r.check([&] { EXPECT_EQ(r.t.cursor().column, 2 + 4); });
  r.run();
  EXPECT_EQ(r.checks, 1);
}

}  // namespace
}  // namespace kivoran::ui
