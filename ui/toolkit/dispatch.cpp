// SPDX-License-Identifier: MIT
// Keyboard and mouse dispatch. The order of handleKey is the order in which
// a key is offered: the menu bar, the window keys, access keys, the form,
// then the focused control's KeyDown, KeyPress and its own handling.
#include <algorithm>

#include "base/control_characters.h"

#include "ui/screen/terminal.h"
#include "ui/screen/text_layout.h"
#include "ui/toolkit/control_behaviour.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/menu_navigator.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window_stack.h"

namespace kivoran::ui {

namespace {

// The key code a KeyDown handler sees.
KeyCode keyCodeOf(const KeyEvent& k) {
  switch (k.key) {
    case Key::Char:
      if (k.ch >= U'a' && k.ch <= U'z') return keyCodeOfLetter(static_cast<char>(k.ch - U'a' + U'A'));
      if ((k.ch >= U'A' && k.ch <= U'Z') || (k.ch >= U'0' && k.ch <= U'9') || k.ch == U' ')
        return keyCodeOfLetter(static_cast<char>(k.ch));
      return KeyCode::None;
    case Key::Enter: return KeyCode::Enter;
    case Key::Esc: return KeyCode::Esc;
    case Key::Tab:
    case Key::BackTab: return KeyCode::Tab;
    case Key::Backspace: return KeyCode::Backspace;
    case Key::Delete: return KeyCode::Delete;
    case Key::Insert: return KeyCode::Insert;
    case Key::PageUp: return KeyCode::PageUp;
    case Key::PageDown: return KeyCode::PageDown;
    case Key::End: return KeyCode::End;
    case Key::Home: return KeyCode::Home;
    case Key::Left: return KeyCode::Left;
    case Key::Up: return KeyCode::Up;
    case Key::Right: return KeyCode::Right;
    case Key::Down: return KeyCode::Down;
    default: {
      const int function = static_cast<int>(k.key) - static_cast<int>(Key::F1);
      return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + function);
    }
  }
}

// The character a key produces for KeyPress, or 0.
char32_t charCodeOf(const KeyEvent& k) {
  if (k.alt) return 0;
  switch (k.key) {
    case Key::Char:
      if (k.ctrl) return k.ch >= U'a' && k.ch <= U'z' ? k.ch - U'a' + 1 : 0;
      return k.ch;
    case Key::Enter: return kCr;
    case Key::Esc: return kEsc;
    case Key::Backspace: return kBackspace;
    case Key::Tab: return kTab;
    default: return 0;
  }
}

int shiftOf(const KeyEvent& k) { return (k.shift ? 1 : 0) | (k.ctrl ? 2 : 0) | (k.alt ? 4 : 0); }

bool plain(const KeyEvent& k) { return !k.ctrl && !k.alt; }

}  // namespace

void Toolkit::handleKey(const KeyEvent& key) {
  Form* form = windows_->inputForm();
  if (!windows_->modalUp() && menuBarKey(key)) return;
  if (!form) return;
  if (windowKey(*form, key)) return;
  // A minimized form takes the keys of its control menu alone.
  if (form->state == WindowState::Minimized) return;
  if (key.alt && key.key == Key::Char && accessKey(*form, key.ch)) return;
  if (formConsumes(*form, key)) return;
  controlKey(*form, key);
}

bool Toolkit::menuBarKey(const KeyEvent& key) {
  const Form* main = windows_->main();
  if (!main || !main->visible) return false;
  Form& owner = *windows_->menuOwner();
  if (key.ctrl && !key.alt && key.key == Key::Char) {
    for (std::size_t i = 0; i < owner.menu.size(); ++i) {
      if (owner.menu[i].shortcut == 0 || static_cast<char32_t>(owner.menu[i].shortcut) != key.ch) continue;
      bool usable = true;
      for (int e = static_cast<int>(i); e >= 0; e = owner.menu[static_cast<std::size_t>(e)].parent)
        usable = usable && owner.menu[static_cast<std::size_t>(e)].visible &&
                 owner.menu[static_cast<std::size_t>(e)].enabled;
      if (!usable) continue;
      raiseMenuClick(owner, static_cast<int>(i));
      return true;
    }
    return false;
  }
  int title = -1;
  if (key.alt && !key.ctrl && key.key == Key::Char) {
    for (int t : owner.menuChildren(-1)) {
      const MenuItem& m = owner.menu[static_cast<std::size_t>(t)];
      if (m.visible && parseAccess(m.caption).accessKey() == lowerAscii(key.ch)) {
        title = t;
        break;
      }
    }
    if (title < 0) return false;
  } else if (key.key == Key::F10 && plain(key)) {
    for (int t : owner.menuChildren(-1))
      if (owner.menu[static_cast<std::size_t>(t)].visible) {
        title = t;
        break;
      }
    if (title < 0) return false;
    chooseFromMenu(owner, title, false);
    return true;
  } else {
    return false;
  }
  if (!owner.menu[static_cast<std::size_t>(title)].enabled) {
    beep();
    return true;
  }
  chooseFromMenu(owner, title, true);
  return true;
}

