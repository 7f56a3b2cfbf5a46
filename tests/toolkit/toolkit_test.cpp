// SPDX-License-Identifier: MIT
// The forms toolkit's contract, on the headless terminal, with small forms
// of the tests' own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "support/case_name.h"
#include "ui/testing/headless_terminal.h"
#include "ui/toolkit/text_box.h"
#include "ui/toolkit/toolkit.h"

namespace kivoran::ui {
namespace {

// An entry belongs to the nearest one above it with a lower level, so the order of the rows is the
// structure: Open and Zoom under File, In and Out under Zoom. Quit has nothing below it and acts
// as a command on the bar. The tab in Open's caption sets off the shortcut text, and the 'o' after
// it is what makes Ctrl+O work.
const MenuDesign kMainMenu[] = {
    {"filemnu", 0, "&File"}, {"opencmd", 1, "Open\tCtrl+O", 'o'},     {"zoommnu", 1, "&Zoom"},
    {"zoomin", 2, "&In"},    {"zoomout", 2, "&Out", 0, kMenuChecked}, {"quitmnu", 0, "&Quit"},
};
// Borderless and maximized, so its menu bar is row 0 of the screen. It is the form that run()
// starts, and its Load decides what else appears.
const FormDesign kMain{
    "Main", "Main",           0,  0,        25, 80, BorderStyle::None, WindowState::Maximized, kBlue,
    kBlack, kVisibleAtDesign, {}, kMainMenu};

// The three options share one name and are told apart by the index at the end of their rows, 0 to
// 2. Tab goes from Box to the selected option, then to Go and Stop, so the group counts as one
// stop. Go claims Enter and Stop claims Esc wherever the focus is, unless a focused button takes
// Enter itself.
const ControlDesign kPanelControls[] = {
    {"Box", ControlKind::TextBox, 0, 10, 1, 20, 0, "", kBlack, kWhite},
    {"Choice", ControlKind::OptionButton, 2, 1, 1, 10, 1, "&One", kLightGrey, kBlack, kSelected, 0},
    {"Choice", ControlKind::OptionButton, 3, 1, 1, 10, 2, "&Two", kLightGrey, kBlack, 0, 1},
    {"Choice", ControlKind::OptionButton, 4, 1, 1, 10, 3, "T&hree", kLightGrey, kBlack, 0, 2},
    {"Go", ControlKind::CommandButton, 6, 1, 3, 10, 4, "&Go", kLightGrey, kBlack, kEnterButton},
    {"Stop", ControlKind::CommandButton, 6, 14, 3, 10, 5, "&Stop", kLightGrey, kBlack, kEscButton},
    {"Caption", ControlKind::Label, 0, 0, 1, 9, 6, "Label", kLightGrey, kBlack},
};
// Not visible by design, so it appears when Main's Load shows it. The single border makes it fixed
// in size, which dims Size in its control menu, and the close flag keeps Close available there.
const FormDesign kPanel{
    "Panel",       "Panel",       0, 0, 12, 40, BorderStyle::Single, WindowState::Normal, kLightGrey, kBlack,
    kCloseAllowed, kPanelControls};

// No button here claims Enter or Esc, so those keys can reach the box. Plain and Child both use
// this list.
const ControlDesign kPlainControls[] = {
    {"Box", ControlKind::TextBox, 0, 0, 1, 20, 0, "", kBlack, kWhite},
};
const FormDesign kPlain{
    "Plain",       "Plain",       5, 5, 5, 30, BorderStyle::Single, WindowState::Normal, kLightGrey, kBlack,
    kCloseAllowed, kPlainControls};

// A title with no entries below it, so choosing it raises its Click directly.
const MenuDesign kChildMenu[] = {{"childmnu", 0, "&Child"}};
const FormDesign kChild{"Child",
                        "Child",
                        3,
                        3,
                        6,
                        30,
                        BorderStyle::Single,
                        WindowState::Normal,
                        kLightGrey,
                        kBlack,
                        kCloseAllowed,
                        kPlainControls,
                        kChildMenu};

// A program of the tests' own: the main form shows `first` from its Load.
struct Fixture : ::testing::Test {
  // Declared before the toolkit because the toolkit is built on it; members are constructed in
  // this order and destroyed in reverse.
  HeadlessTerminal t;
  Toolkit ui{t};
  // What the handlers made by note recorded, in the order they ran.
  std::vector<std::string> log;

