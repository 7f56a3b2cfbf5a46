// SPDX-License-Identifier: MIT
// The return-address form: On, Quit, Off and Esc with their check marks,
// the envelope it heads, the length limit of its lines, and the menu bar
// while it is active.
#include <gtest/gtest.h>

#include <string>

#include "forms/dspinp.h"
#include "forms/kivmain.h"
#include "support/case_name.h"
#include "support/escaped_bytes.h"
#include "support/printer_ports.h"
#include "support/program_harness.h"

namespace kivoran {
namespace {

using testing::escapedBytes;
using testing::NoPrinterCommands;
using testing::ProgramHarness;
using ui::alt;
using ui::ctrl;
using ui::Key;

// The head of an envelope printed without a return address: no text, but the five line breaks
// stay, so the head keeps its height.
const std::string kFiveEmptyLines = "\r\n\r\n\r\n\r\n\r\n";

// Keys and then() callbacks are queued on the terminal as one script, and h.run() plays them in
// that order. What a key leads to can therefore be checked only inside a callback queued after it,
// or after run() has returned. The helpers below read the program's state at the moment a callback
// calls them.
class ReturnAddress : public ::testing::Test {
 protected:
  // The members are built before this body runs, so h already has the folder that the printer
  // ports are turned into files of; LPT1 can then be read back like any other file.
  ReturnAddress() { testing::printIntoPortFiles(h.state().printer, h.folder().path()); }

  ui::HeadlessTerminal& t() { return h.terminal(); }
  // Options > Return Address > On, and > Off.
  ui::HeadlessTerminal& on() { return t().press(alt('o')).press(Key::Enter).press(Key::Enter); }
  // The same path as on() with one Down more, because Off stands below On in the submenu. Like
  // on(), it queues the keys and returns the terminal, so that a then() can follow.
  ui::HeadlessTerminal& off() {
    return t().press(alt('o')).press(Key::Enter).press(Key::Down).press(Key::Enter);
  }

  // n counts from 1 as the tests speak of the lines, while kLineBox counts from 0: line(5) reads
  // kLineBox[4].
  std::string line(int n) {
    return h.ui().text(Dspinp::kForm, Dspinp::kLineBox[static_cast<std::size_t>(n - 1)]);
  }
  // The check marks of On and Off, e.g. "10" for On checked.
  std::string marks() {
    // On comes first and Off second, so "01" is Off alone and "10" is On alone; "11" or "00" would
    // show the two marks out of step.
    return std::string(h.ui().checked(Kivmain::kForm, Kivmain::kReturnAddressOn) ? "1" : "0") +
           (h.ui().checked(Kivmain::kForm, Kivmain::kReturnAddressOff) ? "1" : "0");
  }
  // The first five lines of the last envelope in LPT1.
  std::string envelopeHead() {
    // The search begins at the start of LPT1, so a test that prints a second envelope has to empty
    // the file before it.
    const std::string bytes = h.folder().read("LPT1");
    std::size_t end = 0;
    // Each round searches from just behind the previous line break: "Kim Example" is 11
    // characters, so its break is found at 11 and the next search starts at 13.
    for (int i = 0; i < 5 && end != std::string::npos; ++i) end = bytes.find("\r\n", end) + 2;
    return bytes.substr(0, end);
  }

