// SPDX-License-Identifier: MIT
#include "ui/screen/text_layout.h"

#include <algorithm>

namespace kivoran::ui {

// The sign is tested before the cast, because -1 as a size_t would index far past the text.
char32_t AccessText::accessKey() const {
  return accessAt < 0 ? 0 : lowerAscii(text[static_cast<std::size_t>(accessAt)]);
}

// One pass over the UTF-8, into one string: the painter parses every
// caption on every paint.
AccessText parseAccess(std::string_view caption) {
  AccessText out;
  // A character takes at least one byte, so the caption's byte count is enough room for its
  // characters.
  out.text.reserve(caption.size());
  bool afterAmpersand = false;
  for (std::size_t i = 0; i < caption.size();) {
    const Utf8Character c = decodeCharacter(caption, i);
    i += c.length;
    // i is already past this character, so the size test asks whether something follows: an "&" at
    // the very end marks nothing and is kept as text. "Save && E&xit" becomes "Save & Exit" with
    // accessAt 8.
    if (!afterAmpersand && c.codePoint == U'&' && i < caption.size()) {
      afterAmpersand = true;
      continue;
    }
    // The index is taken before the character is appended, so it is that character's own place.
    // Only the first mark counts: "&a&b" gives "ab" with accessAt 0.
    if (afterAmpersand && c.codePoint != U'&' && out.accessAt < 0)
      out.accessAt = static_cast<int>(out.text.size());
    afterAmpersand = false;
    out.text += c.codePoint;
  }
  return out;
}

static std::vector<std::u32string> splitBreaks(std::u32string_view text) {
  // Starting with one line makes an empty text one empty line, and a break at the end leaves an
  // empty last line.
  std::vector<std::u32string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    if (ch == U'\r' || ch == U'\n') {
      // CR LF and LF CR are one break.
      if (i + 1 < text.size() && (text[i + 1] == U'\r' || text[i + 1] == U'\n') && text[i + 1] != ch) ++i;
      lines.emplace_back();
    } else {
      lines.back() += ch;
    }
  }
  return lines;
}

int textCells(std::u32string_view text) {
  int cells = 0;
  for (char32_t ch : text) cells += cellWidth(ch);
  return cells;
}

namespace {

// How many characters of `line` fit in `width` cells, with the combining
// marks of the last one; at least one, so that wrapping always moves on.
std::size_t fittingCharacters(std::u32string_view line, int width) {
  std::size_t count = 0;
  int cells = 0;
  while (count < line.size()) {
    const int next = cellWidth(line[count]);
    // A character of width 0 still fits when the cells are full, which keeps combining marks with
    // their base.
    if (cells + next > width) break;
    cells += next;
    ++count;
  }
  return std::max<std::size_t>(count, 1);
}

}  // namespace

std::vector<std::u32string> wrapText(std::u32string_view text, int width) {
  std::vector<std::u32string> out;
  const int w = width < 1 ? 1 : width;
  for (std::u32string line : splitBreaks(text)) {
    while (textCells(line) > w) {
      const std::size_t fit = fittingCharacters(line, w);
      // The search starts one past the last fitting character, so a word that exactly fills the
      // width stays whole: "hello world" at width 5 has fit 5 and its blank at 5, giving "hello"
      // and "world".
      std::size_t cut = line.rfind(U' ', fit);
      // A blank at 0 would only yield an empty line, so the line is cut at the width instead.
      if (cut == std::u32string::npos || cut == 0) {
        out.push_back(line.substr(0, fit));
        line.erase(0, fit);
      } else {
        out.push_back(line.substr(0, cut));
        // Just the one blank at the cut is dropped; further blanks begin the next line.
        line.erase(0, cut + 1);
      }
    }
    out.push_back(line);
  }
  return out;
}

std::vector<std::u32string> boxLines(std::u32string_view text) {
  std::vector<std::u32string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\r') {
      if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      lines.emplace_back();
    } else {
      // A line feed without a carriage return before it stays in the line as a character.
      lines.back() += text[i];
    }
  }
  return lines;
}

const AccessText& CaptionLayout::access(std::string_view caption, bool literal) {
  if (made_ && literal == literal_ && caption == caption_) return access_;
  caption_.assign(caption);
  literal_ = literal;
  made_ = true;
  access_ = literal ? AccessText{toUtf32(caption)} : parseAccess(caption);
  // The old lines belong to the previous caption; -1 makes lines() wrap again even at an unchanged
  // width.
  linesWidth_ = -1;
  return access_;
}

const std::vector<std::u32string>& CaptionLayout::lines(std::string_view caption, bool literal, int width) {
  // This comes before the width test because a changed caption resets linesWidth_.
  const AccessText& text = access(caption, literal);
  if (width != linesWidth_) {
    lines_ = wrapText(text.text, width);
    linesWidth_ = width;
  }
  return lines_;
}

}  // namespace kivoran::ui
