// SPDX-License-Identifier: MIT
#include "ui/toolkit/window_stack.h"

#include <algorithm>

namespace kivoran::ui {

namespace {

// Compares addresses only, so a form that is not in the list leaves it unchanged.
void erase(std::vector<Form*>& list, const Form* form) {
  list.erase(std::remove(list.begin(), list.end(), form), list.end());
}

}  // namespace

FrameButtons frameButtons(const Form& form, Rect outer) {
  FrameButtons buttons;
  // The buttons fill leftwards from the corner. With the corner at column 79, maximize gets 78 and
  // minimize 77; without maximize, minimize gets 78.
  int right = outer.right() - 1;  // the frame's corner
  if (form.maximizeAllowed()) buttons.maximize = --right;
  if (form.minimizeAllowed()) buttons.minimize = --right;
  return buttons;
}

void WindowStack::add(Form& form) {
  if (!main_) main_ = &form;
  if (&form == main_) {
    // Once the main form was removed, the next one added takes its place and must go behind those
    // still loaded.
    zOrder_.insert(zOrder_.begin(), &form);
  } else {
    zOrder_.push_back(&form);
  }
}

void WindowStack::remove(const Form& form) {
  erase(zOrder_, &form);
  erase(modal_, &form);
  if (main_ == &form) main_ = nullptr;
  // Runs after the erasures, so the form being removed cannot be picked again.
  if (active_ == &form) activateTopmost();
}

void WindowStack::raise(Form& form) {
  if (&form == main_) return;
  erase(zOrder_, &form);
  zOrder_.push_back(&form);
}

void WindowStack::popModal(const Form& form) { erase(modal_, &form); }

// A hidden form can become active, but it is not raised and inputForm() passes over it until it is
// visible. Null leaves no form active.
void WindowStack::activate(Form* form) {
  active_ = form;
  if (form && form->visible) raise(*form);
}

// Changes only the active form, not the screen order.
void WindowStack::activateTopmost() {
  active_ = nullptr;
  if (!modal_.empty()) {
    active_ = modal_.back();
    return;
  }
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it)
    if ((*it)->visible && (*it)->state != WindowState::Minimized) {
      active_ = *it;
      return;
    }
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it)
    if ((*it)->visible) {
      active_ = *it;
      return;
    }
}

Form* WindowStack::inputForm() const {
  if (!modal_.empty()) return modal_.back();
  if (active_ && active_->visible) return active_;
  return nullptr;
}

Form* WindowStack::menuOwner() const {
  if (modal_.empty() && active_ && active_->visible && active_->hasVisibleMenu()) return active_;
  return main_;
}

bool WindowStack::anyVisible() const {
  return std::any_of(zOrder_.begin(), zOrder_.end(), [](const Form* f) { return f->visible; });
}

bool WindowStack::contains(const Form* form) const {
  return std::find(zOrder_.begin(), zOrder_.end(), form) != zOrder_.end();
}

Rect WindowStack::screenRect(const Form& form) const {
  if (&form == main_) {
    if (form.state == WindowState::Maximized) return screen();
    return form.rect;
  }
  // An onScreen form's rect already counts from the screen's corner; the others count from the
  // main form's client area.
  if (form.onScreen || !main_) return form.rect;
  Rect client = clientScreenRect(*main_);
  if (form.state == WindowState::Maximized) return client;
  Rect r = form.rect;
  r.top += client.top;
  r.left += client.left;
  // A caption of 7 characters gives a width of 13, or the form's own width if that is less.
  if (form.state == WindowState::Minimized) {
    // A minimized form shows its title alone, at the bottom of the main form.
    return {client.bottom() - 1, r.left, 1,
            std::min<int>(static_cast<int>(form.caption.size()) + 6, r.width)};
  }
  return r;
}

// screenRect() calls this for the main form, whose own rectangle needs no client area, so the
// recursion ends there.
Rect WindowStack::clientScreenRect(const Form& form) const {
  Rect r = screenRect(form);
  if (form.framed()) r = {r.top + 1, r.left + 1, r.height - 2, r.width - 2};
  // The menu bar lies inside the frame: a framed main form of {0, 0, 25, 80} shrinks to {1, 1, 23,
  // 78}, then to {2, 1, 22, 78}.
  if (&form == main_ && !form.menu.empty()) r = {r.top + 1, r.left, r.height - 1, r.width};
  return r;
}

Rect WindowStack::availableArea() const {
  if (main_ && main_->visible) return clientScreenRect(*main_);
  return screen();
}

Form* WindowStack::formAt(int row, int column) const {
  // Searches from the front, so the first hit is the form seen at that cell.
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it)
    if ((*it)->visible && screenRect(**it).contains(row, column)) return *it;
  return nullptr;
}

}  // namespace kivoran::ui
