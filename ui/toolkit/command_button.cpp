// SPDX-License-Identifier: MIT
// A command button: Click when it is pressed (its access key, a click,
// Enter or Space while it has the focus). It may be its form's Enter or Esc
// button. Three rows or more draw a box, a double one while it has the
// focus; fewer draw brackets, arrows while it has the focus.
#include <algorithm>

#include "base/control_characters.h"
#include "ui/toolkit/canvas.h"
#include "ui/toolkit/control_behaviour.h"

namespace kivoran::ui {

namespace {

class CommandButton : public ControlBehaviour {
 public:
  bool takesFocus() const override { return true; }
  bool raises(EventKind event) const override { return event != EventKind::Load; }
  AccessKeyRule accessKey() const override { return AccessKeyRule::Activates; }
  bool pushButton() const override { return true; }

  Reaction activate(Control&) const override { return Reaction::click(); }
  Reaction key(Control& c, const KeyEvent&, char32_t charCode) const override {
    return charCode == kCr || charCode == U' ' ? activate(c) : Reaction::none();
  }

  void paint(const Control& c, Canvas& canvas, Rect r, bool focused) const override {
    std::uint8_t attr = controlAttr(c);
    canvas.fill(r, U' ', attr);
    const AccessText& t = c.captionLayout.access(c.caption);
    int len = std::min(textCells(t.text), std::max(r.width - 2, 0));
    int row = r.top + (r.height - 1) / 2;
    int col = r.left + (r.width - len) / 2;
    if (r.height >= 3) {
      canvas.box(r, attr, focused);
    } else {
      canvas.put(row, col - 2, focused ? U'►' : U'[', attr);
      canvas.put(row, col + len + 1, focused ? U'◄' : U']', attr);
    }
    canvas.writeAccess(row, col, t, attr, len);
  }
};

}  // namespace

const ControlBehaviour& commandButtonBehaviour() {
  static const CommandButton kind;
  return kind;
}

}  // namespace kivoran::ui
