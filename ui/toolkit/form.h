#pragma once
// A live form: what a design becomes when it is loaded. The model knows its
// controls, menu, focus and option groups; raising events is the toolkit's.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen/cell_screen.h"
#include "ui/toolkit/design.h"
#include "ui/screen/text_layout.h"

namespace kivoran::ui {

struct Control {
  std::string name;
  int index = -1;  // element of a control array, or -1
  ControlKind kind = ControlKind::Label;
  int container = -1;  // position in Form::controls of the frame holding it, or -1
  Rect rect;           // in the container's client area
  int tabIndex = 0;
  std::string caption;
  std::u32string text;  // text box contents
  bool value = false;   // option button selected
  bool visible = true, enabled = true, tabStop = true;
  int back = kLightGrey, fore = kBlack;
  std::uint32_t flags = 0;
  // Editing state of a text box: the caret (a position in text), the first
  // shown cell column, and the first shown line of a multi-line box.
  std::size_t caret = 0;
  std::size_t scroll = 0;
  std::size_t topLine = 0;
  mutable CaptionLayout captionLayout;  // the painter's, of caption

  bool takesFocus() const {
    return kind == ControlKind::CommandButton || kind == ControlKind::OptionButton ||
           kind == ControlKind::TextBox;
  }
  bool has(std::uint32_t flag) const { return (flags & flag) != 0; }
};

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
  // The option buttons of the group of `control`, in tab order.
  std::vector<int> optionGroup(int control) const;
  // Selects an option button and clears the rest of its group; false when it
  // was selected already.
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
  Rect rect;  // outer rectangle in the main form's client area (the main form: the screen)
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