  // The text is captured by value because the handler outlives this call. A control with an index
  // has it appended, so clicking the third option logs "choice2", while Go, which has none, logs
  // "go".
  Handler note(std::string what) {
    return
        [this, what](EventArgs& a) { log.push_back(a.index >= 0 ? what + std::to_string(a.index) : what); };
  }
  // Declares the four forms; call it before run(). An empty `first` leaves Main on its own. The
  // handlers passed for Panel are joined by logging ones for Choice, Go and Stop, so a test
  // normally passes just those for Box.
  void declareAll(std::string first, std::vector<Binding> panelHandlers = {}) {
    ui.declare(kMain, {{"", EventKind::Load,
                        [this, first](EventArgs&) {
                          if (!first.empty()) ui.show(first);
                        }},
                       {"opencmd", EventKind::Click, note("open")},
                       {"zoomout", EventKind::Click, note("zoom out")},
                       {"quitmnu", EventKind::Click, [this](EventArgs&) { ui.endProgram(7); }}});
    panelHandlers.push_back({"Choice", EventKind::Click, note("choice")});
    panelHandlers.push_back({"Go", EventKind::Click, note("go")});
    panelHandlers.push_back({"Stop", EventKind::Click, note("stop")});
    ui.declare(kPanel, std::move(panelHandlers));
    ui.declare(kPlain, {{"", EventKind::Load, note("plain loaded")}});
    ui.declare(kChild, {{"childmnu", EventKind::Click, note("child menu")}});
  }
  // Runs until the script is used up; returns the exit status, or -1.
  int run() {
    // The headless terminal throws once the loop wants a key and the script has none left. Most
    // tests therefore expect -1: the program was still running when its input ended. Other results
    // mean that it ended by itself, such as 7 from Quit, 0 with no form visible or 1 after a
    // failure. The toolkit stays readable after the exception, so tests may check texts and values
    // afterwards.
    try {
      return ui.run("Main");
    } catch (const ScriptExhausted&) {
      return -1;
    }
  }
};

TEST_F(Fixture, OptionValueRaisesClickOnlyWhenTheSelectionChanges) {
  declareAll("Panel");
  // Steps are queued here and carried out later, inside run(), when the loop asks for its next
  // key. Of the three calls just the last changes the selection, from option 0 to option 2, so one
  // Click is logged.
  t.then([&] {
    ui.setValue("Panel", "Choice", true, 0);   // already selected
    ui.setValue("Panel", "Choice", false, 1);  // false does nothing
    ui.setValue("Panel", "Choice", true, 2);
    EXPECT_FALSE(ui.value("Panel", "Choice", 0));
    EXPECT_TRUE(ui.value("Panel", "Choice", 2));
  });
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"choice2"}));
}

TEST_F(Fixture, ArrowKeysOnAnOptionSelectTheNeighbourAndTabStopsFollowTheSelection) {
  // The first Tab reaches option 0. Three Downs select 1, 2 and, wrapping, 0; Up wraps back to 2.
  // Each move raises a Click, which gives the four log entries. The four Tabs that follow visit
  // Go, Stop, Box and again option 2, the one now selected.
  declareAll("Panel");
  t.press(Key::Tab)
      .press(Key::Down)
      .press(Key::Down)
      .press(Key::Down)
      .then([&] { EXPECT_TRUE(ui.value("Panel", "Choice", 0)) << "wraps round the group"; })
      .press(Key::Up)
      .then([&] { EXPECT_EQ(ui.focusedControl(), "Choice"); })
      .press(Key::Tab)
      .press(Key::Tab)
      .press(Key::Tab)
      .press(Key::Tab)
      .then([&] {
        EXPECT_EQ(ui.focusedControl(), "Choice") << "four stops: the box, the selected option, two buttons";
      });
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"choice1", "choice2", "choice0", "choice2"}));
  EXPECT_TRUE(ui.value("Panel", "Choice", 2));
}

