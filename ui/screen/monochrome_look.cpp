// SPDX-License-Identifier: MIT
#include "ui/screen/monochrome_look.h"

namespace kivoran::ui {

MonochromeLook monochromeLook(const Cell& cell) {
  MonochromeLook look;
  // A frame cell stays plain even on blue, while other cells there are reversed.
  look.reverse = backgroundOf(cell.attr) != kBlack && cell.role != kWindowFrame;
  // Yellow (14) is bold, brown (6) is not.
  look.bold = foregroundOf(cell.attr) >= 8;
  look.underline = cell.role == kAccessCharacter;
  return look;
}

}  // namespace kivoran::ui
