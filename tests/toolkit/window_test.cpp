// SPDX-License-Identifier: MIT
// Windows as a user handles them: the frame's buttons with the mouse, dialogs
// placed again when the terminal changes size, the caret kept inside its
// dialog, and the whole program in 24 rows.
#include <gtest/gtest.h>

#include <string>

#include "support/program_harness.h"

namespace kivoran {
namespace {

using testing::ProgramHarness;
using ui::alt;
using ui::Key;
using ui::KeyEvent;

ui::HeadlessTerminal& openPrinterSetup(ui::HeadlessTerminal& t) {
  return t.press(alt('p')).press(Key::Down).press(Key::Down).press(Key::Enter);
}

// The printer setup dialog's frame: rows 4 to 16, columns 15 to 50; its
// buttons ▼ and ▲ stand left of the top right corner.
constexpr int kSetupTop = 4, kMinimizeColumn = 48, kMaximizeColumn = 49;

TEST(FrameButtons, MinimizeMaximizeAndRestoreWithTheMouse) {
  ProgramHarness h;
  auto& t = h.terminal();
  openPrinterSetup(h.passStartScreen(2));
  t.then([&] { EXPECT_EQ(t.screen().at(kSetupTop, kMaximizeColumn).ch, U'▲') << t.dump(); })
      .click(kSetupTop, kMaximizeColumn)
      .then([&] {
        EXPECT_TRUE(t.shows("Printer Setup"));
        EXPECT_EQ(t.screen().at(1, 78).ch, U'↕') << "maximized under the menu bar\n" << t.dump();
      })
      .click(1, 78)
      .then([&] {
        EXPECT_EQ(t.screen().at(kSetupTop, kMaximizeColumn).ch, U'▲') << "restored\n" << t.dump();
      })
      .click(kSetupTop, kMinimizeColumn)
      .then([&] {
        EXPECT_FALSE(t.shows("Printer Port")) << "only the icon shows\n" << t.dump();
        EXPECT_TRUE(t.row(24).find("Printer Setup") != std::string::npos) << t.dump();
      });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST(Resize, AMessageBoxIsCentredAgainInTheRowsThereAre) {
  ProgramHarness h;
  auto& t = h.terminal();
  // The settings notice, while no form is shown: 8 rows, centred in 25.
  auto boxTop = [&] {
    for (int r = 0; r < t.screen().rows(); ++r)
      if (t.row(r).find("No Setup 'KIVORAN.CFG' file found") != std::string::npos) return r - 2;
    return -1;
  };
  t.press(Key::Enter)  // the creation notice
      .then([&] { EXPECT_EQ(boxTop(), (25 - 8) / 2) << t.dump(); })
      .resize(40)
      .then([&] { EXPECT_EQ(boxTop(), (40 - 8) / 2) << t.dump(); })
      .resize(24)
      .then([&] { EXPECT_EQ(boxTop(), (24 - 8) / 2) << t.dump(); });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST(Caret, AFocusedOptionCutOffByItsDialogShowsNoCaretOutsideIt) {
  ProgramHarness h;
  auto& t = h.terminal();
  openPrinterSetup(h.passStartScreen(2));
  // Size the dialog down to 7 rows, so that LPT3's place is outside it.
  t.press(KeyEvent{Key::F8, 0, true});
  for (int i = 0; i < 6; ++i) t.press(Key::Up);
  t.press(Key::Enter).press(Key::Down).press(Key::Down).then([&] {
    EXPECT_TRUE(h.ui().value("Setup", "LPT3choice"));
    EXPECT_TRUE(!t.cursor().visible || t.cursor().row < kSetupTop + 7) << t.cursor().row;
  });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST(SmallScreen, TheProgramWorksIn24Rows) {
  ProgramHarness h(24);
  auto& t = h.terminal();
  t.then([&] { EXPECT_TRUE(t.shows("Creating New Data File")) << t.dump(); })
      .press(Key::Enter)
      .then([&] { EXPECT_TRUE(t.shows("No Setup 'KIVORAN.CFG' file found")) << t.dump(); })
      .press(Key::Enter)
      .then([&] { EXPECT_TRUE(t.shows("Press Enter")) << t.dump(); })
      .press(Key::Enter)
      .then([&] {
        // The record form ends on the last row, its buttons above it.
        EXPECT_TRUE(t.shows("Kivoran v1.3"));
        EXPECT_TRUE(t.row(20).find("Add") != std::string::npos) << t.dump();
        EXPECT_EQ(t.screen().at(23, 5).attr, ui::attribute(ui::kMagenta, ui::kWhite)) << "its frame\n"
                                                                                      << t.dump();
      })
      .press(alt('n'))
      .then([&] {
        // "No more Records", centred in the 23 rows under the menu bar.
        EXPECT_TRUE(t.shows("No more Records")) << t.dump();
      })
      .press(Key::Enter);
  EXPECT_TRUE(h.run().scriptRanOut);
}

}  // namespace
}  // namespace kivoran
