// SPDX-License-Identifier: MIT
#include "ui/toolkit/control_behaviour.h"

namespace kivoran::ui {

// A kind missing here is a compiler warning (-Wswitch), an error under -Werror.
const ControlBehaviour& behaviourOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::CommandButton: return commandButtonBehaviour();
    case ControlKind::Frame: return frameBehaviour();
    case ControlKind::Label: return labelBehaviour();
    case ControlKind::OptionButton: return optionButtonBehaviour();
    case ControlKind::TextBox: return textBoxBehaviour();
    case ControlKind::ListBox: return listBoxBehaviour();
  }
  // Reached only when no case matches. The switch has no default, because one would silence the
  // warning about a missing kind.
  return labelBehaviour();
}

const ControlBehaviour& Control::behaviour() const { return behaviourOf(kind); }

// Leaves c.state as it is, so a kind whose state is read through textBox() or its siblings must
// set it in its own override.
void ControlBehaviour::load(Control& c, const ControlDesign& design) const {
  c.caption = std::string(design.caption);
}

// Disabling replaces only the text colour; the background stays.
std::uint8_t controlAttr(const Control& c) { return attribute(c.back, c.enabled ? c.fore : kDarkGrey); }

}  // namespace kivoran::ui
