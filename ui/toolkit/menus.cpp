// SPDX-License-Identifier: MIT
// The menu loops, the control menu of a framed form and its window commands.
// Each loop hands its events to a MenuNavigator and acts on the outcome.
#include <algorithm>

#include "ui/toolkit/form.h"
#include "ui/toolkit/menu_navigator.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window_stack.h"

namespace kivoran::ui {

// Returns the chosen entry, or -1 if the menu was closed or its form went away meanwhile. Exactly
// one of owner and controlMenuOf is expected to be set, and that form's life bounds the loop.
int Toolkit::runMenu(OpenMenu& menu) {
  const Form* owner = menu.owner ? menu.owner : menu.controlMenuOf;
  openMenu_ = &menu;
  // Clears openMenu_ on every way out, exceptions included, because it points to an object on the
  // caller's stack.
  struct Close {
    OpenMenu*& open;
    ~Close() { open = nullptr; }
  } close{openMenu_};
  int chosen = -1;
  bool done = false;
  runNested(
      [&] { return !done && alive(owner); },
      [&](const Event& event) {
        // Starts as Stay, so an event that is no key or click leaves the menu as it is. Events
        // passed to handle may unload the form; the loop's condition is there to notice that
        // before the items are read again.
        MenuNavigator::Outcome outcome;
        if (auto* key = std::get_if<KeyEvent>(&event)) {
          outcome = menu.navigator.key(menu.items, *key);
        } else if (auto* mouse = std::get_if<MouseEvent>(&event)) {
          outcome = menu.navigator.click(menu.items, mouse->row, mouse->column);
        } else if (!std::holds_alternative<PasteEvent>(event) && !std::holds_alternative<WheelEvent>(event)) {
          // While a menu is open a paste has no box to go into, nor the wheel a list.
          handle(event);
        }
        switch (outcome.action) {
          case MenuNavigator::Action::Stay: break;
          case MenuNavigator::Action::Beep: beep(); break;
          case MenuNavigator::Action::Close: done = true; break;
          case MenuNavigator::Action::Choose:
            chosen = outcome.chosen;
            done = true;
            break;
        }
      });
  return alive(owner) ? chosen : -1;
}

void Toolkit::chooseFromMenu(Form& owner, int title, bool dropped) {
  OpenMenu menu{&owner, nullptr, owner.menu, MenuNavigator::onBar(owner.menu, title, dropped)};
  // A title that is a command of its own skips the loop. In either case the click is raised when
  // the menu is no longer open, so a handler does not run underneath it.
  int chosen = menu.navigator.chosenAtOnce() ? title : runMenu(menu);
  if (chosen >= 0 && alive(&owner)) raiseMenuClick(owner, chosen);
}

void Toolkit::runControlMenu(Form& form) {
  bool allowed[std::size(kControlMenu)];
  // The position in kControlMenu is used as the command number, so the table and
  // ControlMenuCommand must keep the same order.
  for (std::size_t i = 0; i < std::size(kControlMenu); ++i)
    allowed[i] = windowCommandAllowed(form, static_cast<int>(i));
  // OpenMenu only refers to these items, so they have to live until runMenu returns.
  const std::vector<MenuItem> items = controlMenuItems(allowed);
  // Below the form's corner, or above it where it would leave the screen
  // (the icon of a minimized form on the last row).
  Rect outer = windows_->screenRect(form);
  int top = outer.top + 1;
  // On a screen of 25 rows, an icon on row 24 would put the menu's top at row 25. With a height of
  // 9 it goes to 24 - 9 = 15 instead and ends on row 23, just above the icon.
  if (top + controlMenuBox(top, outer.left).height > windows_->rows())
    top = outer.top - controlMenuBox(0, 0).height;
  OpenMenu menu{nullptr, &form, items, MenuNavigator::popUp(items, std::max(top, 0), outer.left)};
  // Entry 0 is the menu's title; entry 1 + c is command c.
  int chosen = runMenu(menu);
  // The form's state may have changed while the menu was open, so runWindowCommand tests the
  // command again instead of relying on `allowed`.
  if (chosen > 0 && alive(&form)) runWindowCommand(form, chosen - 1);
}

// The one rule for both dimming the entries and carrying them out. Restore applies to minimized
// and maximized forms, Move also to a minimized one, Size only in the normal state. Unknown
// numbers are refused.
bool Toolkit::windowCommandAllowed(const Form& form, int command) const {
  switch (command) {
    case kRestore: return form.state != WindowState::Normal;
    case kMove: return form.state != WindowState::Maximized;
    case kSize: return form.sizable() && form.state == WindowState::Normal;
    case kMinimize: return form.minimizeAllowed() && form.state != WindowState::Minimized;
    case kMaximize: return form.maximizeAllowed() && form.state != WindowState::Maximized;
    case kClose: return form.closeAllowed();
    case kNextWindow: return !windows_->modalUp();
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
      // The state is set first, so the form already counts as minimized when another one is
      // activated.
      form.state = WindowState::Minimized;
      windows_->activateTopmost();
      break;
    case kMaximize: form.state = WindowState::Maximized; break;
    // The form may be gone after this, so nothing below may use it.
    case kClose: unload(form.name()); break;
    case kNextWindow: {
      std::vector<Form*> others;
      for (Form* f : windows_->backToFront())
        if (f->visible && f != windows_->main()) others.push_back(f);
      // The list runs from back to front, so front() is the rearmost visible form. The main form
      // is left out, and with fewer than two others there is nothing to switch to.
      if (others.size() > 1) {
        windows_->activate(others.front());
        if (others.front()->state == WindowState::Minimized) others.front()->state = WindowState::Normal;
      }
      break;
    }
    default: break;
  }
}

// Each arrow key changes the form's rectangle at once, one cell at a time. Enter keeps the result,
// and Esc puts back the copy taken at the start.
void Toolkit::runMoveOrSize(Form& form, bool sizing) {
  const Rect original = form.rect;
  const Rect limits = windows_->main() ? windows_->clientScreenRect(*windows_->main()) : windows_->screen();
  bool done = false;
  runNested([&] { return !done && alive(&form); },
            [&](const Event& event) {
              auto* key = std::get_if<KeyEvent>(&event);
              if (!key) {
                // A click, a paste or the wheel does nothing while the form moves.
                if (!std::holds_alternative<MouseEvent>(event) &&
                    !std::holds_alternative<PasteEvent>(event) && !std::holds_alternative<WheelEvent>(event))
                  handle(event);
                return;
              }
              if (key->key == Key::Enter || key->key == Key::Esc) {
                if (key->key == Key::Esc) form.rect = original;
                done = true;
                return;
              }
              // Any other key gives 0 in both directions.
              int dr = key->key == Key::Up ? -1 : key->key == Key::Down ? 1 : 0;
              int dc = key->key == Key::Left ? -1 : key->key == Key::Right ? 1 : 0;
              if (sizing) {
                // The top left corner stays put while sizing; the form keeps at least 3 rows and
                // 10 columns.
                form.rect.height = std::clamp(form.rect.height + dr, 3, limits.height);
                form.rect.width = std::clamp(form.rect.width + dc, 10, limits.width);
              } else {
                // The top row stays within the area, while sideways the form may leave it except
                // for one column. A form 20 wide can go to left -19, where only its last column
                // shows, at column 0.
                form.rect.top = std::clamp(form.rect.top + dr, 0, limits.height - 1);
                form.rect.left = std::clamp(form.rect.left + dc, 1 - form.rect.width, limits.width - 1);
              }
            });
}

}  // namespace kivoran::ui
