// SPDX-License-Identifier: MIT
#pragma once
// The loaded forms in their screen order, the modal forms over them, the
// active form, and where each form lies on the screen. It owns no form: the
// toolkit loads and frees them and tells the stack.
#include <vector>

#include "ui/screen/cell_screen.h"
#include "ui/toolkit/form.h"

namespace kivoran::ui {

// The columns of a framed form's minimize and maximize buttons on the top
// line of its frame at `outer`, or -1 where it has none.
struct FrameButtons {
  int minimize = -1, maximize = -1;
};
FrameButtons frameButtons(const Form& form, Rect outer);

class WindowStack {
 public:
  explicit WindowStack(int rows) : rows_(rows) {}

  // A form that was just loaded; the first one is the main form, which stays
  // behind every other.
  void add(Form& form);
  // A form that is being unloaded: it leaves every list.
  void remove(const Form& form);
  // Brings a form to the front (the main form stays at the back).
  void raise(Form& form);
  void pushModal(Form& form) { modal_.push_back(&form); }
  void popModal(const Form& form);

  void activate(Form* form);
  // The topmost modal form, else the topmost visible form that is not
  // minimized, else the topmost visible one.
  void activateTopmost();

  Form* main() const { return main_; }
  Form* active() const { return active_; }
  bool modalUp() const { return !modal_.empty(); }
  Form* topModal() const { return modal_.empty() ? nullptr : modal_.back(); }
  // The form that takes input now: the topmost modal form, else the active
  // form while it is visible.
  Form* inputForm() const;
  // Whose menu the bar shows: the active form's while it has a visible menu
  // and no modal form is up, else the main form's.
  Form* menuOwner() const;
  bool anyVisible() const;
  // Loaded forms, back to front.
  const std::vector<Form*>& backToFront() const { return zOrder_; }
  bool contains(const Form* form) const;

  // Geometry, in screen cells.
  void setRows(int rows) { rows_ = rows; }
  int rows() const { return rows_; }
  Rect screen() const { return {0, 0, rows_, CellScreen::kColumns}; }
  Rect screenRect(const Form& form) const;
  Rect clientScreenRect(const Form& form) const;
  // Where dialogs are placed: the main form's client area while it is
  // visible, else the whole screen.
  Rect availableArea() const;
  // The topmost visible form covering a cell, or nullptr.
  Form* formAt(int row, int column) const;

 private:
  int rows_;
  std::vector<Form*> zOrder_;  // loaded forms, back to front
  std::vector<Form*> modal_;   // modal forms, outermost first
  Form* main_ = nullptr;
  Form* active_ = nullptr;
};

}  // namespace kivoran::ui
