// SPDX-License-Identifier: MIT
#include "ui/toolkit/form.h"

#include <algorithm>

#include "base/ascii.h"
#include "ui/toolkit/control_behaviour.h"

namespace kivoran::ui {

// Builds a live form from its design and answers the questions the dispatcher asks about it: which
// control has a name, what can take the focus, where Tab goes next and where a control lies.
// Controls and menu entries sit in vectors in table order and refer to each other by index, with
// -1 for no container or parent, so reordering or removing elements would break those links.
// Visibility and position are worked out by climbing the container links on each call, so a change
// to a frame takes effect at once. The form keeps a pointer to its design, which must therefore
// outlive it.
Form::Form(const FormDesign& design)
    : caption(design.caption),
      state(design.state),
      rect{design.top, design.left, design.height, design.width},
      design_(&design) {
  for (const ControlDesign& d : design.controls) {
    Control c;
    c.name = std::string(d.name);
    c.index = d.index;
    c.kind = d.kind;
    c.rect = {d.top, d.left, d.height, d.width};
    c.tabIndex = d.tabIndex;
    c.visible = (d.flags & kHidden) == 0;
    c.enabled = (d.flags & kDisabled) == 0;
    c.tabStop = c.behaviour().takesFocus() && (d.flags & kNoTabStop) == 0;
    c.back = d.back;
    c.fore = d.fore;
    c.flags = d.flags;
    c.behaviour().load(c, d);
    controls.push_back(std::move(c));
  }
  // Containers are resolved in a second pass because a control may stand before its frame in the
  // table. Both tables share the same index, as each design row made exactly one control.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    std::string_view container = design.controls[i].container;
    if (!container.empty()) controls[i].container = find(container);
  }
  // Holds the index of the latest entry at each level. For the levels 0, 1, 0, 1 the parents come
  // out as -1, 0, -1 and 2. Clamping the level to 0..2 keeps it inside this vector.
  std::vector<int> lastAtLevel(3, -1);
  for (const MenuDesign& d : design.menu) {
    MenuItem m;
    m.name = std::string(d.name);
    m.level = std::clamp(d.level, 0, 2);
    m.parent = m.level == 0 ? -1 : lastAtLevel[static_cast<std::size_t>(m.level - 1)];
    m.caption = std::string(d.caption);
    m.shortcut = d.shortcut;
    m.visible = (d.flags & kMenuHidden) == 0;
    m.enabled = (d.flags & kMenuDisabled) == 0;
    m.checked = (d.flags & kMenuChecked) != 0;
    lastAtLevel[static_cast<std::size_t>(m.level)] = static_cast<int>(menu.size());
    menu.push_back(std::move(m));
  }
}

bool Form::sizable() const {
  auto b = design_->border;
  return b == BorderStyle::SingleSizable || b == BorderStyle::DoubleSizable || b == BorderStyle::BlankSizable;
}

// A negative index matches any element, so for a control array it yields the first one in the
// table. The result is -1 when nothing matches.
int Form::find(std::string_view wanted, int index) const {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    if (equalsIgnoringCase(c.name, wanted) && (index < 0 || c.index == index)) return static_cast<int>(i);
  }
  return -1;
}

int Form::findMenu(std::string_view wanted) const {
  for (std::size_t i = 0; i < menu.size(); ++i)
    if (equalsIgnoringCase(menu[i].name, wanted)) return static_cast<int>(i);
  return -1;
}

int Form::findFlag(std::uint32_t flag) const {
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i].behaviour().pushButton() && controls[i].has(flag)) return static_cast<int>(i);
  return -1;
}

// A control that is not grouped forms a group of its own. Otherwise the group is every control of
// the same kind in the same container, by tab index, with ties left in table order.
std::vector<int> Form::optionGroup(int control) const {
  std::vector<int> group;
  const Control& member = controls[static_cast<std::size_t>(control)];
  if (!member.behaviour().grouped()) return {control};
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i].kind == member.kind && controls[i].container == member.container)
      group.push_back(static_cast<int>(i));
  std::stable_sort(group.begin(), group.end(), [this](int a, int b) {
    return controls[static_cast<std::size_t>(a)].tabIndex < controls[static_cast<std::size_t>(b)].tabIndex;
  });
  return group;
}

