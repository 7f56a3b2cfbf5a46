// SPDX-License-Identifier: MIT
#pragma once
// Form designs as plain data: a form is a table of geometry, colours, flags,
// controls and menu entries. The toolkit builds a live form from its design
// each time the form is loaded.
#include <cstdint>
#include <span>
#include <string_view>

#include "base/ascii.h"

namespace kivoran::ui {

enum class ControlKind : std::uint8_t { CommandButton, Frame, Label, OptionButton, TextBox, ListBox };

// Design flags of a control. A control is visible, enabled and (if it can
// take the focus) a tab stop unless a flag says otherwise.
enum ControlFlag : std::uint32_t {
  kHidden = 1u << 0,
  kDisabled = 1u << 1,
  kNoTabStop = 1u << 2,
  kSelected = 1u << 3,     // option button selected at design
  kEnterButton = 1u << 4,  // command button activated by Enter anywhere in the form
  kEscButton = 1u << 5,    // command button activated by Esc
  kMultiLine = 1u << 6,    // text box
  kBordered = 1u << 7,     // text box or list with a single-line border
  kHScroll = 1u << 8,      // multi-line text box scroll bars
  kVScroll = 1u << 9,      // (the vertical one also a list's)
  kAlignRight = 1u << 10,  // label alignment (left by default)
  kAlignCentre = 1u << 11,
  kLiteral = 1u << 12,  // label shows "&" as it is (a message box's text)
};

struct ControlDesign {
  std::string_view name;
  ControlKind kind;
  int top, left, height, width;  // character cells in the container's client area
  int tabIndex;
  std::string_view caption;  // caption, or initial text of a text box
  int back, fore;            // colours of the PC palette
  std::uint32_t flags = 0;
  int index = -1;                   // element of a control array, or -1
  std::string_view container = {};  // a frame's name; empty for the form itself
};

enum MenuFlag : std::uint32_t {
  kMenuHidden = 1u << 0,
  kMenuDisabled = 1u << 1,
  kMenuChecked = 1u << 2,
};

// A menu entry. Level 0 is a title on the menu bar, 1 an entry of its
// drop-down, 2 an entry of a submenu; an entry belongs to the nearest entry
// of the level above it that comes before it in the table. A TAB in the
// caption separates the shortcut text shown at the right.
struct MenuDesign {
  std::string_view name;
  int level;
  std::string_view caption;
  char shortcut = 0;  // Ctrl with this lower-case letter, or 0
  std::uint32_t flags = 0;
};

enum class BorderStyle : std::uint8_t {
  None = 0,
  Single = 1,
  SingleSizable = 2,
  Double = 3,
  DoubleSizable = 4,
  Blank = 5,
  BlankSizable = 6
};
enum class WindowState : std::uint8_t { Normal = 0, Minimized = 1, Maximized = 2 };

enum FormFlag : std::uint32_t {
  kCloseAllowed = 1u << 0,
  kMinButton = 1u << 1,
  kMaxButton = 1u << 2,
  kVisibleAtDesign = 1u << 3,
};

struct FormDesign {
  std::string_view name;
  std::string_view caption;
  int top, left, height, width;  // outer rectangle, in the main form's client area
  BorderStyle border;
  WindowState state;
  int back, fore;
  std::uint32_t flags;
  std::span<const ControlDesign> controls = {};
  std::span<const MenuDesign> menu = {};
};

// Whether a design table names a control or a menu entry (ignoring case):
// form modules check at compile time that the names they export exist.
constexpr bool hasControl(std::span<const ControlDesign> controls, std::string_view name) {
  for (const ControlDesign& c : controls)
    if (equalsIgnoringCase(c.name, name)) return true;
  return false;
}
constexpr bool hasMenuEntry(std::span<const MenuDesign> menu, std::string_view name) {
  for (const MenuDesign& m : menu)
    if (equalsIgnoringCase(m.name, name)) return true;
  return false;
}

}  // namespace kivoran::ui