bool Toolkit::windowKey(Form& form, const KeyEvent& key) {
  if (!form.framed()) return false;
  if (key.alt && key.key == Key::Char && key.ch == U' ') {
    runControlMenu(form);
    return true;
  }
  if (!key.ctrl || key.alt) return false;
  int command = -1;
  switch (key.key) {
    case Key::F5: command = kRestore; break;
    case Key::F7: command = kMove; break;
    case Key::F8: command = kSize; break;
    case Key::F9: command = kMinimize; break;
    case Key::F10: command = kMaximize; break;
    case Key::F4: command = kClose; break;
    case Key::F6: command = kNextWindow; break;
    default: return false;
  }
  runWindowCommand(form, command);
  return true;
}

bool Toolkit::accessKey(Form& form, char32_t letter) {
  char32_t wanted = lowerAscii(letter);
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    Control& c = form.controls[i];
    const AccessKeyRule rule = c.behaviour().accessKey();
    const int at = static_cast<int>(i);
    if (rule == AccessKeyRule::Ignored || !c.enabled || !form.effectivelyVisible(at)) continue;
    if (parseAccess(c.caption).accessKey() != wanted) continue;
    if (rule == AccessKeyRule::Activates) {
      focusControl(form, at);
      react(form, at, c.behaviour().activate(c));
    } else if (int next = form.nextInTabOrder(at, +1); next >= 0) {
      focusControl(form, next);
    }
    return true;
  }
  return false;
}

void Toolkit::react(Form& form, int control, Reaction reaction) {
  switch (reaction.action) {
    case Reaction::Action::None: break;
    case Reaction::Action::Click: raiseClick(form, control, reaction.row); break;
    case Reaction::Action::Select:
      if (form.selectOption(control)) raiseClick(form, control);
      break;
    case Reaction::Action::Change: raiseChange(form, control); break;
  }
}

bool Toolkit::formConsumes(Form& form, const KeyEvent& key) {
  if (!plain(key)) return false;
  const Control* focused = form.focus >= 0 ? &form.controls[static_cast<std::size_t>(form.focus)] : nullptr;
  auto usable = [&](int button) {
    return button >= 0 && form.controls[static_cast<std::size_t>(button)].enabled &&
           form.effectivelyVisible(button);
  };
  switch (key.key) {
    case Key::Tab:
    case Key::BackTab: {
      int next = form.nextInTabOrder(form.focus, key.key == Key::Tab ? +1 : -1);
      if (next >= 0) focusControl(form, next);
      return true;
    }
    case Key::Enter:
      // A focused command button takes Enter itself.
      if (focused && focused->behaviour().pushButton()) return false;
      if (!usable(form.enterButton())) return false;
      raiseClick(form, form.enterButton());
      return true;
    case Key::Esc:
      if (!usable(form.escButton())) return false;
      raiseClick(form, form.escButton());
      return true;
    case Key::Up:
    case Key::Left:
    case Key::Down:
    case Key::Right:
      if (!focused || !focused->behaviour().grouped()) return false;
      moveOption(form, key.key == Key::Up || key.key == Key::Left ? -1 : +1);
      return true;
    default: return false;
  }
}

void Toolkit::moveOption(Form& form, int direction) {
  auto group = form.optionGroup(form.focus);
  std::erase_if(group, [&](int g) { return !form.canFocus(g); });
  auto at = std::find(group.begin(), group.end(), form.focus);
  if (group.empty() || at == group.end()) return;
  auto n = static_cast<long>(group.size());
  long pos = ((at - group.begin()) + direction + n) % n;
  int next = group[static_cast<std::size_t>(pos)];
  focusControl(form, next);
  if (form.selectOption(next)) raiseClick(form, next);
}

void Toolkit::controlKey(Form& form, const KeyEvent& key) {
  int focus = form.focus;
  if (focus < 0) return;
  std::string name = form.controls[static_cast<std::size_t>(focus)].name;
  auto stillHere = [&] { return alive(&form) && form.focus == focus && windows_->inputForm() == &form; };

  EventArgs down;
  down.keyCode = keyCodeOf(key);
  down.shift = shiftOf(key);
  if (down.keyCode != KeyCode::None) {
    raise(form, name, EventKind::KeyDown, down);
    if (!stillHere() || down.keyCode == KeyCode::None) return;
  }
  EventArgs press;
  press.charCode = charCodeOf(key);
  if (press.charCode != 0) {
    raise(form, name, EventKind::KeyPress, press);
    if (!stillHere() || press.charCode == 0) return;
  }
  Control& c = form.controls[static_cast<std::size_t>(focus)];
  react(form, focus, c.behaviour().key(c, key, press.charCode));
}

// --- pastes -----------------------------------------------------------------

