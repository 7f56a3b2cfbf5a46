// SPDX-License-Identifier: MIT
#include "ui/toolkit/menu_navigator.h"

#include <algorithm>
#include <string>

#include "ui/screen/text_layout.h"

namespace kivoran::ui {

namespace {

// Works out where menus stand on the screen and moves a selection through them. A menu is one flat
// list whose parent links make the tree, so a selection is a position in it and -1 means none.
// key() and click() move title_, entry_ and subEntry_ or pass an entry to activate(), and the
// Outcome tells the caller what follows. Boxes are computed afresh from the menu at each call, so
// hit tests agree with the drawing while both get the same entries.
const MenuItem& item(std::span<const MenuItem> menu, int entry) {
  return menu[static_cast<std::size_t>(entry)];
}

int displayWidth(std::string_view caption) {
  auto tab = caption.find('\t');
  int width = static_cast<int>(parseAccess(caption.substr(0, tab)).text.size());
  if (tab != std::string_view::npos) width += 3 + static_cast<int>(toUtf32(caption.substr(tab + 1)).size());
  return width;
}

// The entry after `current` in `list` in `direction`, wrapping; the first
// when `current` is not in it; -1 for an empty list.
int step(const std::vector<int>& list, int current, int direction) {
  if (list.empty()) return -1;
  auto it = std::find(list.begin(), list.end(), current);
  auto n = static_cast<long>(list.size());
  // Adding n keeps the sum from going below zero before the %: in a list of 3, going back from
  // position 0 gives (0 - 1 + 3) % 3 = 2, the last.
  long pos = it == list.end() ? 0 : ((it - list.begin()) + direction + n) % n;
  return list[static_cast<std::size_t>(pos)];
}

int byAccessKey(std::span<const MenuItem> menu, const std::vector<int>& list, char32_t letter) {
  for (int e : list)
    if (parseAccess(item(menu, e).caption).accessKey() == lowerAscii(letter)) return e;
  return -1;
}

// The frame's top and bottom rows are out, but its side columns count. For a box at row 1 with 3
// entries, rows 2 to 4 pass, so row - box.top - 1 is an index from 0 to 2.
bool insideRows(Rect box, int row, int column) {
  return box.contains(row, column) && row > box.top && row < box.bottom() - 1;
}

}  // namespace

// --- layout -----------------------------------------------------------------

std::vector<int> visibleChildren(std::span<const MenuItem> menu, int parent) {
  // Dimmed entries stay in, and of the visible flags only the entry's own is tested. The result
  // keeps menu order, which the row arithmetic in click() and the painter relies on.
  std::vector<int> out;
  for (std::size_t i = 0; i < menu.size(); ++i)
    if (menu[i].parent == parent && menu[i].visible) out.push_back(static_cast<int>(i));
  return out;
}

std::vector<BarSlot> barLayout(std::span<const MenuItem> menu) {
  std::vector<BarSlot> slots;
  int column = 1;
  for (int t : visibleChildren(menu, -1)) {
    const MenuItem& title = item(menu, t);
    int width = static_cast<int>(title.captionLayout.access(title.caption).text.size()) + 2;
    slots.push_back({t, column, width});
    column += width;
  }
  return slots;
}

int barTitleAt(std::span<const MenuItem> menu, int column) {
  for (const BarSlot& s : barLayout(menu))
    if (column >= s.column && column < s.column + s.width) return s.entry;
  return -1;
}

Rect dropDownBox(std::span<const MenuItem> menu, const std::vector<int>& entries, int row, int column) {
  int width = 0;
  for (int e : entries) width = std::max(width, displayWidth(item(menu, e).caption));
  // Check-mark column, caption, submenu arrow, and the frame.
  width += 6;
  // A box that would pass the right edge is moved left to end there; one wider than the screen
  // starts at column 0.
  column = std::min(column, CellScreen::kColumns - width);
  return {row, std::max(column, 0), static_cast<int>(entries.size()) + 2, width};
}

Rect titleDropDownBox(std::span<const MenuItem> menu, int title) {
  int column = 0;
  // The box starts one column left of the slot, so its captions, two columns in, line up with the
  // title's text, one column into the slot.
  for (const BarSlot& s : barLayout(menu))
    if (s.entry == title) column = s.column - 1;
  return dropDownBox(menu, visibleChildren(menu, title), 1, column);
}

Rect subMenuBox(std::span<const MenuItem> menu, Rect box, int parent) {
  // Its first entry stands beside the parent entry, right of the drop-down.
  auto dropDown = visibleChildren(menu, item(menu, parent).parent);
  // With box.top 1 and the parent third in its list, this is 2: the submenu's top is row 3 and its
  // first entry row 4, the parent's own row.
  int at = static_cast<int>(std::find(dropDown.begin(), dropDown.end(), parent) - dropDown.begin());
  return dropDownBox(menu, visibleChildren(menu, parent), box.top + at, box.right());
}

std::vector<MenuItem> controlMenuItems(const bool (&allowed)[std::size(kControlMenu)]) {
  std::vector<MenuItem> items(1);
  items[0].name = "controlmenu";
  for (std::size_t i = 0; i < std::size(kControlMenu); ++i) {
    MenuItem m;
    m.name = toUtf8(parseAccess(kControlMenu[i].caption).text);
    m.level = 1;
    m.parent = 0;
    m.caption = std::string(kControlMenu[i].caption) + "\t" + kControlMenu[i].shortcut;
    m.enabled = allowed[i];
    items.push_back(std::move(m));
  }
  return items;
}

Rect controlMenuBox(int row, int column) {
  int width = 0;
  for (const auto& e : kControlMenu)
    width = std::max(width, static_cast<int>(parseAccess(e.caption).text.size()) + 3 +
                                static_cast<int>(std::string_view(e.shortcut).size()));
  // Two frame columns and a blank inside each. The widest entry, "Next Window" with "Ctrl+F6",
  // takes 11 + 3 + 7 = 21, so the box is 25 wide.
  width += 4;
  column = std::min(column, CellScreen::kColumns - width);
  return {row, std::max(column, 0), static_cast<int>(std::size(kControlMenu)) + 2, width};
}

// --- navigation -------------------------------------------------------------

MenuNavigator MenuNavigator::onBar(std::span<const MenuItem> menu, int title, bool dropped) {
  MenuNavigator nav;
  nav.selectTitle(menu, title, dropped);
  // Read after selectTitle has set entry_: when the list was asked for, -1 there means that the
  // title has no visible entries.
  nav.chosenAtOnce_ = dropped && nav.entry_ < 0;
  return nav;
}

MenuNavigator MenuNavigator::popUp(std::span<const MenuItem> menu, int row, int column) {
  MenuNavigator nav;
  nav.popUp_ = true;
  nav.popUpRow_ = row;
  nav.popUpColumn_ = column;
  nav.selectTitle(menu, 0, true);
  return nav;
}

void MenuNavigator::selectTitle(std::span<const MenuItem> menu, int title, bool dropped) {
  auto list = visibleChildren(menu, title);
  title_ = title;
  dropped_ = dropped;
  // An open list starts on its first visible entry, dimmed or not; a closed or empty one selects
  // nothing.
  entry_ = dropped && !list.empty() ? list.front() : -1;
  subEntry_ = -1;
}

Rect MenuNavigator::listBox(std::span<const MenuItem> menu) const {
  return popUp_ ? controlMenuBox(popUpRow_, popUpColumn_) : titleDropDownBox(menu, title_);
}

Rect MenuNavigator::subBox(std::span<const MenuItem> menu) const {
  return subMenuBox(menu, listBox(menu), entry_);
}

MenuNavigator::Outcome MenuNavigator::activate(std::span<const MenuItem> menu, int entry, bool inSubmenu) {
  if (!inSubmenu) {
    // The submenu test comes before the enabled test, so a dimmed entry with a submenu still opens
    // it. An entry inside a submenu is not opened further, only chosen or refused.
    auto sub = visibleChildren(menu, entry);
    if (!sub.empty()) {
      entry_ = entry;
      subEntry_ = sub.front();
      return {};
    }
  }
  if (item(menu, entry).enabled) return {Action::Choose, entry};
  return {Action::Beep};
}

MenuNavigator::Outcome MenuNavigator::key(std::span<const MenuItem> menu, const KeyEvent& key) {
  if (!popUp_) return barKey(menu, key);
  if (key.key == Key::Esc || (key.alt && key.ch == U' ')) return {Action::Close};
  auto list = visibleChildren(menu, title_);
  switch (key.key) {
    case Key::Up: entry_ = step(list, entry_, -1); break;
    case Key::Down: entry_ = step(list, entry_, +1); break;
    case Key::Enter: return activate(menu, entry_, false);
    case Key::Char:
      if (key.ctrl) break;
      if (int e = byAccessKey(menu, list, key.ch); e >= 0) {
        entry_ = e;
        return activate(menu, e, false);
      }
      break;
    default: break;
  }
  return {};
}

MenuNavigator::Outcome MenuNavigator::barKey(std::span<const MenuItem> menu, const KeyEvent& key) {
  // Tested first, so Alt with a letter goes to the bar titles even while a list is open; a plain
  // letter is looked up in the open list.
  if (key.alt && key.key == Key::Char) return barAltLetter(menu, key.ch);
  switch (key.key) {
    case Key::Esc:
      if (subEntry_ < 0) return {Action::Close};
      subEntry_ = -1;
      return {};
    case Key::F10: return {Action::Close};
    case Key::Left:
    case Key::Right: barSideways(menu, key.key == Key::Right ? +1 : -1); return {};
    case Key::Up:
    case Key::Down: barUpOrDown(menu, key.key == Key::Down ? +1 : -1); return {};
    case Key::Enter: return barEnter(menu);
    case Key::Char: return key.ctrl ? Outcome{} : barLetter(menu, key.ch);
    default: return {};
  }
}

// Alt with a title's letter switches to it, or chooses a bar command.
MenuNavigator::Outcome MenuNavigator::barAltLetter(std::span<const MenuItem> menu, char32_t letter) {
  if (int t = byAccessKey(menu, visibleChildren(menu, -1), letter); t >= 0) {
    if (visibleChildren(menu, t).empty()) return {Action::Choose, t};
    selectTitle(menu, t, true);
  }
  return {};
}

// Left leaves a submenu, else goes to the title before; Right opens the
// entry's submenu, else goes to the title after.
void MenuNavigator::barSideways(std::span<const MenuItem> menu, int direction) {
  const bool inSub = subEntry_ >= 0;
  if (direction < 0 && inSub) {
    subEntry_ = -1;
    return;
  }
  if (direction > 0 && dropped_ && !inSub && entry_ >= 0 && !visibleChildren(menu, entry_).empty()) {
    subEntry_ = visibleChildren(menu, entry_).front();
    return;
  }
  // dropped_ is handed on, so an open list gives way to the neighbour's open list and a closed bar
  // stays closed. Right from within a submenu ends here too, and selectTitle closes that submenu.
  selectTitle(menu, step(visibleChildren(menu, -1), title_, direction), dropped_);
}

// Up and Down open the title's list, or move in it or in the submenu.
void MenuNavigator::barUpOrDown(std::span<const MenuItem> menu, int direction) {
  const auto list = visibleChildren(menu, title_);
  if (!dropped_) {
    if (!list.empty()) selectTitle(menu, title_, true);
  } else if (subEntry_ >= 0) {
    subEntry_ = step(visibleChildren(menu, entry_), subEntry_, direction);
  } else {
    entry_ = step(list, entry_, direction);
  }
}

MenuNavigator::Outcome MenuNavigator::barEnter(std::span<const MenuItem> menu) {
  // A title without entries is a command on the bar.
  if (visibleChildren(menu, title_).empty()) return {Action::Choose, title_};
  if (!dropped_) {
    selectTitle(menu, title_, true);
    return {};
  }
  const bool inSub = subEntry_ >= 0;
  return activate(menu, inSub ? subEntry_ : entry_, inSub);
}

MenuNavigator::Outcome MenuNavigator::barLetter(std::span<const MenuItem> menu, char32_t letter) {
  if (!dropped_) {
    // A title selected with F10: its letter opens it.
    int t = byAccessKey(menu, visibleChildren(menu, -1), letter);
    if (t >= 0 && visibleChildren(menu, t).empty()) return {Action::Choose, t};
    if (t >= 0) selectTitle(menu, t, true);
    return {};
  }
  const bool inSub = subEntry_ >= 0;
  // While a submenu is open, only its letters count. entry_ is not set first, so a beep leaves the
  // selection where it was.
  int e = byAccessKey(menu, inSub ? visibleChildren(menu, entry_) : visibleChildren(menu, title_), letter);
  if (e >= 0) return activate(menu, e, inSub);
  return {};
}

MenuNavigator::Outcome MenuNavigator::click(std::span<const MenuItem> menu, int row, int column) {
  const Rect box = listBox(menu);
  if (popUp_) {
    if (!insideRows(box, row, column)) return {Action::Close};
    // insideRows keeps the index in range as long as the pop-up has a visible entry for each row
    // of controlMenuBox. A click on row 6 of a box at row 4 gives index 1.
    entry_ = visibleChildren(menu, title_)[static_cast<std::size_t>(row - box.top - 1)];
    return activate(menu, entry_, false);
  }
  if (row == 0) {
    int t = barTitleAt(menu, column);
    if (t < 0) return {Action::Close};
    if (visibleChildren(menu, t).empty()) return {Action::Choose, t};
    selectTitle(menu, t, true);
    return {};
  }
  if (!dropped_) return {Action::Close};
  // The submenu is tried before the drop-down because it is drawn over it, and covers part of it
  // when dropDownBox had to move it left.
  if (subEntry_ >= 0) {
    const Rect sub = subBox(menu);
    if (insideRows(sub, row, column))
      return activate(menu, visibleChildren(menu, entry_)[static_cast<std::size_t>(row - sub.top - 1)], true);
  }
  if (insideRows(box, row, column)) {
    entry_ = visibleChildren(menu, title_)[static_cast<std::size_t>(row - box.top - 1)];
    // The open submenu may belong to another entry; activate() opens the clicked entry's own, if
    // it has one.
    subEntry_ = -1;
    return activate(menu, entry_, false);
  }
  return {Action::Close};
}

}  // namespace kivoran::ui