TEST_F(Fixture, EnterAndEscButtonsTakeTheirKeysBeforeTheTextBox) {
  int keyDowns = 0;
  declareAll("Panel", {{"Box", EventKind::KeyDown, [&](EventArgs&) { ++keyDowns; }}});
  // The focus stays in Box for all three keys. Enter and Esc click Go and Stop without a KeyDown
  // for the box.
  t.press(Key::Enter).press(Key::Esc).press(KeyEvent{Key::Char, U'a'});
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"go", "stop"}));
  EXPECT_EQ(keyDowns, 1) << "only the letter reached the box";
  EXPECT_EQ(ui.text("Panel", "Box"), "a");
}

TEST_F(Fixture, EnterOnAFocusedButtonClicksThatButton) {
  declareAll("Panel");
  // Three Tabs lead from Box over the options and Go to Stop. Enter then clicks Stop although Go
  // is the form's Enter button, and the space bar clicks it again.
  t.press(Key::Tab).press(Key::Tab).press(Key::Tab).press(Key::Enter).press(character(U' '));
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"stop", "stop"}));
}

TEST_F(Fixture, WithoutAnEnterButtonEnterReachesTheControl) {
  std::vector<std::string> seen;
  // The script may be written before the forms are declared, since nothing reads it until run().
  t.press(Key::Enter);
  ui.declare(kMain, {{"", EventKind::Load, [this](EventArgs&) { ui.show("Plain"); }}});
  ui.declare(kPlain,
             {{"Box", EventKind::KeyDown,
               [&](EventArgs& a) { seen.push_back("down" + std::to_string(static_cast<int>(a.keyCode))); }},
              {"Box", EventKind::KeyPress,
               [&](EventArgs& a) { seen.push_back("press" + std::to_string(a.charCode)); }}});
  EXPECT_EQ(run(), -1);
  // Enter arrives twice: as key code 13 in KeyDown, then as character 13 in KeyPress.
  EXPECT_EQ(seen, (std::vector<std::string>{"down13", "press13"}));
}

TEST_F(Fixture, KeyPressCanSwallowOrChangeACharacter) {
  // The handler changes the event in place: 0 drops the character, another value replaces it.
  // "axc" so becomes "bc".
  declareAll("Panel", {{"Box", EventKind::KeyPress, [](EventArgs& a) {
                          if (a.charCode == 'x') a.charCode = 0;
                          if (a.charCode == 'a') a.charCode = 'b';
                        }}});
  t.type("axc");
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(ui.text("Panel", "Box"), "bc");
}

TEST_F(Fixture, TextBoxEditsAtTheCaretAndIgnoresControlCharacters) {
  declareAll("Panel");
  // Step by step: "helo", then "hello" with the l put in before the o, "ello" after Home and
  // Delete, "Hello", "Hell" after End and Backspace, and "Hello!" at the end. Ctrl+B leaves no
  // trace.
  t.type("helo")
      .press(Key::Left)
      .type("l")
      .press(Key::Home)
      .press(Key::Delete)
      .type("H")
      .press(Key::End)
      .press(Key::Backspace)
      .press(ctrl('b'))
      .type("o!");
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(ui.text("Panel", "Box"), "Hello!");
}

// Wraps the text in the bracketed-paste marks a terminal sends. It goes in through send as raw
// bytes, so the terminal's own decoding is exercised, not just the box.
std::string pasted(std::string_view text) { return "\x1b[200~" + std::string(text) + "\x1b[201~"; }

// Change comes after the box took the edit, once per edit that changed the
// text and once per paste; moves, refused characters and the program's own
// setting of Text raise none.
TEST_F(Fixture, ChangeFollowsEachEditThatChangedTheText) {
  declareAll("Panel", {{"Box", EventKind::KeyPress,
                        [](EventArgs& a) {
                          if (a.charCode == 'x') a.charCode = 0;
                        }},
                       {"Box", EventKind::Change,
                        [&](EventArgs&) { log.push_back("[" + ui.text("Panel", "Box") + "]"); }}});
  // Typing gives [a] and [ab]. Left puts the caret between them, so Backspace leaves [b] and the
  // first Delete []. The second Delete finds nothing, x is refused, and Ctrl+B is no text. The
  // paste adds three characters but raises one Change, with its carriage return turned into a
  // blank.
  t.type("ab")
      .press(Key::Left)
      .press(Key::Backspace)
      .press(Key::Delete)
      .press(Key::Delete)
      .press(Key::Home)
      .type("x")
      .press(ctrl('b'))
      .send(pasted("c\rd"))
      .then([&] { ui.setText("Panel", "Box", "set"); })
      .press(Key::End);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"[a]", "[ab]", "[b]", "[]", "[c d]"}));
}

