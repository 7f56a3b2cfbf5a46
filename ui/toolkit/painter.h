#pragma once
// Draws the desktop, the forms back to front, the menu bar, any open menu
// and the cursor into a cell screen, from read-only views of the toolkit's
// state. Every control is drawn through a clip rectangle: its form's client
// area, and the inside of the frame that holds it.
#include "ui/screen/text_layout.h"
#include "ui/toolkit/toolkit.h"

namespace kivoran::ui {

class Painter {
 public:
  Painter(CellScreen& screen, const WindowStack& windows, const Appearance& appearance,
          const CellScreen& capturedDesktop, const OpenMenu* openMenu)
      : screen_(screen),
        windows_(windows),
        appearance_(appearance),
        capturedDesktop_(capturedDesktop),
        openMenu_(openMenu),
        clip_(screen.bounds()) {}
  void paint();

 private:
  void desktop();
  void form(const Form& form);
  void frame(const Form& form, Rect outer);
  void control(const Form& form, int index, Rect client);
  Rect controlClip(const Form& form, int index, Rect client) const;
  void label(const Control& c, Rect r);
  void commandButton(const Control& c, Rect r, bool focused);
  void optionButton(const Control& c, Rect r);
  void textBox(const Control& c, Rect r);
  void frameControl(const Control& c, Rect r);
  void menuBar();
  void openMenus();
  void menuBox(std::span<const MenuItem> menu, const std::vector<int>& entries, Rect box, int selected);
  void controlMenu(const OpenMenu& menu);
  void cursor();

  // All drawing goes through put(), which keeps to the clip rectangle.
  void put(int row, int column, char32_t ch, std::uint8_t attr);
  void fill(Rect r, char32_t ch, std::uint8_t attr);
  void box(Rect r, std::uint8_t attr, bool doubleLine);
  // Writes text cut at `width` cells, leaving out its first `skip` cells:
  // a wide character takes two cells, a combining mark goes on the cell of
  // the character before it, and a byte that was not UTF-8 shows as U+FFFD.
  // Returns the cells written.
  int write(int row, int column, std::u32string_view text, std::uint8_t attr, int width = 1 << 20, int skip = 0);
  // Writes a caption with its access character highlighted.
  void writeAccess(int row, int column, const AccessText& caption, std::uint8_t attr, int width);
  // Colours the access character of a caption written at row, column.
  void highlightAccess(int row, int column, const AccessText& text, std::uint8_t attr, int width);
  bool isActive(const Form& form) const;

  CellScreen& screen_;
  const WindowStack& windows_;
  const Appearance& appearance_;
  const CellScreen& capturedDesktop_;
  const OpenMenu* openMenu_;
  Rect clip_;
};

}  // namespace kivoran::ui
