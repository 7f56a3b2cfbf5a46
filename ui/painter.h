#pragma once
// Draws the desktop, the forms in their order, the menu bar and any open
// menu into the toolkit's cell screen.
#include "ui/toolkit.h"

namespace kivoran::ui {

class Painter {
 public:
  explicit Painter(Toolkit& toolkit) : tk_(toolkit), screen_(toolkit.screen_) {}
  void paint();

 private:
  void desktop();
  void form(const Form& form);
  void frame(const Form& form, Rect outer);
  void control(const Form& form, int index, Rect client);
  void label(const Control& c, Rect r);
  void commandButton(const Control& c, Rect r, bool focused);
  void optionButton(const Control& c, Rect r);
  void textBox(const Control& c, Rect r);
  void frameControl(const Control& c, Rect r);
  void menuBar();
  void openMenus();
  void menuBox(const Form& owner, const std::vector<int>& entries, Rect box, int selected);
  void controlMenu(const Form& form);
  void cursor();

  void fill(Rect r, char32_t ch, std::uint8_t attr);
  void box(Rect r, std::uint8_t attr, bool doubleLine);
  // Writes text clipped to `width` columns; returns the columns written.
  int write(int row, int column, std::u32string_view text, std::uint8_t attr, int width = 1 << 20);
  // Writes a caption with its access character highlighted.
  void writeAccess(int row, int column, const std::string& caption, std::uint8_t attr, int width,
                   bool literal = false);

  Toolkit& tk_;
  CellScreen& screen_;
};

}  // namespace kivoran::ui
