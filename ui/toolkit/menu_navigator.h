// SPDX-License-Identifier: MIT
#pragma once
// Where menus are drawn, and the navigator that turns one key or click in an
// open menu into one outcome. Both are pure: they read a menu's entries and
// change nothing but the navigator's own selection, so the menu loops, the
// painter and the tests share one rule.
#include <span>
#include <vector>

#include "ui/screen/cell_screen.h"
#include "ui/screen/event.h"
#include "ui/toolkit/form.h"

namespace kivoran::ui {

// --- layout -----------------------------------------------------------------

// A title's place on the menu bar (row 0).
struct BarSlot {
  int entry;          // position in the menu
  int column, width;  // on row 0
};
std::vector<BarSlot> barLayout(std::span<const MenuItem> menu);
// The bar title drawn at this column of row 0, or -1.
int barTitleAt(std::span<const MenuItem> menu, int column);
// The visible entries directly below `parent` (-1: the bar titles).
std::vector<int> visibleChildren(std::span<const MenuItem> menu, int parent);
// The box of a drop-down (or submenu) listing `entries`, its top-left at row, column.
Rect dropDownBox(std::span<const MenuItem> menu, const std::vector<int>& entries, int row, int column);
// The box of the drop-down of bar title `title`, under its slot on the bar.
Rect titleDropDownBox(std::span<const MenuItem> menu, int title);
// The box of the submenu of `parent`, an entry of the drop-down in `box`.
Rect subMenuBox(std::span<const MenuItem> menu, Rect box, int parent);

// The control menu of a framed form: its entries, their shortcut texts and
// the window command each stands for, in this order.
struct ControlMenuEntry {
  const char* caption;
  const char* shortcut;
};
inline constexpr ControlMenuEntry kControlMenu[] = {
    {"&Restore", "Ctrl+F5"},   {"&Move", "Ctrl+F7"},  {"&Size", "Ctrl+F8"},        {"Mi&nimize", "Ctrl+F9"},
    {"Ma&ximize", "Ctrl+F10"}, {"&Close", "Ctrl+F4"}, {"Next &Window", "Ctrl+F6"},
};
enum ControlMenuCommand { kRestore, kMove, kSize, kMinimize, kMaximize, kClose, kNextWindow };
// The control menu as menu entries under one title (entry 0), entry 1 + c
// for command c, dimmed where `allowed` says no.
std::vector<MenuItem> controlMenuItems(const bool (&allowed)[std::size(kControlMenu)]);
Rect controlMenuBox(int row, int column);

// --- navigation -------------------------------------------------------------

class MenuNavigator {
 public:
  enum class Action { Stay, Choose, Close, Beep };
  struct Outcome {
    Action action = Action::Stay;
    int chosen = -1;  // the entry chosen, for Action::Choose
    bool operator==(const Outcome&) const = default;
  };

  // The menu bar with `title` selected, its drop-down open or not.
  static MenuNavigator onBar(std::span<const MenuItem> menu, int title, bool dropped);
  // A menu that opens on its own (the control menu): the entries under
  // title 0, in the box whose top-left is at row, column.
  static MenuNavigator popUp(std::span<const MenuItem> menu, int row, int column);

  // A bar title that is a command in its own right, asked for dropped,
  // is chosen at once: the loop has nothing to show.
  bool chosenAtOnce() const { return chosenAtOnce_; }

  Outcome key(std::span<const MenuItem> menu, const KeyEvent& key);
  Outcome click(std::span<const MenuItem> menu, int row, int column);

  // What is open, for the painter: the selected title, whether its list is
  // open, the selected entry of the list and of the open submenu (-1: none).
  int title() const { return title_; }
  bool dropped() const { return dropped_; }
  int entry() const { return entry_; }
  int subEntry() const { return subEntry_; }
  bool isPopUp() const { return popUp_; }
  Rect listBox(std::span<const MenuItem> menu) const;
  Rect subBox(std::span<const MenuItem> menu) const;

 private:
  // The one rule for an entry that is activated (Enter, its letter, a
  // click): open its submenu, choose it, or beep when it is dimmed.
  Outcome activate(std::span<const MenuItem> menu, int entry, bool inSubmenu);
  void selectTitle(std::span<const MenuItem> menu, int title, bool dropped);
  // A key while the bar menu is open, each kind of key in a function of its own.
  Outcome barKey(std::span<const MenuItem> menu, const KeyEvent& key);
  Outcome barAltLetter(std::span<const MenuItem> menu, char32_t letter);
  void barSideways(std::span<const MenuItem> menu, int direction);
  void barUpOrDown(std::span<const MenuItem> menu, int direction);
  Outcome barEnter(std::span<const MenuItem> menu);
  Outcome barLetter(std::span<const MenuItem> menu, char32_t letter);

  bool popUp_ = false;
  int popUpRow_ = 0, popUpColumn_ = 0;
  bool chosenAtOnce_ = false;
  int title_ = -1;
  bool dropped_ = false;
  int entry_ = -1;
  int subEntry_ = -1;
};

// What is open of the menus while a menu loop runs: the bar menu of `owner`,
// or the control menu of `controlMenuOf` (then `items` are its commands).
struct OpenMenu {
  const Form* owner = nullptr;
  const Form* controlMenuOf = nullptr;
  std::span<const MenuItem> items;
  MenuNavigator navigator;
};

}  // namespace kivoran::ui