// A paste is typed into the focused box through its KeyPress, without
// KeyDown; where no box has the focus, or a menu is open, it does nothing.
TEST_F(Fixture, APasteIsTextForTheFocusedBoxAndNeverAKey) {
  int keyDowns = 0;
  // Collects what KeyPress was given, which shows that a paste is cleaned before the handler sees
  // it: in the first one the carriage return arrives as a blank, and the escape and tab do not
  // arrive.
  std::string pressed;
  declareAll("Panel",
             {{"Box", EventKind::KeyDown, [&](EventArgs&) { ++keyDowns; }},
              {"Box", EventKind::KeyPress, [&](EventArgs& a) { pressed += static_cast<char>(a.charCode); }}});
  t.send(pasted("G o\r\x1bs\tx"))
      .then([&] {
        EXPECT_EQ(ui.text("Panel", "Box"), "G o sx");
        EXPECT_EQ(pressed, "G o sx");
        EXPECT_EQ(keyDowns, 0);
        EXPECT_TRUE(log.empty()) << "no Enter clicked Go, no Alt+S clicked Stop";
      })
      .press(Key::Tab)
      .send(pasted(" \r2"))
      .then([&] {
        EXPECT_EQ(ui.focusedControl(), "Choice");
        EXPECT_EQ(t.tones().size(), 1u) << "one beep: nothing took the paste";
      })
      .press(Key::Tab)
      .send(pasted(" \r"))  // on the Go button
      .press(alt('f'))
      .send(pasted("o"))  // in the File menu: not Open
      .press(Key::Esc);
  EXPECT_EQ(run(), -1);
  // The message is evaluated only when the check fails, and then the log has a first entry to
  // show.
  EXPECT_TRUE(log.empty()) << log.front();
  // The blank and the digits pasted on the options must not have moved the selection.
  EXPECT_TRUE(ui.value("Panel", "Choice", 0));
}

// The rest of a paste, in the parts still to come, is dropped after a
// character KeyPress refused and once the box is full, with one beep.
TEST_F(Fixture, APasteStopsAtARefusedCharacterAndAtAFullBox) {
  // The first paste is cut at the x, so "ab" stays and the later reads are dropped with it. The
  // refusal ends with that paste: "fg" is a new one and goes in.
  declareAll("Panel", {{"Box", EventKind::KeyPress, [](EventArgs& a) {
                          if (a.charCode == 'x') a.charCode = 0;
                        }}});
  // More than one read: the part after the first is dropped too.
  t.send(pasted("abxc" + std::string(HeadlessTerminal::kReadBytes, 'c') + "de"))
      .send(pasted("fg"))
      .then([&] { EXPECT_EQ(ui.text("Panel", "Box"), "abfg"); })
      .send(pasted(std::string(kLongestTypedText, 'z')));
  // The last paste is as long as the box's limit, but four characters are there already, so its
  // final four do not fit. One tone is counted over all three pastes.
  EXPECT_EQ(run(), -1);
  const std::string box = ui.text("Panel", "Box");
  EXPECT_EQ(box.size(), kLongestTypedText);
  EXPECT_EQ(box.substr(0, 5), "abfgz");
  EXPECT_EQ(t.tones().size(), 1u);
}

// A handler at work shows how far it got: refresh draws the screen then
// and there, without waiting for the loop.
TEST_F(Fixture, RefreshShowsTheScreenInsideAHandler) {
  std::vector<bool> shown;
  declareAll("Panel", {{"Box", EventKind::KeyPress, [&](EventArgs&) {
                          // Each caption is looked for on the screen while the handler is still
                          // running, so only the refresh can have drawn it.
                          for (const char* step : {"Step 1", "Step 2"}) {
                            ui.setCaption("Panel", "Caption", step);
                            ui.refresh();
                            shown.push_back(t.shows(step));
                          }
                          // Set without a refresh: the loop draws it once the handler has
                          // returned.
                          ui.setCaption("Panel", "Caption", "Done");
                        }}});
  t.type("a");
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(shown, (std::vector<bool>{true, true}));
  EXPECT_TRUE(t.shows("Done"));
}

