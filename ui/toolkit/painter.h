// SPDX-License-Identifier: MIT
#pragma once
// Draws the desktop, the forms back to front, the menu bar, any open menu
// and the cursor into a cell screen, from read-only views of the toolkit's
// state. Every control draws itself (its ControlBehaviour) through a clip
// rectangle: its form's client area, and the inside of the frame that holds it.
#include "ui/screen/text_layout.h"
#include "ui/toolkit/canvas.h"
#include "ui/toolkit/menu_navigator.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window_stack.h"

namespace kivoran::ui {

// The two appearance settings the painter uses.
struct Appearance {
  int fillCharacter = 176;  // the desktop's; 0: the captured screen
  int activeFrameBackground = 0;
};

class Painter {
 public:
  Painter(CellScreen& screen, const WindowStack& windows, Appearance appearance,
          const CellScreen& capturedDesktop, const OpenMenu* openMenu)
      : screen_(screen),
        canvas_(screen),
        windows_(windows),
        appearance_(appearance),
        capturedDesktop_(capturedDesktop),
        openMenu_(openMenu) {}
  void paint();

 private:
  void desktop();
  void form(const Form& form);
  void frame(const Form& form, Rect outer);
  void control(const Form& form, int index, Rect client);
  Rect controlClip(const Form& form, int index, Rect client) const;
  void menuBar();
  void openMenus();
  void menuBox(std::span<const MenuItem> menu, const std::vector<int>& entries, Rect box, int selected);
  void controlMenu(const OpenMenu& menu);
  void cursor();
  bool isActive(const Form& form) const;

  CellScreen& screen_;
  Canvas canvas_;  // all drawing but the desktop's and the cursor's
  const WindowStack& windows_;
  Appearance appearance_;
  const CellScreen& capturedDesktop_;
  const OpenMenu* openMenu_;
};

}  // namespace kivoran::ui