// A paste is text, never keys: it offers the menu bar, the window keys, the
// access keys and the form nothing. Each of its characters goes to the
// focused text box's KeyPress as a typed one does, which may change or refuse
// it (KeyDown is not raised: no key was pressed), and into the box at the
// caret, which is scrolled to once for the whole part. The paste stops, and
// the parts still to come of it are dropped, at the first character refused
// (so a full line sounds its tone once), where a handler moved the focus or
// closed the form, and when the box is full.
void Toolkit::handlePaste(const PasteEvent& paste) {
  if (!paste.continued) pasteStopped_ = false;
  if (!pasteStopped_ && !pasteIntoFocus(paste.text)) pasteStopped_ = true;
}

// True when the whole text went in.
bool Toolkit::pasteIntoFocus(std::u32string_view text) {
  if (text.empty()) return true;
  Form* form = windows_->inputForm();
  const int focus = form && form->state != WindowState::Minimized ? form->focus : -1;
  if (focus < 0 || !form->controls[static_cast<std::size_t>(focus)].behaviour().takesPaste()) {
    beep();  // nothing to paste into
    return false;
  }
  const std::string name = form->controls[static_cast<std::size_t>(focus)].name;
  auto stillHere = [&] { return alive(form) && form->focus == focus && windows_->inputForm() == form; };
  auto box = [&]() -> Control& { return form->controls[static_cast<std::size_t>(focus)]; };
  bool whole = true, changed = false;
  for (char32_t ch : text) {
    EventArgs press;
    press.charCode = ch;
    raise(*form, name, EventKind::KeyPress, press);
    if (!stillHere()) {
      if (!alive(form)) return false;
      box().behaviour().pasteEnded(box());
      if (changed) raiseChange(*form, focus);
      return false;
    }
    if (press.charCode == 0) {
      whole = false;
      break;
    }
    const PasteResult result = box().behaviour().paste(box(), press.charCode);
    if (result == PasteResult::Full) {
      beep();  // the box is full
      whole = false;
      break;
    }
    changed = changed || result == PasteResult::Taken;
  }
  box().behaviour().pasteEnded(box());
  // One Change for the part: a handler that filters a list as the text
  // changes does so once per paste, not once per character.
  if (changed) {
    raiseChange(*form, focus);
    whole = whole && stillHere();
  }
  return whole;
}

// --- the mouse ------------------------------------------------------------

void Toolkit::handleMouse(const MouseEvent& mouse) {
  Form* main = windows_->main();
  if (mouse.row == 0 && !windows_->modalUp() && main && main->visible && !main->menu.empty()) {
    Form& owner = *windows_->menuOwner();
    if (int title = barTitleAt(owner.menu, mouse.column); title >= 0) chooseFromMenu(owner, title, true);
    return;
  }
  Form* form = windows_->formAt(mouse.row, mouse.column);
  // A borderless form that no control of can take the keyboard (the main
  // form behind the others) leaves the keyboard where it was.
  if (!form || (!form->framed() && form->firstInTabOrder() < 0 && form->state != WindowState::Minimized))
    return;
  if (windows_->modalUp() && form != windows_->topModal()) {
    beep();
    return;
  }
  if (form != windows_->active()) windows_->activate(form);
  Rect outer = windows_->screenRect(*form);
  if (form->state == WindowState::Minimized) {
    form->state = WindowState::Normal;
    return;
  }
  if (form->framed() && mouse.row == outer.top) {
    const FrameButtons buttons = frameButtons(*form, outer);
    if (mouse.column == outer.left) {
      runControlMenu(*form);
      return;
    }
    if (mouse.column == buttons.minimize) {
      runWindowCommand(*form, kMinimize);
      return;
    }
    if (mouse.column == buttons.maximize) {
      runWindowCommand(*form, form->state == WindowState::Maximized ? kRestore : kMaximize);
      return;
    }
  }
  Rect client = windows_->clientScreenRect(*form);
  int row = mouse.row - client.top, column = mouse.column - client.left;
  for (std::size_t i = form->controls.size(); i-- > 0;) {
    int at = static_cast<int>(i);
    Control& c = form->controls[i];
    const Rect r = form->clientRectOf(at);
    if (!form->canFocus(at) || !r.contains(row, column)) continue;
    focusControl(*form, at);
    react(*form, at, c.behaviour().click(c, {row - r.top, column - r.left}));
    return;
  }
}

// The wheel scrolls the control under the pointer, on the form that takes
// input, and leaves the focus where it is; anywhere else it does nothing.
void Toolkit::handleWheel(const WheelEvent& wheel) {
  Form* form = windows_->inputForm();
  if (!form || form->state == WindowState::Minimized) return;
  if (windows_->formAt(wheel.row, wheel.column) != form) return;
  const Rect client = windows_->clientScreenRect(*form);
  const int row = wheel.row - client.top, column = wheel.column - client.left;
  for (std::size_t i = form->controls.size(); i-- > 0;) {
    const int at = static_cast<int>(i);
    Control& c = form->controls[i];
    if (!form->clientRectOf(at).contains(row, column) || !c.enabled || !form->effectivelyVisible(at))
      continue;
    c.behaviour().wheel(c, wheel.notches);
    return;
  }
}

}  // namespace kivoran::ui
