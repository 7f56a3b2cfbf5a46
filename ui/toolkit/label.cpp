// SPDX-License-Identifier: MIT
// A label: a caption, word-wrapped to its rectangle and aligned left, right
// or in the middle. It takes no focus; its access key focuses the control
// after it.
#include <algorithm>
#include <vector>

#include "ui/toolkit/canvas.h"
#include "ui/toolkit/control_behaviour.h"

namespace kivoran::ui {

namespace {

class Label : public ControlBehaviour {
 public:
  void paint(const Control& c, Canvas& canvas, Rect r, bool) const override {
    std::uint8_t attr = controlAttr(c);
    canvas.fill(r, U' ', attr);
    const bool literal = c.has(kLiteral);
    const AccessText& t = c.captionLayout.access(c.caption, literal);
    const std::vector<std::u32string>& lines = c.captionLayout.lines(c.caption, literal, r.width);
    for (int i = 0; i < r.height && i < static_cast<int>(lines.size()); ++i) {
      const std::u32string& line = lines[static_cast<std::size_t>(i)];
      int len = std::min(textCells(line), r.width);
      int col = r.left;
      if (c.has(kAlignRight)) col = r.right() - len;
      if (c.has(kAlignCentre)) col = r.left + (r.width - len) / 2;
      canvas.write(r.top + i, col, line, attr, r.width);
      if (lines.size() == 1) canvas.highlightAccess(r.top, col, t, attr, len);
    }
  }
};

}  // namespace

const ControlBehaviour& labelBehaviour() {
  static const Label kind;
  return kind;
}

}  // namespace kivoran::ui