// Idle work runs a step at a time before the next key is taken, with the
// screen drawn after each step; new work replaces it, and it ends with its
// form.
TEST_F(Fixture, IdleWorkRunsBetweenKeysUntilDoneOrReplacedOrItsFormCloses) {
  std::vector<std::string> steps;
  // Makes a piece of idle work that logs its name and step number. It returns true while steps
  // remain, so a count of 3 gives true, true, false. The name, count and `also` are captured by
  // value because the work runs after the handler that started it has returned; `done` starts at 0
  // for each piece. `also` lets a step act on the toolkit from inside the work.
  auto counting = [&](std::string name, int count, std::function<void(int)> also = {}) {
    return [&steps, this, name, count, also, done = 0]() mutable {
      steps.push_back(name + std::to_string(++done));
      ui.setCaption("Panel", "Caption", name + std::to_string(done));
      if (also) also(done);
      return done < count;
    };
  };
  declareAll("Panel", {{"Box", EventKind::KeyPress, [&](EventArgs& a) {
                          if (a.charCode == 'a') ui.whenIdle("Panel", counting("a", 3));
                          if (a.charCode == 'b')
                            ui.whenIdle("Panel", counting("b", 9, [&](int done) {
                                          // Replaces the work from within its own step: b2 still
                                          // returns true, but b3 never comes and c1 runs next.
                                          if (done == 2) ui.whenIdle("Panel", counting("c", 1));
                                        }));
                          if (a.charCode == 'x') {
                            ui.whenIdle("Panel", counting("x", 9));
                            // Unloaded before the first step could run, so no x appears between
                            // the two marks in the expected list.
                            ui.unload("Panel");
                          }
                          if (a.charCode == 'y') {
                            // Here the first step closes the form it belongs to, so y1 is also the
                            // last.
                            ui.whenIdle("Panel", counting("y", 9, [&](int) { ui.unload("Panel"); }));
                          }
                        }}});
  // A mark is a script step like a key, so where it lands shows which idle steps ran before the
  // next input was taken.
  const auto mark = [&] { steps.push_back("|"); };
  t.type("a")
      .then([&] { EXPECT_TRUE(t.shows("a3")) << "drawn after the last step"; })
      .then(mark)
      .type("b")
      .then(mark)
      .type("x")
      .then(mark)
      .then([&] { ui.show("Panel"); })
      .type("y")
      .then(mark);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(steps, (std::vector<std::string>{"a1", "a2", "a3", "|", "b1", "b2", "c1", "|", "|", "y1", "|"}));
}

TEST_F(Fixture, ShortcutsFireOnlyWhileEntryAndTitleAreVisible) {
  declareAll("");
  // Only the title is hidden, not Open itself, and that is enough to silence the shortcut. Three
  // presses give two clicks.
  t.press(ctrl('o'))
      .then([&] { ui.setVisible("Main", "filemnu", false); })
      .press(ctrl('o'))
      .then([&] { ui.setVisible("Main", "filemnu", true); })
      .press(ctrl('o'));
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"open", "open"}));
}

TEST_F(Fixture, AChildFormWithAMenuTakesOverTheMenuBar) {
  declareAll("Child");
  // Child has a menu of its own, so its bar stands in row 0 and Main's shortcuts are out of reach
  // until it is unloaded. F1 has no handler here and just gives the loop a key to take before the
  // bar is read again. The exit status 7 shows that Alt+Q then reached Main's Quit.
  t.then([&] { EXPECT_EQ(t.row(0), "  Child"); })
      .press(ctrl('o'))  // the main form's shortcut does nothing now
      .press(alt('c'))   // the child's title without drop-down is a command
      .then([&] { ui.unload("Child"); })
      .press(Key::F1)
      .then([&] { EXPECT_EQ(t.row(0), "  File  Quit"); })
      .press(alt('q'));
  EXPECT_EQ(run(), 7);
  EXPECT_EQ(log, (std::vector<std::string>{"child menu"}));
}