// Returns false when the option was already selected; callers raise Click only on true, so
// choosing it again raises none.
bool Form::selectOption(int control) {
  Control& chosen = controls[static_cast<std::size_t>(control)];
  if (chosen.optionButton().selected) return false;
  for (int member : optionGroup(control))
    controls[static_cast<std::size_t>(member)].optionButton().selected = false;
  // The chosen option is part of its own group and was just cleared with the rest, so it has to be
  // set after the loop.
  chosen.optionButton().selected = true;
  return true;
}

bool Form::effectivelyVisible(int control) const {
  for (int i = control; i >= 0; i = controls[static_cast<std::size_t>(i)].container)
    if (!controls[static_cast<std::size_t>(i)].visible) return false;
  return true;
}

// Tab stops play no part here: a control that Tab skips can still be focused by a mouse click. Any
// index out of range, -1 included, gives false.
bool Form::canFocus(int control) const {
  if (control < 0 || control >= static_cast<int>(controls.size())) return false;
  const Control& c = controls[static_cast<std::size_t>(control)];
  return c.behaviour().takesFocus() && c.enabled && effectivelyVisible(control);
}

// Returns the stop after or before the given control, wrapping at the ends, or -1 if there are no
// stops. When the control is the only stop, it is returned itself.
int Form::nextInTabOrder(int from, int direction) const {
  // Tab stops in tab-index order; an option button is a stop only while selected.
  std::vector<int> stops;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    if (!canFocus(static_cast<int>(i)) || !c.tabStop) continue;
    if (c.behaviour().grouped() && !c.optionButton().selected) {
      auto group = optionGroup(static_cast<int>(i));
      bool anySelected = std::any_of(group.begin(), group.end(), [this](int g) {
        return controls[static_cast<std::size_t>(g)].optionButton().selected;
      });
      // In a group with nothing selected, the first member by tab index stands in as the stop, so
      // that Tab can still reach the group.
      if (anySelected || group.front() != static_cast<int>(i)) continue;
    }
    stops.push_back(static_cast<int>(i));
  }
  if (stops.empty()) return -1;
  std::stable_sort(stops.begin(), stops.end(), [this](int a, int b) {
    return controls[static_cast<std::size_t>(a)].tabIndex < controls[static_cast<std::size_t>(b)].tabIndex;
  });
  auto at = std::find(stops.begin(), stops.end(), from);
  if (at == stops.end()) {
    // With no focus yet, going forward starts at the first stop and going backward at the last.
    if (from < 0) return direction > 0 ? stops.front() : stops.back();
    // From a control that is no stop: the next stop by tab index.
    int tab = controls[static_cast<std::size_t>(from)].tabIndex;
    // With stops at tab indexes 1, 4 and 7, a label at 5 leads forward to 7 and backward to 4;
    // from 8, forward wraps to 1.
    for (int s : stops)
      if (direction > 0 ? controls[static_cast<std::size_t>(s)].tabIndex > tab : false) return s;
    if (direction < 0) {
      for (auto it = stops.rbegin(); it != stops.rend(); ++it)
        if (controls[static_cast<std::size_t>(*it)].tabIndex < tab) return *it;
      return stops.back();
    }
    return stops.front();
  }
  auto pos = at - stops.begin();
  auto n = static_cast<long>(stops.size());
  // The remainder of a negative number is negative in C++, so n is added before the second one:
  // stepping back from position 0 of 3 gives 2.
  return stops[static_cast<std::size_t>(((pos + direction) % n + n) % n)];
}

bool Form::hasVisibleMenu() const {
  return std::any_of(menu.begin(), menu.end(), [](const MenuItem& m) { return m.level == 0 && m.visible; });
}

// Lists direct children only, hidden ones included, in table order. A parent of -1 gives the
// titles of the menu bar.
std::vector<int> Form::menuChildren(int parent) const {
  std::vector<int> out;
  for (std::size_t i = 0; i < menu.size(); ++i)
    if (menu[i].parent == parent) out.push_back(static_cast<int>(i));
  return out;
}

// A control in a frame is placed relative to the cell inside the frame's border, hence the 1 added
// at each level. One at (1, 1) in a frame at (2, 3) lands at (4, 5); its size is not clipped to
// the frame.
Rect Form::clientRectOf(int control) const {
  const Control& c = controls[static_cast<std::size_t>(control)];
  Rect r = c.rect;
  if (c.container >= 0) {
    Rect outer = clientRectOf(c.container);
    r.top += outer.top + 1;
    r.left += outer.left + 1;
  }
  return r;
}

}  // namespace kivoran::ui
