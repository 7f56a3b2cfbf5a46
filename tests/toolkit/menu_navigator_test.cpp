// SPDX-License-Identifier: MIT
// The menu navigator as a table: a row per sequence of keys or clicks, from
// a starting selection, with the outcome of the last one and the selection
// it leaves.
#include "ui/toolkit/menu_navigator.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace kivoran::ui {
namespace {

// File: Open, Zoom (In, Out dimmed), Gone dimmed; Edit: Copy; Quit, a
// command on the bar.
const MenuDesign kMenu[] = {
    {"file", 0, "&File"},
    {"open", 1, "&Open"},
    {"zoom", 1, "&Zoom"},
    {"in", 2, "&In"},
    {"out", 2, "&Out", 0, kMenuDisabled},
    {"gone", 1, "&Gone", 0, kMenuDisabled},
    {"edit", 0, "&Edit"},
    {"copy", 1, "&Copy"},
    {"quit", 0, "&Quit"},
};
// Only the menu matters here: the empty braces are the control list. Building a Form from this
// design gives the tests the menu entries and findMenu's lookup by name.
const FormDesign kOwner{"Owner", "",     0, 0,  25,   80, BorderStyle::None, WindowState::Maximized,
                        kBlue,   kBlack, 0, {}, kMenu};

// Screen places of the menu above: the bar slots File 1-6, Edit 7-12,
// Quit 13-18; File's drop-down in rows 1-5 (Open row 2, Zoom 3, Gone 4),
// columns 0-9; Zoom's submenu beside it from column 10 (In row 3, Out 4).
struct Click {
  int row, column;
};
using Input = std::variant<KeyEvent, Click>;

// The rows fill these fields by position, so reordering them means reordering the table. Entries
// are given by name and turned into indexes by the test, so a row still holds when the menu gains
// an entry elsewhere.
struct NavCase {
  std::string name;
  std::string title;  // where the menu starts
  // With true the first entry of the drop-down starts out selected, which is why a lone Enter in
  // EnterChoosesTheEntry chooses open. With false no entry is selected until an input drops the
  // menu.
  bool dropped;
  std::vector<Input> inputs;
  MenuNavigator::Action action;  // of the last input
  // Compared in each row, so the Stay, Beep and Close rows also require the outcome to carry a
  // negative index.
  std::string chosen;            // for Choose
  std::string entry, subEntry;   // the selection after it ("" for none)
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name instead
// of its bytes.
void PrintTo(const NavCase& c, std::ostream* os) { *os << c.name; }

class MenuNavigation : public ::testing::TestWithParam<NavCase> {};

TEST_P(MenuNavigation, GivesTheOutcomeAndSelection) {
  const NavCase& c = GetParam();
  Form owner(kOwner);
  // An empty name becomes -1, the index that stands for no entry.
  auto index = [&](const std::string& name) { return name.empty() ? -1 : owner.findMenu(name); };
  // The inverse of index: a negative index becomes the empty string, so "no entry" compares equal
  // to the "" in the table.
  auto name = [&](int entry) {
    return entry < 0 ? std::string() : owner.menu[static_cast<std::size_t>(entry)].name;
  };
  // The navigator is handed the menu again on each call below, and the indexes it reports refer to
  // that same list.
  MenuNavigator nav = MenuNavigator::onBar(owner.menu, index(c.title), c.dropped);
  // Declared outside the loop and overwritten by each input, so that the outcome of the last one
  // is what gets checked. A row without inputs would compare this initial value.
  MenuNavigator::Outcome outcome;
  for (const Input& input : c.inputs) {
    // get_if gives null when the variant holds a Click, so the std::get in the other branch cannot
    // throw.
    if (auto* key = std::get_if<KeyEvent>(&input)) {
      outcome = nav.key(owner.menu, *key);
    } else {
      const Click& click = std::get<Click>(input);
      outcome = nav.click(owner.menu, click.row, click.column);
    }
  }
  EXPECT_EQ(outcome.action, c.action);
  EXPECT_EQ(name(outcome.chosen), c.chosen);
  // Choosing or closing does not clear the selection: Alt+Q with open selected reports quit as
  // chosen and still leaves open here.
  EXPECT_EQ(name(nav.entry()), c.entry);
  EXPECT_EQ(name(nav.subEntry()), c.subEntry);
}

using A = MenuNavigator::Action;
const KeyEvent kDown = key(Key::Down), kUp = key(Key::Up), kLeft = key(Key::Left), kRight = key(Key::Right),
               kEnter = key(Key::Enter), kEsc = key(Key::Esc), kF10 = key(Key::F10);

// The arrows stop on dimmed entries too: Up from open wraps to gone, and the beep comes with
// Enter. An access letter for a dimmed entry beeps without moving the selection, while a click on
// one moves it there and beeps. Left from File wraps to Quit, which has no drop-down, so no entry
// is selected. The lambda supplies the test names, which GoogleTest requires to be unique and free
// of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuNavigation,
    ::testing::Values(
        NavCase{"DownDropsTheTitleThenMoves", "file", false, {kDown, kDown}, A::Stay, "", "zoom", ""},
        NavCase{"UpWrapsToTheLastEntry", "file", true, {kUp}, A::Stay, "", "gone", ""},
        NavCase{"EnterOnAClosedTitleDropsIt", "file", false, {kEnter}, A::Stay, "", "open", ""},
        NavCase{"EnterChoosesTheEntry", "file", true, {kEnter}, A::Choose, "open", "open", ""},
        NavCase{"EnterOpensASubmenu", "file", true, {kDown, kEnter}, A::Stay, "", "zoom", "in"},
        NavCase{
            "EnterInTheSubmenuChooses", "file", true, {kDown, kEnter, kEnter}, A::Choose, "in", "zoom", "in"},
        NavCase{"ADimmedSubmenuEntryBeeps",
                "file",
                true,
                {kDown, kRight, kDown, kEnter},
                A::Beep,
                "",
                "zoom",
                "out"},
        NavCase{"ADimmedEntryBeeps", "file", true, {kUp, kEnter}, A::Beep, "", "gone", ""},
        NavCase{"EscClosesTheSubmenuOnly", "file", true, {kDown, kRight, kEsc}, A::Stay, "", "zoom", ""},
        NavCase{"EscOnTheDropDownClosesTheMenu", "file", true, {kEsc}, A::Close, "", "open", ""},
        NavCase{"LeftInTheSubmenuGoesBack", "file", true, {character('z'), kLeft}, A::Stay, "", "zoom", ""},
        NavCase{"RightSwitchesTitles", "file", true, {kRight}, A::Stay, "", "copy", ""},
        NavCase{"RightInTheSubmenuSwitchesTitles",
                "file",
                true,
                {character('z'), kRight},
                A::Stay,
                "",
                "copy",
                ""},
        NavCase{"EnterOnABarCommandChoosesIt", "file", true, {kLeft, kEnter}, A::Choose, "quit", "", ""},
        NavCase{"AnAccessLetterChooses", "file", true, {character('O')}, A::Choose, "open", "open", ""},
        NavCase{"AnAccessLetterOpensASubmenu", "file", true, {character('z')}, A::Stay, "", "zoom", "in"},
        NavCase{"ASubmenuLetterChooses",
                "file",
                true,
                {character('z'), character('i')},
                A::Choose,
                "in",
                "zoom",
                "in"},
        NavCase{"ADimmedEntrysLetterBeeps", "file", true, {character('g')}, A::Beep, "", "open", ""},
        NavCase{"AltWithATitleLetterSwitchesTitles", "file", true, {alt('e')}, A::Stay, "", "copy", ""},
        NavCase{
            "AltWithABarCommandsLetterChoosesIt", "file", true, {alt('q')}, A::Choose, "quit", "open", ""},
        NavCase{"F10ClosesTheMenu", "file", true, {kDown, kF10}, A::Close, "", "zoom", ""},
        NavCase{"AfterF10ATitlesLetterOpensIt", "file", false, {character('e')}, A::Stay, "", "copy", ""},
        NavCase{"AfterF10ABarCommandsLetterChoosesIt",
                "file",
                false,
                {character('q')},
                A::Choose,
                "quit",
                "",
                ""},
        NavCase{"AClickOnATitleDropsIt", "file", false, {Click{0, 8}}, A::Stay, "", "copy", ""},
        NavCase{"AClickOnABarCommandChoosesIt", "file", true, {Click{0, 14}}, A::Choose, "quit", "open", ""},
        NavCase{
            "AClickOnTheBarBesideTheTitlesCloses", "file", true, {Click{0, 40}}, A::Close, "", "open", ""},
        NavCase{"AClickOnAnEntryChoosesIt", "file", true, {Click{2, 3}}, A::Choose, "open", "open", ""},
        NavCase{"AClickOnASubmenuParentOpensIt", "file", true, {Click{3, 3}}, A::Stay, "", "zoom", "in"},
        NavCase{"AClickInTheSubmenuChooses",
                "file",
                true,
                {Click{3, 3}, Click{3, 12}},
                A::Choose,
                "in",
                "zoom",
                "in"},
        NavCase{"AClickOnADimmedEntryBeeps", "file", true, {Click{4, 3}}, A::Beep, "", "gone", ""},
        NavCase{"AClickOnTheDropDownFrameCloses", "file", true, {Click{1, 3}}, A::Close, "", "open", ""},
        NavCase{"AClickElsewhereCloses", "file", true, {Click{20, 40}}, A::Close, "", "open", ""}),
    [](const auto& row) { return row.param.name; });

// Being chosen at once takes both conditions: quit has no drop-down, and the caller asked for it
// dropped. Without the request quit is merely highlighted, and file simply drops its menu.
TEST(MenuNavigator, ABarCommandAskedForDroppedIsChosenAtOnce) {
  Form owner(kOwner);
  EXPECT_TRUE(MenuNavigator::onBar(owner.menu, owner.findMenu("quit"), true).chosenAtOnce());
  EXPECT_FALSE(MenuNavigator::onBar(owner.menu, owner.findMenu("quit"), false).chosenAtOnce());
  EXPECT_FALSE(MenuNavigator::onBar(owner.menu, owner.findMenu("file"), true).chosenAtOnce());
}

// The control menu: entry 1 + c is window command c.
TEST(MenuNavigator, TheControlMenuChoosesOrBeepsOnDimmedCommands) {
  // Indexed by window command, with Restore first and dimmed. Should kControlMenu grow, the
  // entries without an initialiser here would be false and so dimmed.
  bool allowed[std::size(kControlMenu)] = {false, true, true, true, true, true, true};
  const std::vector<MenuItem> items = controlMenuItems(allowed);
  struct Row {
    std::vector<Input> inputs;
    // Compared as a whole, so the rows that give just an action also pin the chosen index to its
    // default.
    MenuNavigator::Outcome outcome;
  };
  // A pop-up starts on its first entry even when that is dimmed, hence the beep on a lone Enter.
  // For clicks, the frame takes row 4 and entry n sits in row 4 + n: row 7 is entry 3, which is
  // Size after Restore and Move.
  const Row rows[] = {
      {{kEnter}, {A::Beep}},                          // Restore is dimmed
      {{kDown, kEnter}, {A::Choose, 1 + kMove}},      // the arrows move
      {{kUp, kEnter}, {A::Choose, 1 + kNextWindow}},  // and wrap
      {{character('c')}, {A::Choose, 1 + kClose}},    // access letters choose
      {{character('r')}, {A::Beep}},                  // or beep when dimmed
      {{kLeft, kRight, kF10}, {A::Stay}},             // a pop-up has no titles
      {{kEsc}, {A::Close}},                           // Esc and Alt+Space close
      {{alt(' ')}, {A::Close}},
      {{Click{7, 12}}, {A::Choose, 1 + kSize}},  // box rows 4..12 from (4, 10)
      {{Click{4, 12}}, {A::Close}},              // its frame
      {{Click{20, 12}}, {A::Close}},             // elsewhere
  };
  for (const Row& row : rows) {
    // A fresh navigator for each row, so that no selection carries over from the row before.
    MenuNavigator nav = MenuNavigator::popUp(items, 4, 10);
    MenuNavigator::Outcome outcome;
    for (const Input& input : row.inputs) {
      if (auto* key = std::get_if<KeyEvent>(&input)) {
        outcome = nav.key(items, *key);
      } else {
        outcome = nav.click(items, std::get<Click>(input).row, std::get<Click>(input).column);
      }
    }
    // The rows have no names, so the message finds the row number from its distance to the start
    // of the array.
    EXPECT_EQ(outcome, row.outcome) << "after " << row.inputs.size() << " inputs, row " << (&row - rows);
  }
}

}  // namespace
}  // namespace kivoran::ui