TEST_F(Fixture, MenuOpensWithItsAccessKeyAndChoosesAnEntry) {
  declareAll("");
  // Opening File selects its first entry, so Enter alone chooses Open. The tab in the caption is
  // drawn as blanks that push the shortcut aside.
  t.press(alt('f')).then([&] { EXPECT_TRUE(t.shows("Open    Ctrl+O")) << t.dump(); }).press(Key::Enter);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"open"}));
}

TEST_F(Fixture, SubmenuEntriesAreReachedByArrowsAndAccessLetters) {
  declareAll("");
  // Two routes to the same entry. With the submenu open the letter o belongs to it, so it chooses
  // Out and not Open from the drop-down.
  t.press(alt('f'))
      .press(Key::Down)
      .press(Key::Enter)
      .then([&] { EXPECT_TRUE(t.shows("│√Out")) << "the check mark\n"
                                                << t.dump(); })
      .press(Key::Down)
      .press(Key::Enter)
      .press(alt('f'))
      .press(character(U'z'))
      .press(character(U'o'));
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"zoom out", "zoom out"}));
}

TEST_F(Fixture, AChildAtTopZeroSitsDirectlyUnderTheMenuBar) {
  declareAll("Panel");
  // Row 0 of the form is row 1 of the screen. With 12 rows and 40 columns its frame therefore ends
  // in row 12 and column 39.
  t.then([&] {
    EXPECT_EQ(t.screen().at(1, 0).ch, U'■') << "the frame's top-left corner";
    EXPECT_EQ(t.screen().at(1, 39).ch, U'┐');
    EXPECT_EQ(t.screen().at(12, 0).ch, U'└');
  });
  EXPECT_EQ(run(), -1);
}

TEST_F(Fixture, ReadingAPropertyLoadsTheFormHidden) {
  declareAll("");
  // Names are matched without regard to case. Reading the text loads the form and runs its Load,
  // as the log shows, but does not make it visible.
  t.then([&] {
    EXPECT_FALSE(ui.isLoaded("Plain"));
    EXPECT_EQ(ui.text("plain", "BOX"), "");
    EXPECT_TRUE(ui.isLoaded("Plain"));
    EXPECT_FALSE(ui.isVisible("Plain"));
  });
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"plain loaded"}));
}

TEST_F(Fixture, UnloadForgetsChanges) {
  declareAll("Panel");
  // The text is read after the unload, so the form is loaded anew from its design, where Box is
  // empty.
  t.type("abc").then([&] {
    ui.unload("Panel");
    EXPECT_EQ(ui.text("Panel", "Box"), "");
  });
  EXPECT_EQ(run(), -1);
}

TEST_F(Fixture, TheProgramEndsWhenNoFormIsVisible) {
  declareAll("Panel");
  // Hiding Main does not end the loop, because Panel is still visible and takes the first F1.
  // Unloading Panel leaves no visible form, and run() returns 0 with a key unused.
  t.then([&] { ui.hide("Main"); })
      .press(Key::F1)
      .then([&] { ui.unload("Panel"); })
      .press(Key::F1)
      .press(Key::F1);
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(t.scriptDone()) << "the loop ended before the last key";
}

TEST_F(Fixture, AnUncaughtFailureEndsTheProgramWithItsText) {
  // The exception leaves the handler but not run(), which turns it into status 1 and keeps the
  // text for the caller.
  ui.declare(kMain, {{"", EventKind::Load, [](EventArgs&) { throw Failure(error::kDiskFull); }}});
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(ui.failureText(), "Disk full");
}

TEST_F(Fixture, RunningOutOfMemoryEndsTheProgramLikeAFailure) {
  // Thrown by hand, so no memory really runs out. It is not a Failure, yet it must end the program
  // in the same way.
  ui.declare(kMain, {{"", EventKind::Load, [](EventArgs&) { throw std::bad_alloc(); }}});
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(ui.failureText(), "Out of memory");
}

