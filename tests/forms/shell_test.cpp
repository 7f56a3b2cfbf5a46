// SPDX-License-Identifier: MIT
// Start-up, the start screen, the help entries and Exit.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/program_harness.h"

namespace kivoran {
namespace {

using testing::ProgramHarness;
using testing::RunResult;
using ui::alt;
using ui::ctrl;
using ui::Key;

// The two boxes are captured while the script runs and searched after run(), when both texts are
// complete.
TEST(Startup, FirstStartShowsNoticesThenStartScreenWithExitAlone) {
  ProgramHarness h;
  auto& t = h.terminal();
  std::string firstBox, secondBox;
  t.then([&] { firstBox = t.dump(); })
      .press(Key::Enter)
      .then([&] { secondBox = t.dump(); })
      .press(Key::Enter)
      .then([&] {
        // Column 2 holds the E and column 3 the X, so differing attributes there show the
        // highlighted letter.
        EXPECT_EQ(t.row(0), "  EXit");
        EXPECT_NE(t.attrAt(0, 3), t.attrAt(0, 2)) << "the X of EXit is highlighted";
        EXPECT_TRUE(t.shows("Kivoran v1.3"));
        EXPECT_TRUE(t.shows("Press Enter"));
        EXPECT_FALSE(h.ui().isVisible("Names"));
        EXPECT_TRUE(h.ui().isLoaded("Names")) << "the settings load loads the record form";
      });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_NE(firstBox.find("Creating New Data File"), std::string::npos) << firstBox;
  EXPECT_NE(secondBox.find("No Setup 'KIVORAN.CFG' file found"), std::string::npos) << secondBox;
}

TEST(Startup, MenuKeysDoNothingBeforeTheStartScreenButton) {
  ProgramHarness h;
  auto& t = h.terminal();
  std::string before;
  // Two Enters close the two notices of a first start and leave the start screen up, its button
  // not yet pressed.
  t.press(Key::Enter).press(Key::Enter).then([&] { before = t.dump(); });
  for (auto k : {alt('p'), alt('h'), alt('o'), alt('c'), ctrl('p'), ctrl('a')}) t.press(k);
  t.then([&] {
    EXPECT_EQ(t.dump(), before);
    EXPECT_EQ(h.ui().activeForm(), "About");
    // The keys are ignored silently: no tone sounds either.
    EXPECT_TRUE(t.tones().empty());
  });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST(Startup, StartScreenButtonBringsBackTheMenuAndShowsTheRecordForm) {
  ProgramHarness h;
  h.passStartScreen(2).then([&] {
    EXPECT_EQ(h.terminal().row(0), "  EXit  Print  Help  Options  Configure");
    EXPECT_FALSE(h.ui().isLoaded("About"));
    EXPECT_TRUE(h.ui().isVisible("Names"));
    EXPECT_EQ(h.ui().activeForm(), "Names");
  });
  EXPECT_TRUE(h.run().scriptRanOut);
}

// The keys are pressed one by one because passStartScreen() would also press the start screen's
// button.
TEST(Exit, WhileTheStartScreenIsUpEndsAtOnceWithStatusZero) {
  ProgramHarness h;
  h.terminal().press(Key::Enter).press(Key::Enter).press(alt('x'));
  RunResult r = h.run();
  // False means the program ended by itself, not because the script had no more steps.
  EXPECT_FALSE(r.scriptRanOut);
  EXPECT_EQ(r.status, 0);
  for (auto form : {"About", "Names", "Kivmain"}) EXPECT_FALSE(h.ui().isLoaded(form)) << form;
  // The screen is left cleared in light grey on black.
  EXPECT_EQ(h.terminal().row(12), "");
  EXPECT_EQ(h.terminal().attrAt(12, 40), ui::attribute(ui::kBlack, ui::kLightGrey));
}

TEST(Exit, FromTheMenuAfterStartEndsWithStatusZero) {
  ProgramHarness h;
  h.passStartScreen(2).press(alt('x'));
  RunResult r = h.run();
  EXPECT_FALSE(r.scriptRanOut);
  EXPECT_EQ(r.status, 0);
}

// The signal is queued after the start screen, so it arrives where the previous test presses
// Alt+X, and the same result is expected.
TEST(Exit, TerminateSignalEndsAsExitDoes) {
  ProgramHarness h;
  h.passStartScreen(2).terminate();
  RunResult r = h.run();
  EXPECT_FALSE(r.scriptRanOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(h.ui().isLoaded("Names"));
}

// No help file is written to the folder, so each of the five entries ends in the message box.
TEST(Help, EveryEntryReportsAMissingHelpFileAndKeepsTheTopic) {
  ProgramHarness h;
  auto& t = h.terminal();
  h.passStartScreen(2);
  // Help is the third title; its entries in menu order.
  for (int entry = 0; entry < 5; ++entry) {
    t.press(alt('h'));
    for (int i = 0; i < entry; ++i) t.press(Key::Down);
    // The entry number is captured by value: the step runs inside run(), after the loop and its
    // variable are gone.
    t.press(Key::Enter).then([&, entry] {
      EXPECT_TRUE(t.shows("KIVORAN.HLP not found")) << "entry " << entry << "\n" << t.dump();
      EXPECT_TRUE(t.shows("Error!"));
      EXPECT_TRUE(t.shows("Looked in:")) << t.dump();
      EXPECT_TRUE(t.shows(std::filesystem::current_path().string())) << "the current folder\n" << t.dump();
    });
    // Closes the message, so that the next round's Alt+H reaches the menu again.
    t.press(Key::Enter);
  }
  t.then([&] {
    // The topic is still 0 after five failed attempts, so a failed lookup leaves no trace in the
    // state.
    EXPECT_EQ(h.state().helpTopic, 0);
    EXPECT_FALSE(h.ui().isLoaded("Docs"));
  });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST(Help, AnExistingHelpFileShowsTheViewerWithTheTopic) {
  ProgramHarness h;
  // The name is written in lower case although the message for a missing file gives it in
  // capitals; the viewer opens all the same.
  h.folder().write("kivoran.hlp", "<1\r\nline\r\n>\r\n");
  auto& t = h.terminal();
  h.passStartScreen(2).press(alt('h')).press(Key::Down).press(Key::Enter).then([&] {
    // One Down picks the second entry, yet the topic is 4: topic numbers don't follow menu
    // positions.
    EXPECT_EQ(h.state().helpTopic, 4) << "Print Help is topic 4";
    EXPECT_TRUE(h.ui().isVisible("Docs"));
    EXPECT_EQ(t.row(0), "  Help Options") << "the viewer's menu replaces the main menu";
  });
  EXPECT_TRUE(h.run().scriptRanOut);
}

}  // namespace
}  // namespace kivoran
