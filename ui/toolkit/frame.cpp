// SPDX-License-Identifier: MIT
// A frame: a single-line box with its caption in the top line, holding the
// controls that name it as their container (an option group). It is drawn
// before them and takes no focus; its access key focuses the control after it.
#include "ui/toolkit/canvas.h"
#include "ui/toolkit/control_behaviour.h"

namespace kivoran::ui {

namespace {

class Frame : public ControlBehaviour {
 public:
  bool drawnBehind() const override { return true; }

  void paint(const Control& c, Canvas& canvas, Rect r, bool) const override {
    std::uint8_t attr = controlAttr(c);
    canvas.fill(r, U' ', attr);
    canvas.box(r, attr, false);
    if (!c.caption.empty())
      canvas.writeAccess(r.top, r.left + 1, c.captionLayout.access(c.caption), attr, r.width - 2);
  }
};

}  // namespace

const ControlBehaviour& frameBehaviour() {
  static const Frame kind;
  return kind;
}

}  // namespace kivoran::ui
