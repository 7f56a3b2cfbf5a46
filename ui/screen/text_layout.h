// SPDX-License-Identifier: MIT
#pragma once
// Laying out captions and messages: access characters and word wrap.
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "ui/screen/cell_screen.h"

namespace kivoran::ui {

// A caption with its "&" marks resolved: "&&" shows one "&", "&x" makes x
// the access character.
struct AccessText {
  std::u32string text;
  int accessAt = -1;           // position of the access character in text, or -1
  char32_t accessKey() const;  // lower case, 0 when there is none
};
AccessText parseAccess(std::string_view caption);

// The cells a text takes on the screen (see cellWidth).
int textCells(std::u32string_view text);

// Splits at line breaks (CR, LF, CR LF, LF CR) and wraps each line at blanks
// within `width` cells; a word longer than the width is cut.
std::vector<std::u32string> wrapText(std::u32string_view text, int width);

// Splits at CR (a CR LF is one break) without wrapping: the lines of a
// multi-line text box.
std::vector<std::u32string> boxLines(std::u32string_view text);

// A caption's AccessText, and its lines wrapped to a width, made again only
// when the caption (or the width) changes: every caption is painted on every
// key, and most never change. Each control and menu item keeps one.
class CaptionLayout {
 public:
  // literal: the caption as it is, with no access character.
  const AccessText& access(std::string_view caption, bool literal = false);
  const std::vector<std::u32string>& lines(std::string_view caption, bool literal, int width);

 private:
  std::string caption_;
  bool literal_ = false;
  bool made_ = false;
  AccessText access_;
  int linesWidth_ = -1;
  std::vector<std::u32string> lines_;
};

}  // namespace kivoran::ui
