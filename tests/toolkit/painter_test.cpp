// SPDX-License-Identifier: MIT
// What the painter draws: a small form as a plain-text snapshot, and the
// attributes of a few named cells. The checks are steps of the terminal's
// script; each test counts them, so that a script that stops early fails.
#include <gtest/gtest.h>

#include <string>

#include "ui/testing/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace kivoran::ui {
namespace {

const ControlDesign kControls[] = {
    {"Wrapped", ControlKind::Label, 0, 0, 2, 12, 0, "one two three", kLightGrey, kBlack, kAlignCentre},
    {"Right", ControlKind::Label, 2, 0, 1, 12, 1, "Name:", kLightGrey, kBlack, kAlignRight},
    {"Group", ControlKind::Frame, 0, 13, 4, 12, 2, "Pick", kLightGrey, kBlack},
    {"Pick", ControlKind::OptionButton, 0, 0, 1, 10, 3, "&Yes", kLightGrey, kBlack, kSelected, 0, "Group"},
    {"Pick", ControlKind::OptionButton, 1, 0, 1, 10, 4, "&No", kLightGrey, kBlack, 0, 1, "Group"},
    {"Entry", ControlKind::TextBox, 4, 0, 3, 12, 5, "abc", kBlack, kWhite, kBordered},
    {"Ok", ControlKind::CommandButton, 4, 13, 3, 8, 6, "&Ok", kLightGrey, kBlack},
};
const FormDesign kForm{"Form",
                       "Title",
                       0,
                       0,
                       9,
                       27,
                       BorderStyle::Double,
                       WindowState::Normal,
                       kLightGrey,
                       kBlack,
                       kCloseAllowed | kVisibleAtDesign,
                       kControls};

// The form's 27 columns of a screen row.
std::string rowStart(const HeadlessTerminal& t, int row) {
  std::u32string text;
  for (int c = 0; c < 27; ++c) text += t.screen().at(row, c).ch;
  return toUtf8(text);
}

TEST(Painter, DrawsAFormAndItsControls) {
  HeadlessTerminal t;
  Toolkit ui(t);
  ui.declare(kForm);
  int checksRun = 0;
  t.press(Key::Tab).then([&] {
    ++checksRun;
    const char* expected[] = {
        "■═════════ Title ═════════╗", "║  one two    ┌Pick──────┐║", "║   three     │(•) Yes   │║",
        "║       Name: │( ) No    │║", "║             └──────────┘║", "║┌──────────┐ ┌──────┐    ║",
        "║│abc       │ │  Ok  │    ║", "║└──────────┘ └──────┘    ║", "╚═════════════════════════╝",
    };
    for (int r = 0; r < 9; ++r) EXPECT_EQ(rowStart(t, r), expected[r]) << "row " << r << "\n" << t.dump();
    // The active frame is white on the active-frame background (black at first).
    EXPECT_EQ(t.attrAt(0, 1), attribute(kBlack, kWhite));
    // Access characters stand out from their caption.
    EXPECT_NE(t.attrAt(2, 18), t.attrAt(2, 19));
    // The text box has the focus after Tab: the caret at the start of its text.
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_EQ(t.cursor().row, 6);
    EXPECT_EQ(t.cursor().column, 2);
  });
  t.press(Key::Tab).then([&] {
    ++checksRun;
    EXPECT_EQ(rowStart(t, 6), "║│abc       │ ║  Ok  ║    ║") << "the focused button";
  });
  try {
    ui.run("Form");
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(checksRun, 2) << "the form stopped taking keys before the checks\n" << t.dump();
}

TEST(Painter, DesktopFillCharacterAndCapture) {
  HeadlessTerminal t;
  Toolkit ui(t);
  const FormDesign hidden{"Hidden", "",     0, 0, 1, 1, BorderStyle::None, WindowState::Normal,
                          kBlack,   kBlack, 0};
  ui.declare(hidden, {{"", EventKind::Load, [&](EventArgs&) {
                         ui.messageBox("x", MessageBoxStyle::OkOnly);
                         ui.setAppearance(AppearanceSetting::DesktopFillCharacter, 219);
                         ui.messageBox("y", MessageBoxStyle::OkOnly);
                       }}});
  int checksRun = 0;
  t.then([&] {
     ++checksRun;
     EXPECT_EQ(t.screen().at(0, 0).ch, U'░') << "the light shade at first";
   })
      .press(Key::Enter)
      .then([&] {
        ++checksRun;
        EXPECT_EQ(t.screen().at(0, 0).ch, U'█');
      })
      .press(Key::Enter);
  EXPECT_EQ(ui.run("Hidden"), 0) << "no form is visible once the Load ends";
  EXPECT_EQ(checksRun, 2) << "the message boxes did not wait for their keys";
  EXPECT_TRUE(t.scriptDone());
}

}  // namespace
}  // namespace kivoran::ui