TEST_F(Fixture, ControlMenuCloseUnloadsAndDimmedEntriesBeep) {
  declareAll("Panel");
  // Panel is fixed-size: Size is dimmed.
  t.press(alt(' '))
      .press(character(U's'))
      .then([&] { EXPECT_EQ(t.tones().size(), 1u); })
      .press(Key::Esc)
      .press(alt(' '))
      .press(character(U'c'));
  EXPECT_EQ(run(), -1);
  EXPECT_FALSE(ui.isLoaded("Panel"));
}

// Message box geometry: width and height from the message, title and buttons.
struct BoxCase {
  const char* what;
  std::string message;
  MessageBoxStyle style;
  std::optional<std::string> title;
  // False opens the box from Main's Load, before the form and its bar are on the screen; true
  // opens it from a script step, when they are.
  bool formVisible;
  // Row, column, height and width, in that order.
  Rect expected;  // on the screen
};
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.what; }

class MessageBoxGeometry : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxGeometry, IsSizedAndCentredAsDesigned) {
  const BoxCase& c = GetParam();
  HeadlessTerminal t;
  Toolkit ui(t);
  Rect found;
  ui.declare(kMain, {{"", EventKind::Load, [&](EventArgs&) {
                        if (!c.formVisible) ui.messageBox(c.message, c.style, c.title);
                      }}});
  // A message box waits for keys in a loop of its own, which takes its steps from the same script.
  // When this step opens the box, the next one therefore runs while it is still up. When Load has
  // opened it, this step does nothing.
  t.then([&] {
    if (c.formVisible) {
      ui.messageBox(c.message, c.style, c.title);
    }
  });
  // Find the box's frame: its top-left corner is the control-menu mark.
  t.then([&] {
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col)
        if (t.screen().at(r, col).ch == U'■') {
          // Both counts start beside the corner and stop at the offset of the opposite one, so the
          // size is one more. A corner in column 33 with its partner in column 46 gives w = 13 and
          // a width of 14.
          int w = 1, h = 1;
          while (col + w < 80 && t.screen().at(r, col + w).ch != U'┐') ++w;
          while (r + h < 25 && t.screen().at(r + h, col).ch != U'└') ++h;
          found = {r, col, h + 1, w + 1};
        }
  });
  try {
    // No key answers the box, so the script runs out inside it and the exception ends both the box
    // and the program.
    ui.run("Main");
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(found, c.expected) << "message \"" << c.message << "\" style " << static_cast<int>(c.style)
                               << "\n"
                               << t.dump();
}

// The frame and margins add 4 to the inner width, and the height is the number of lines plus 7.
// The box is centred with the odd row or column dropped: 14 wide gives (80 - 14) / 2 = 33, 8 high
// gives (25 - 8) / 2 = 8. Under the menu bar 24 rows remain, so (24 - 8) / 2 = 8 is counted from
// row 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxGeometry,
    ::testing::Values(
        // One short line, OK alone: inner width 10 (the button row), 14 wide, 8 high.
        BoxCase{"one line, OK alone", "Hi", MessageBoxStyle::OkOnly, std::nullopt, false, {8, 33, 8, 14}},
        // Under the menu bar when a form is visible: rows count from row 1.
        BoxCase{"under the menu bar", "Hi", MessageBoxStyle::OkOnly, std::nullopt, true, {1 + 8, 33, 8, 14}},
        // Two buttons: inner width 22.
        BoxCase{"two buttons", "Hi", MessageBoxStyle::OkCancel, std::string("T"), false, {8, 27, 8, 26}},
        // The title widens the box: 20 + 2.
        BoxCase{"long title",
                "Hi",
                MessageBoxStyle::OkOnly,
                std::string("12345678901234567890"),
                false,
                {8, 27, 8, 26}},
        // CR separated lines: three lines, 10 high.
        BoxCase{
            "three lines", "one\rtwo\rthree", MessageBoxStyle::OkOnly, std::nullopt, false, {7, 33, 10, 14}},
        // An 80-character line continues on the next: two lines, 76 wide inside.
        BoxCase{"eighty characters wrap",
                std::string(40, 'a') + " " + std::string(39, 'b'),
                MessageBoxStyle::OkOnly,
                std::nullopt,
                false,
                {8, 0, 9, 80}}),
    testing::CaseName());