  // Declared before h, so it is in place before the program harness is built and is destroyed
  // after it.
  NoPrinterCommands noCommands_;
  ProgramHarness h;
};

// One script takes the form through its whole life: On opens it, Quit sets the mark and leaves it
// loaded, Ctrl+A prints with it, and Off unloads it. A second On then shows that the typed lines
// are gone.
TEST_F(ReturnAddress, TypedLinesHeadTheEnvelopeAfterQuitAndOffDiscardsThem) {
  h.passStartScreen(2).then([&] { EXPECT_EQ(marks(), "01") << "Off is checked at the start"; });
  on().then([&] {
    EXPECT_EQ(h.ui().activeForm(), "Dspinp");
    EXPECT_EQ(h.ui().focusedControl(), "Namebox");
    EXPECT_EQ(t().row(0), "  Quit") << "the form's one entry alone on the menu bar";
    EXPECT_NE(t().row(1).find("Return Address"), std::string::npos) << "directly under the menu bar\n"
                                                                    << t().dump();
    EXPECT_EQ(marks(), "01") << "On alone moves no mark";
  });
  // The callback below reads this array by reference during h.run(), so it has to live until the
  // end of the test.
  const char* typed[] = {"Kim Example", "1 Main Street", "Springfield", "Northshire", "Country"};
  for (const char* text : typed) t().type(text).press(Key::Enter);
  t().then([&] {
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(line(n), typed[n - 1]) << "line " << n;
    EXPECT_EQ(h.ui().focusedControl(), "Ctcbox") << "Enter in line 5 stays there";
  });
  // Ctrl+P and Ctrl+A belong to the main menu, which is not on the bar now.
  t().press(ctrl('p')).press(ctrl('a')).then([&] {
    // Ctrl+A prints an envelope once the main menu is back, as the step after Quit shows; no LPT1
    // here means that the key did not reach that menu.
    EXPECT_FALSE(h.folder().has("LPT1"));
    EXPECT_EQ(line(5), "Country") << "the control codes inserted nothing";
  });
  t().press(alt('q')).then([&] {
    // Quit is what moves the mark from Off to On. It hands the focus back to the record form but
    // leaves this one visible, which is why its lines can still head an envelope.
    EXPECT_EQ(marks(), "10");
    EXPECT_EQ(h.ui().activeForm(), "Names");
    EXPECT_TRUE(h.ui().isVisible(Dspinp::kForm));
    EXPECT_EQ(t().row(0), "  EXit  Print  Help  Options  Configure");
  });
  t().press(ctrl('a')).then([&] {
    // Both sides are escaped, so that a failure prints the line breaks as readable text.
    EXPECT_EQ(escapedBytes(envelopeHead()),
              escapedBytes("Kim Example\r\n1 Main Street\r\nSpringfield\r\nNorthshire\r\nCountry\r\n"));
    // Without this the next envelopeHead() could read this envelope's lines again.
    h.folder().write("LPT1", "");
  });
  off().then([&] {
    EXPECT_EQ(marks(), "01");
    EXPECT_FALSE(h.ui().isLoaded(Dspinp::kForm));
    EXPECT_EQ(h.ui().activeForm(), "Names");
  });
  t().press(ctrl('a')).then([&] { EXPECT_EQ(escapedBytes(envelopeHead()), escapedBytes(kFiveEmptyLines)); });
  // Off unloaded the form, so On loads a new one with empty boxes.
  on().then([&] {
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(line(n), "") << "line " << n;
  });
  // scriptRanOut tells that the program was still running when the script ended, scriptDone that
  // the steps were played to the last. Without these two, callbacks that were not reached would go
  // unnoticed.
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(ReturnAddress, EscInLineOneClosesTheFormAndLosesTheLinesButNotTheMarks) {
  h.passStartScreen(2);
  on().type("Kim").press(alt('q')).then([&] { EXPECT_EQ(marks(), "10"); });
  on().then([&] { EXPECT_EQ(line(1), "Kim") << "On keeps the lines of a loaded form"; });
  t().press(Key::Esc).then([&] {
    EXPECT_FALSE(h.ui().isLoaded(Dspinp::kForm));
    // The mark stays on On though no form is loaded any more, so a mark does not tell whether
    // there are lines to print.
    EXPECT_EQ(marks(), "10") << "Esc moves no mark";
    EXPECT_EQ(h.ui().activeForm(), "Names");
  });
  on().then([&] { EXPECT_EQ(line(1), ""); });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(ReturnAddress, OnWhileShownKeepsTheTextAndPutsTheCaretInLineOne) {
  h.passStartScreen(2);
  on().type("Kim").press(Key::Enter).type("Main").press(alt('q'));
  on().then([&] {
    EXPECT_EQ(h.ui().activeForm(), "Dspinp");
    EXPECT_EQ(h.ui().focusedControl(), "Namebox");
    EXPECT_EQ(line(1), "Kim");
    EXPECT_EQ(line(2), "Main");
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(ReturnAddress, ExitWithTheFormOpenEndsTheProgramWithStatusZero) {
  h.passStartScreen(2);
  on().type("Kim").then([&] { EXPECT_EQ(t().row(0), "  Quit"); });
  // Alt+X is not on the bar while the form is active; after Quit it is.
  t().press(alt('x')).then([&] { EXPECT_TRUE(h.ui().isLoaded(Dspinp::kForm)); });
  t().press(alt('q')).press(alt('x'));
  const auto result = h.run();
  // The program ended by itself, so scriptRanOut is false here, while scriptDone below still holds
  // because Alt+X was the last step.
  EXPECT_FALSE(result.scriptRanOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(ReturnAddress, ATerminateSignalWhileTheFormIsActiveEndsWithStatusZero) {
  h.passStartScreen(2);
  // The signal is a step of the script, so it arrives after Kim is typed, with the form still
  // active.
  on().type("Kim").terminate();
  const auto result = h.run();
  EXPECT_FALSE(result.scriptRanOut);
  EXPECT_EQ(result.status, 0);
}

// --- the length limit ------------------------------------------------------

struct LimitCase {
  const char* what;
  int line;            // 1 to 5
  std::string before;  // typed into the line first
  ui::KeyEvent key;    // then this key
  bool refused;        // the tone, and the line stays as it was
  std::string after;   // the line afterwards, when not refused
};
// GoogleTest finds this by the argument's type and prints the case's description in place of its
// raw bytes.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.what; }

// One short of the limit and exactly at it. They have to stand above kLimitCases, which copies
// them: objects at namespace scope are initialised in the order they are defined.
const std::string k24(24, 'x'), k25(25, 'x');

const LimitCase kLimitCases[] = {
    {"line 1 of 25 refuses a letter", 1, k25, ui::character(U'a'), true, ""},
    {"line 1 of 25 accepts a space", 1, k25, ui::character(U' '), false, k25 + " "},
    {"line 1 of 25 and trailing spaces refuses a letter", 1, k25 + "  ", ui::character(U'a'), true, ""},
    {"line 1 of 25 refuses a vertical bar", 1, k25, ui::character(U'|'), true, ""},
    {"line 1 of 25 accepts a closing brace", 1, k25, ui::character(U'}'), false, k25 + "}"},
    {"line 1 of 25 accepts a tilde", 1, k25, ui::character(U'~'), false, k25 + "~"},
    {"line 1 of 25 accepts a letter above ASCII", 1, k25, ui::character(U'\u00e9'), false, k25 + "\u00e9"},
    {"line 1 of 24 accepts one more", 1, k24, ui::character(U'a'), false, k24 + "a"},
    {"line 1 of 25 takes Backspace", 1, k25, ui::key(Key::Backspace), false, k24},
    {"line 2 of 25 refuses a space", 2, k25, ui::character(U' '), true, ""},
    {"line 2 of 25 refuses Esc", 2, k25, ui::key(Key::Esc), true, ""},
    {"line 2 of 24 takes Esc as a key that inserts nothing", 2, k24, ui::key(Key::Esc), false, k24},
    {"line 2 of 25 takes Backspace", 2, k25, ui::key(Key::Backspace), false, k24},
    {"line 3 of two letters and 30 spaces accepts a letter", 3, "ab" + std::string(30, ' '),
     ui::character(U'c'), false, "ab" + std::string(30, ' ') + "c"},
    {"line 4 of 24 accepts one more", 4, k24, ui::character(U'a'), false, k24 + "a"},
    {"line 5 of 25 refuses a letter", 5, k25, ui::character(U'a'), true, ""},
    {"line 5 takes Enter as a Tab that inserts nothing", 5, "abc", ui::key(Key::Enter), false, "abc"},
    {"line 5 of 25 takes Enter too", 5, k25, ui::key(Key::Enter), false, k25},
};

class ReturnAddressLimit : public ReturnAddress, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ReturnAddressLimit, RefusesWithTheToneOnlyWhatTheLimitNames) {
  const LimitCase& c = GetParam();
  h.passStartScreen(2);
  on();
  for (int n = 1; n < c.line; ++n) t().press(Key::Enter);
  // Checked before the key is pressed, so that a tone counted afterwards belongs to that key
  // alone.
  t().type(c.before).then([&] {
    EXPECT_EQ(line(c.line), c.before);
    EXPECT_TRUE(t().tones().empty()) << "typing up to the limit gives no tone";
  });
  t().press(c.key).then([&] {
    EXPECT_TRUE(h.ui().isVisible(Dspinp::kForm));
    EXPECT_EQ(h.ui().focusedControl(), Dspinp::kLineBox[static_cast<std::size_t>(c.line - 1)]);
    EXPECT_EQ(line(c.line), c.refused ? c.before : c.after);
    if (c.refused) {
      // ASSERT leaves the callback when there is no tone, before tones()[0] is read.
      ASSERT_EQ(t().tones().size(), 1u);
      EXPECT_EQ(t().tones()[0].hertz, 100);
      EXPECT_EQ(t().tones()[0].ticks, 1);
    } else {
      EXPECT_TRUE(t().tones().empty());
    }
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

INSTANTIATE_TEST_SUITE_P(Lines, ReturnAddressLimit, ::testing::ValuesIn(kLimitCases), testing::CaseName());

// A paste goes through the limit as typing does, and stops at the first
// character it refuses: one tone, and no line break moves to line 2.
TEST_F(ReturnAddress, APasteFillsALineToItsLimitWithOneTone) {
  h.passStartScreen(2);
  on();
  // The two escape sequences mark the start and end of a bracketed paste. "ACME Corporation
  // Internat" is 25 characters, so the next i is refused and the rest, with its line break, is
  // dropped.
  t().send("\x1b[200~ACME Corporation International Ltd,\r12 Long Street\x1b[201~").then([&] {
    EXPECT_EQ(line(1), "ACME Corporation Internat");
    EXPECT_EQ(line(2), "");
    EXPECT_EQ(h.ui().focusedControl(), Dspinp::kLineBox[0]);
    EXPECT_EQ(t().tones().size(), 1u);
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(ReturnAddress, EnterInLinesOneToFourMovesDownWithoutAToneEvenWhenTheLineIsFull) {
  h.passStartScreen(2);
  on();
  for (int n = 2; n <= 5; ++n) {
    // n is captured by value because the callback runs in h.run(), after the loop and its n are
    // gone.
    t().type(k25).press(Key::Enter).then([&, n] {
      EXPECT_EQ(h.ui().focusedControl(), Dspinp::kLineBox[static_cast<std::size_t>(n - 1)]);
    });
  }
  t().then([&] {
    EXPECT_TRUE(t().tones().empty());
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(line(n), k25) << "line " << n;
    EXPECT_EQ(line(5), "");
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

}  // namespace
}  // namespace kivoran
