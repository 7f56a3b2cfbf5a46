// SPDX-License-Identifier: MIT
#pragma once
// A live form: what a design becomes when it is loaded. The model knows its
// controls, menu, focus and option groups; raising events is the toolkit's.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen/cell_screen.h"
#include "ui/screen/text_layout.h"
#include "ui/toolkit/control.h"
#include "ui/toolkit/design.h"

namespace kivoran::ui {

struct MenuItem {
  std::string name;
  int level = 0;
  int parent = -1;  // position in Form::menu, or -1 for a bar title
  std::string caption;
  char shortcut = 0;
  bool visible = true, enabled = true, checked = false;
  mutable CaptionLayout captionLayout;  // of caption, or of its part before a tab in a drop-down
};

class Form {
 public:
  explicit Form(const FormDesign& design);

  const FormDesign& design() const { return *design_; }
  std::string_view name() const { return design_->name; }
  bool framed() const { return design_->border != BorderStyle::None; }
  bool sizable() const;
  bool closeAllowed() const { return framed() && (design_->flags & kCloseAllowed); }
  bool minimizeAllowed() const { return framed() && (design_->flags & kMinButton); }
  bool maximizeAllowed() const { return framed() && (design_->flags & kMaxButton); }

  // Controls, by name and Index; -1 when there is none.
  int find(std::string_view name, int index = -1) const;
  int findMenu(std::string_view name) const;
  // The group of `control` (its kind's controls in its container, when its
  // kind is grouped: option buttons), in tab order.
  std::vector<int> optionGroup(int control) const;
  // Selects a grouped control and clears the rest of its group; false when
  // it was selected already.
  bool selectOption(int control);
  // The next control that can take the focus from `from` in tab order
  // (direction +1 or -1, wrapping), or -1.
  int nextInTabOrder(int from, int direction) const;
  int firstInTabOrder() const { return nextInTabOrder(-1, +1); }
  bool canFocus(int control) const;
  int enterButton() const { return findFlag(kEnterButton); }
  int escButton() const { return findFlag(kEscButton); }
  bool hasVisibleMenu() const;
  // Menu entries directly below `parent` (-1: the bar titles), visible or not.
  std::vector<int> menuChildren(int parent) const;
  // A control's rectangle in the form's client area.
  Rect clientRectOf(int control) const;
  bool effectivelyVisible(int control) const;

  std::string caption;
  WindowState state = WindowState::Normal;
  Rect rect;              // outer rectangle in the main form's client area (the main form: the screen)
  bool onScreen = false;  // rect counts from the screen (a dialog shown while no form is visible)
  bool centred = false;   // placed in the middle of the rows there are, again after a resize
  bool visible = false;
  int focus = -1;
  std::vector<Control> controls;
  std::vector<MenuItem> menu;

 private:
  int findFlag(std::uint32_t flag) const;

  const FormDesign* design_;
};

}  // namespace kivoran::ui
