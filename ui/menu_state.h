#pragma once
// What is open of the menus while a menu loop runs: the painter draws it.
#include <string>
#include <vector>

#include "ui/toolkit.h"

namespace kivoran::ui {

class Form;

struct Toolkit::MenuState {
  Form* owner = nullptr;  // whose menu the bar shows
  int title = -1;         // selected bar title (position in owner->menu)
  bool dropped = false;   // its drop-down is open
  int entry = -1;         // selected drop-down entry
  int subEntry = -1;      // selected submenu entry, -1 while no submenu is open
  bool closed = false;    // the owner was unloaded: leave the loop
  // The control menu of a form, when that is what is open.
  Form* controlMenuOf = nullptr;
  int controlEntry = 0;
};

// The control menu's entries and their shortcut texts.
struct ControlMenuEntry {
  const char* caption;
  const char* shortcut;
};
inline constexpr ControlMenuEntry kControlMenu[] = {
    {"&Restore", "Ctrl+F5"}, {"&Move", "Ctrl+F7"},      {"&Size", "Ctrl+F8"},
    {"Mi&nimize", "Ctrl+F9"}, {"Ma&ximize", "Ctrl+F10"}, {"&Close", "Ctrl+F4"},
    {"Next &Window", "Ctrl+F6"},
};
enum ControlMenuCommand { kRestore, kMove, kSize, kMinimize, kMaximize, kClose, kNextWindow };

}  // namespace kivoran::ui

namespace kivoran::ui {

// Where the menu bar and its drop-downs are drawn.
struct BarSlot {
  int entry;         // position in the owner's menu
  int column, width;  // on row 0
};
std::vector<BarSlot> barLayout(const Form& owner);
std::vector<int> visibleChildren(const Form& owner, int parent);
// The box of a drop-down (or submenu) listing `entries`, its top-left at row, column.
Rect dropDownBox(const Form& owner, const std::vector<int>& entries, int row, int column);
// The box of the drop-down of bar title `title`, under its slot on the bar.
Rect titleDropDownBox(const Form& owner, int title);
// The box of the submenu of `parent`, an entry of the drop-down `box` lists.
Rect subMenuBox(const Form& owner, const std::vector<int>& dropDown, Rect box, int parent);
Rect controlMenuBox(int row, int column);

}  // namespace kivoran::ui
