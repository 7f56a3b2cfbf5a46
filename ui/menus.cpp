// The menu loops: the menu bar with its drop-downs and submenus, and the
// control menu of a framed form with its window commands.
#include <algorithm>

#include "ui/form.h"
#include "ui/text_layout.h"
#include "ui/toolkit.h"
#include "ui/menu_state.h"

namespace kivoran::ui {

namespace {

// A tab in the caption separates it from its shortcut text, with three columns between them:
// "Open\tCtrl+O" takes 4 + 3 + 6 = 13.
int displayWidth(std::string_view caption) {
  auto tab = caption.find('\t');
  int width = static_cast<int>(parseAccess(caption.substr(0, tab)).text.size());
  if (tab != std::string_view::npos) width += 3 + static_cast<int>(toUtf32(caption.substr(tab + 1)).size());
  return width;
}

// The next entry of `list` after position `at` in `direction`, wrapping.
int step(const std::vector<int>& list, int current, int direction) {
  if (list.empty()) return -1;
  auto it = std::find(list.begin(), list.end(), current);
  auto n = static_cast<long>(list.size());
  // A current entry that is not in the list leads to the first one. Adding n keeps the remainder
  // from going negative: in a list of 3, one step back from 0 is (0 - 1 + 3) % 3 = 2.
  long pos = it == list.end() ? 0 : ((it - list.begin()) + direction + n) % n;
  return list[static_cast<std::size_t>(pos)];
}

// Returns a position in owner.menu, not in the list, or -1. The first match wins, and disabled
// entries match too, so the caller has to check enabled.
int byAccessKey(const Form& owner, const std::vector<int>& list, char32_t letter) {
  for (int e : list)
    if (parseAccess(owner.menu[static_cast<std::size_t>(e)].caption).accessKey() == lowerAscii(letter)) return e;
  return -1;
}

}  // namespace

// Parent -1 stands for the bar itself and gives its titles. Disabled entries are kept.
std::vector<int> visibleChildren(const Form& owner, int parent) {
  std::vector<int> out;
  for (int e : owner.menuChildren(parent))
    if (owner.menu[static_cast<std::size_t>(e)].visible) out.push_back(e);
  return out;
}

// Slots touch each other, each two columns wider than its text: titles of 4 and 6 characters start
// at columns 1 and 7.
std::vector<BarSlot> barLayout(const Form& owner) {
  std::vector<BarSlot> slots;
  int column = 1;
  for (int t : visibleChildren(owner, -1)) {
    int width = static_cast<int>(parseAccess(owner.menu[static_cast<std::size_t>(t)].caption).text.size()) + 2;
    slots.push_back({t, column, width});
    column += width;
  }
  return slots;
}

Rect dropDownBox(const Form& owner, const std::vector<int>& entries, int row, int column) {
  int width = 0;
  for (int e : entries) width = std::max(width, displayWidth(owner.menu[static_cast<std::size_t>(e)].caption));
  // Check-mark column, caption, submenu arrow, and the frame.
  width += 6;
  // Moves the box left until it fits: on 80 columns, a box 20 wide asked for at 70 starts at 60.
  // One wider than the screen starts at 0.
  column = std::min(column, CellScreen::kColumns - width);
  return {row, std::max(column, 0), static_cast<int>(entries.size()) + 2, width};
}

Rect titleDropDownBox(const Form& owner, int title) {
  int column = 0;
  // The box starts one column left of the slot, so the first title's box is at column 0.
  for (const BarSlot& s : barLayout(owner))
    if (s.entry == title) column = s.column - 1;
  return dropDownBox(owner, visibleChildren(owner, title), 1, column);
}

Rect subMenuBox(const Form& owner, const std::vector<int>& dropDown, Rect box, int parent) {
  // Its first entry stands beside the parent entry, right of the drop-down.
  int at = static_cast<int>(std::find(dropDown.begin(), dropDown.end(), parent) - dropDown.begin());
  // The frame's top line takes up one row, which brings the entries level. With box.top 1 and the
  // parent third in the list, the parent is on row 4, the submenu's top on row 3 and its first
  // entry on row 4.
  return dropDownBox(owner, visibleChildren(owner, parent), box.top + at, box.right());
}

// One row per entry plus the frame, in the order of kControlMenu; runControlMenu turns a clicked
// row back into a command by the same count.
Rect controlMenuBox(int row, int column) {
  int width = 0;
  for (const auto& e : kControlMenu)
    width = std::max(width, static_cast<int>(parseAccess(e.caption).text.size()) + 3 +
                                static_cast<int>(std::string_view(e.shortcut).size()));
  width += 4;
  column = std::min(column, CellScreen::kColumns - width);
  return {row, std::max(column, 0), static_cast<int>(std::size(kControlMenu)) + 2, width};
}

int Toolkit::menuTitleAt(int column) {
  for (const BarSlot& s : barLayout(menuOwner()))
    if (column >= s.column && column < s.column + s.width) return s.entry;
  return -1;
}

// Runs until something is chosen and returns its position in owner.menu, or -1 when the menu is
// left without a choice. It raises no click itself; chooseFromMenu does that.
int Toolkit::runMenu(Form& owner, int title, bool dropped) {
  // Leaving here also guarantees that entries() has a front when the loop starts with the
  // drop-down open.
  if (dropped && visibleChildren(owner, title).empty()) return title;  // a command on the bar
  menu_ = std::make_unique<MenuState>();
  // Clears menu_ on every way out, exceptions included, so that no menu stays open after the loop.
  struct Close {
    std::unique_ptr<MenuState>& menu;
    ~Close() { menu.reset(); }
  } close{menu_};
  MenuState& m = *menu_;
  m.owner = &owner;
  m.title = title;
  m.dropped = dropped;
  // Asks anew at each call because m.title changes in the loop; set the title before calling it.
  auto entries = [&] { return visibleChildren(owner, m.title); };
  m.entry = dropped ? entries().front() : -1;

  while (!m.closed && alive(&owner)) {
    present();
    Event event = terminal_.nextEvent();
    if (auto* mouse = std::get_if<MouseEvent>(&event)) {
      if (mouse->row == 0) {
        int t = menuTitleAt(mouse->column);
        if (t < 0) return -1;
        if (visibleChildren(owner, t).empty()) return t;
        m.title = t, m.dropped = true, m.entry = entries().front(), m.subEntry = -1;
        continue;
      }
      if (m.dropped) {
        auto list = entries();
        Rect box = titleDropDownBox(owner, m.title);
        // The submenu is tested before the drop-down, since near the right edge it is pushed left
        // and can cover part of it.
        if (m.subEntry >= 0) {
          auto sub = visibleChildren(owner, m.entry);
          Rect subBox = subMenuBox(owner, list, box, m.entry);
          // The frame's top and bottom rows hold no entry. With the top on row 3, a click on row 4
          // is entry 0.
          if (subBox.contains(mouse->row, mouse->column) && mouse->row > subBox.top && mouse->row < subBox.bottom() - 1) {
            int e = sub[static_cast<std::size_t>(mouse->row - subBox.top - 1)];
            if (owner.menu[static_cast<std::size_t>(e)].enabled) return e;
            beep();
            continue;
          }
        }
        if (box.contains(mouse->row, mouse->column) && mouse->row > box.top && mouse->row < box.bottom() - 1) {
          int e = list[static_cast<std::size_t>(mouse->row - box.top - 1)];
          m.entry = e;
          m.subEntry = -1;
          if (!visibleChildren(owner, e).empty()) {
            m.subEntry = visibleChildren(owner, e).front();
          } else if (owner.menu[static_cast<std::size_t>(e)].enabled) {
            return e;
          } else {
            beep();
          }
          continue;
        }
      }
      // A click on the bar beside the titles, outside the boxes or on their top or bottom frame
      // closes the menu.
      return -1;
    }
    auto* key = std::get_if<KeyEvent>(&event);
    if (!key) {
      // Handling other events may unload the owner, so the loop tests it again before touching the
      // menu.
      handle(event);
      continue;
    }
    auto titles = visibleChildren(owner, -1);
    bool inSub = m.subEntry >= 0;
    auto list = entries();
    // Alt with a letter picks a bar title even from inside a submenu. A letter without a title is
    // swallowed.
    if (key->alt && key->key == Key::Char) {
      if (int t = byAccessKey(owner, titles, key->ch); t >= 0) {
        if (visibleChildren(owner, t).empty()) return t;
        m.title = t, m.dropped = true, m.entry = entries().front(), m.subEntry = -1;
      }
      continue;
    }
    switch (key->key) {
      case Key::Esc:
        // Esc closes an open submenu first; from the drop-down it leaves the whole menu.
        if (inSub) {
          m.subEntry = -1;
        } else {
          return -1;
        }
        break;
      case Key::F10:
        return -1;
      case Key::Left:
        // Left closes a submenu and stays on the title. Otherwise it shares the code for Right,
        // which is why the direction is read from the key again below.
        if (inSub) {
          m.subEntry = -1;
          break;
        }
        [[fallthrough]];
      case Key::Right:
        // The test of m.entry matters: visibleChildren for -1 would list the bar titles. Right
        // inside a submenu fails this test and goes on to the next title.
        if (key->key == Key::Right && m.dropped && !inSub && m.entry >= 0 &&
            !visibleChildren(owner, m.entry).empty()) {
          m.subEntry = visibleChildren(owner, m.entry).front();
          break;
        }
        m.title = step(titles, m.title, key->key == Key::Right ? +1 : -1);
        m.subEntry = -1;
        m.entry = m.dropped && !entries().empty() ? entries().front() : -1;
        break;
      case Key::Up:
      case Key::Down: {
        int direction = key->key == Key::Down ? +1 : -1;
        // With only the bar active, Up and Down both open the drop-down at its first entry.
        if (!m.dropped) {
          if (list.empty()) break;
          m.dropped = true;
          m.entry = list.front();
        } else if (inSub) {
          m.subEntry = step(visibleChildren(owner, m.entry), m.subEntry, direction);
        } else {
          m.entry = step(list, m.entry, direction);
        }
        break;
      }
      case Key::Enter: {
        if (!m.dropped) {
          // A title without entries is a command itself.
          if (list.empty()) return m.title;
          m.dropped = true;
          m.entry = list.front();
          break;
        }
        int e = inSub ? m.subEntry : m.entry;
        if (!inSub && !visibleChildren(owner, e).empty()) {
          m.subEntry = visibleChildren(owner, e).front();
          break;
        }
        if (owner.menu[static_cast<std::size_t>(e)].enabled) return e;
        beep();
        break;
      }
      case Key::Char: {
        if (key->ctrl || !m.dropped) break;
        // Letters are looked up in the innermost open list only, so a submenu hides the access
        // keys of its drop-down.
        auto current = inSub ? visibleChildren(owner, m.entry) : list;
        int e = byAccessKey(owner, current, key->ch);
        if (e < 0) break;
        if (!inSub && !visibleChildren(owner, e).empty()) {
          m.entry = e;
          m.subEntry = visibleChildren(owner, e).front();
        } else if (owner.menu[static_cast<std::size_t>(e)].enabled) {
          return e;
        } else {
          beep();
        }
        break;
      }
      default:
        break;
    }
  }
  return -1;
}

void Toolkit::chooseFromMenu(Form& owner, int title, bool dropped) {
  int chosen = runMenu(owner, title, dropped);
  // The owner can be unloaded while the loop runs, so it is checked before the click is raised.
  // Position 0 is a valid choice.
  if (chosen >= 0 && alive(&owner)) raiseMenuClick(owner, chosen);
}

// The command is also the position in kControlMenu, so the enum and that table have to keep the
// same order: 3 is Minimize in both.
bool Toolkit::windowCommandAllowed(const Form& form, int command) const {
  switch (command) {
    case kRestore: return form.state != WindowState::Normal;
    case kMove: return form.state != WindowState::Maximized;
    case kSize: return form.sizable() && form.state == WindowState::Normal;
    case kMinimize: return form.minimizeAllowed() && form.state != WindowState::Minimized;
    case kMaximize: return form.maximizeAllowed() && form.state != WindowState::Maximized;
    case kClose: return form.closeAllowed();
    case kNextWindow: return modal_.empty();
    default: return false;
  }
}

void Toolkit::runWindowCommand(Form& form, int command) {
  if (!windowCommandAllowed(form, command)) {
    beep();  // a dimmed entry only beeps
    return;
  }
  switch (command) {
    case kRestore: form.state = WindowState::Normal; break;
    case kMove: runMoveOrSize(form, false); break;
    case kSize: runMoveOrSize(form, true); break;
    case kMinimize:
      form.state = WindowState::Minimized;
      activateTopmost();
      break;
    case kMaximize: form.state = WindowState::Maximized; break;
    // The form may be gone after this, so nothing below may use it.
    case kClose: unload(form.name()); break;
    case kNextWindow: {
      // Collected before activating, so that zOrder_ is not changed while it is walked. With fewer
      // than two windows nothing happens.
      std::vector<Form*> windows;
      for (Form* f : zOrder_)
        if (f->visible && f != main_) windows.push_back(f);
      if (windows.size() > 1) {
        activate(windows.front());
        if (windows.front()->state == WindowState::Minimized) windows.front()->state = WindowState::Normal;
      }
      break;
    }
    default: break;
  }
}

void Toolkit::runControlMenu(Form& form) {
  menu_ = std::make_unique<MenuState>();
  struct Close {
    std::unique_ptr<MenuState>& menu;
    ~Close() { menu.reset(); }
  } close{menu_};
  menu_->controlMenuOf = &form;
  int command = -1;
  const int count = static_cast<int>(std::size(kControlMenu));
  while (command < 0 && alive(&form) && !menu_->closed) {
    present();
    Event event = terminal_.nextEvent();
    int& at = menu_->controlEntry;
    if (auto* mouse = std::get_if<MouseEvent>(&event)) {
      // Worked out for each click from where the form is now; the box hangs one row below the
      // form's top edge.
      Rect outer = screenRect(form);
      Rect box = controlMenuBox(outer.top + 1, outer.left);
      if (!box.contains(mouse->row, mouse->column) || mouse->row == box.top || mouse->row == box.bottom() - 1)
        return;
      at = mouse->row - box.top - 1;
      // A command that is not allowed leaves command at -1, so the menu stays open after the beep.
      if (windowCommandAllowed(form, at)) command = at; else beep();
      continue;
    }
    auto* key = std::get_if<KeyEvent>(&event);
    if (!key) {
      handle(event);
      continue;
    }
    if (key->key == Key::Esc || (key->alt && key->ch == U' ')) return;
    // Adding count before the remainder wraps Up from the first entry to the last: (0 + 7 - 1) % 7
    // = 6.
    if (key->key == Key::Up) at = (at + count - 1) % count;
    if (key->key == Key::Down) at = (at + 1) % count;
    if (key->key == Key::Enter) {
      if (windowCommandAllowed(form, at)) command = at; else beep();
    }
    if (key->key == Key::Char && !key->ctrl) {
      for (int i = 0; i < count; ++i)
        if (parseAccess(kControlMenu[i].caption).accessKey() == lowerAscii(key->ch)) {
          at = i;
          if (windowCommandAllowed(form, i)) command = i; else beep();
        }
    }
  }
  // Closed before the command runs, because Move and Size have their own loop that calls present,
  // which would still find the menu open. The reset by Close then does nothing more.
  menu_.reset();
  if (command >= 0 && alive(&form)) runWindowCommand(form, command);
}

// Changes form.rect with each arrow key, so present shows every step. Enter keeps the result and
// Esc puts the original back.
void Toolkit::runMoveOrSize(Form& form, bool sizing) {
  Rect original = form.rect;
  Rect limits = main_ ? clientScreenRect(*main_) : screen_.bounds();
  while (alive(&form)) {
    present();
    Event event = terminal_.nextEvent();
    auto* key = std::get_if<KeyEvent>(&event);
    if (!key) {
      // Mouse events are ignored while moving or sizing; the rest still get handled.
      if (!std::holds_alternative<MouseEvent>(event)) handle(event);
      continue;
    }
    if (key->key == Key::Enter) return;
    if (key->key == Key::Esc) {
      form.rect = original;
      return;
    }
    int dr = key->key == Key::Up ? -1 : key->key == Key::Down ? 1 : 0;
    int dc = key->key == Key::Left ? -1 : key->key == Key::Right ? 1 : 0;
    if (sizing) {
      form.rect.height = std::clamp(form.rect.height + dr, 3, limits.height);
      form.rect.width = std::clamp(form.rect.width + dc, 10, limits.width);
    } else {
      // Only the size of limits counts here. At least one column stays within it: a form 20 wide
      // can go left to -19, which leaves its last column at 0. The top row cannot leave it either.
      form.rect.top = std::clamp(form.rect.top + dr, 0, limits.height - 1);
      form.rect.left = std::clamp(form.rect.left + dc, 1 - form.rect.width, limits.width - 1);
    }
  }
}

}  // namespace kivoran::ui
