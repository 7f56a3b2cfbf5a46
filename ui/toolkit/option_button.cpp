// SPDX-License-Identifier: MIT
// An option button: one of the group of option buttons in its container, of
// which one is selected. Being selected (its access key, a click, Space, or
// the arrows from a neighbour) raises Click when it was not selected before.
// The cursor stands in its mark.
#include "ui/toolkit/canvas.h"
#include "ui/toolkit/control_behaviour.h"

namespace kivoran::ui {

namespace {

class OptionButton : public ControlBehaviour {
 public:
  bool takesFocus() const override { return true; }
  bool raises(EventKind event) const override { return event != EventKind::Load; }
  AccessKeyRule accessKey() const override { return AccessKeyRule::Activates; }
  bool grouped() const override { return true; }

  // The button the design marks is selected without Click.
  void load(Control& c, const ControlDesign& design) const override {
    ControlBehaviour::load(c, design);
    c.state = OptionButtonState{(design.flags & kSelected) != 0};
  }

  Reaction activate(Control&) const override { return Reaction::select(); }
  Reaction key(Control& c, const KeyEvent&, char32_t charCode) const override {
    return charCode == U' ' ? activate(c) : Reaction::none();
  }

  void paint(const Control& c, Canvas& canvas, Rect r, bool) const override {
    std::uint8_t attr = controlAttr(c);
    canvas.fill(r, U' ', attr);
    int row = r.top + (r.height - 1) / 2;
    canvas.write(row, r.left, c.optionButton().selected ? U"(•)" : U"( )", attr, r.width);
    if (r.width > 4)
      canvas.writeAccess(row, r.left + 4, c.captionLayout.access(c.caption), attr, r.width - 4);
  }
  std::optional<ControlCell> caret(const Control& c) const override {
    return ControlCell{(c.rect.height - 1) / 2, 1};
  }
};

}  // namespace

const ControlBehaviour& optionButtonBehaviour() {
  static const OptionButton kind;
  return kind;
}

}  // namespace kivoran::ui