TEST_F(Fixture, MessageBoxReturnsTheButtonChosen) {
  declareAll("");
  std::vector<MessageBoxAnswer> results;
  // The call blocks inside its step, and the presses queued after it are what answer the box. Esc
  // on a box with OK alone still counts as Ok. With two buttons, Enter takes OK, Tab moves on to
  // Cancel, and both Esc and Close in the control menu give Cancel.
  t.then([&] { results.push_back(ui.messageBox("a", MessageBoxStyle::OkOnly)); });
  t.press(Key::Esc);
  t.then([&] { results.push_back(ui.messageBox("b", MessageBoxStyle::OkCancel)); });
  t.press(Key::Esc);
  t.then([&] { results.push_back(ui.messageBox("c", MessageBoxStyle::OkCancel)); });
  t.press(Key::Enter);
  t.then([&] { results.push_back(ui.messageBox("d", MessageBoxStyle::OkCancel)); });
  t.press(Key::Tab).press(Key::Enter);
  t.then([&] { results.push_back(ui.messageBox("e", MessageBoxStyle::OkCancel)); });
  t.press(alt(' ')).press(character(U'c'));
  t.then([] {});
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(results, (std::vector<MessageBoxAnswer>{MessageBoxAnswer::Ok, MessageBoxAnswer::Cancel,
                                                    MessageBoxAnswer::Ok, MessageBoxAnswer::Cancel,
                                                    MessageBoxAnswer::Cancel}));
}

TEST_F(Fixture, InputDialogReturnsTheAnswerOrNothingOnCancel) {
  declareAll("");
  std::vector<std::string> answers;
  // Cancelling returns an empty string even after "Jones" was typed, so a caller cannot tell it
  // from an empty answer. In the third dialog the caret starts behind the preset text, so x makes
  // "prex".
  t.then([&] { answers.push_back(ui.inputDialog("Name?", "Ask")); });
  t.type("Smith").press(Key::Enter);
  t.then([&] { answers.push_back(ui.inputDialog("Name?", "Ask")); });
  t.type("Jones").press(Key::Esc);
  t.then([&] { answers.push_back(ui.inputDialog("Name?", "Ask", "pre")); });
  t.type("x").then([&] { EXPECT_TRUE(t.shows("prex")); }).press(Key::Enter);
  t.then([] {});
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(answers, (std::vector<std::string>{"Smith", "", "prex"}));
}

TEST_F(Fixture, WhileAModalDialogIsUpTheMenuBarTakesNoKeys) {
  declareAll("");
  t.then([&] { ui.messageBox("modal", MessageBoxStyle::OkOnly); });
  // Had Alt+Q reached the bar, run() would have returned 7, and Ctrl+O would have logged "open".
  // Enter closes the box.
  t.press(ctrl('o')).press(alt('q')).press(Key::Enter).then([] {});
  EXPECT_EQ(run(), -1);
  EXPECT_TRUE(log.empty());
}

TEST_F(Fixture, AccessKeysOfControlsActWhenNoTitleTakesTheLetter) {
  declareAll("Panel");
  // Alt+G clicks Go and Alt+H selects the option "Three", whose marked letter is its h. Esc closes
  // the File menu that Alt+F opened.
  t.press(alt('g')).press(alt('h')).press(alt('f')).press(Key::Esc);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"go", "choice2"})) << "Alt+F opens the File menu instead";
}

TEST_F(Fixture, MouseClicksDoWhatTheKeyboardWould) {
  // The frame of Panel takes screen row 1, below the menu bar, and column 0. The option "Two" in
  // row 3, column 1 of the form is thus at (5, 2). Go is three rows high from row 6, so the click
  // at (9, 4) hits its middle row.
  declareAll("Panel");
  // Panel's client area starts at screen row 2, column 1.
  t.click(2 + 3, 1 + 1)     // the option "Two"
      .click(2 + 7, 1 + 3)  // the Go button
      .click(0, 2)          // the File title
      .press(Key::Enter);   // its Open entry
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"choice1", "go", "open"}));
}

}  // namespace
}  // namespace kivoran::ui
