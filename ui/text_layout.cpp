/*
 * Turns strings into what can be drawn in character cells: captions lose their ampersand markers,
 * and text is split into lines. Wrapping measures in cells, not characters, since a wide character
 * takes two and a combining mark none. It splits at line breaks first, then cuts each piece that
 * is still too wide.
 */
#include "ui/text_layout.h"

#include <algorithm>

namespace kivoran::ui {

char32_t AccessText::accessKey() const {
  return accessAt < 0 ? 0 : lowerAscii(text[static_cast<std::size_t>(accessAt)]);
}

AccessText parseAccess(std::string_view caption) {
  AccessText out;
  std::u32string raw = toUtf32(caption);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == U'&' && i + 1 < raw.size()) {
      ++i;
      // The first marked letter wins; later markers are dropped without moving it. A doubled
      // ampersand gives a literal one, and a final one stays as text. "Save &As" becomes "Save As"
      // with accessAt 5.
      if (raw[i] != U'&' && out.accessAt < 0) out.accessAt = static_cast<int>(out.text.size());
    }
    out.text += raw[i];
  }
  return out;
}

static std::vector<std::u32string> splitBreaks(std::u32string_view text) {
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
      // The search includes position fit itself, so a word that exactly fills the width stays
      // whole: "hello world" at width 5 gives "hello" and "world".
      std::size_t cut = line.rfind(U' ', fit);
      if (cut == std::u32string::npos || cut == 0) {
        out.push_back(line.substr(0, fit));
        line.erase(0, fit);
      } else {
        out.push_back(line.substr(0, cut));
        line.erase(0, cut + 1);
      }
    }
    out.push_back(line);
  }
  return out;
}

// Unlike wrapText, only CR or CR LF ends a line here; a lone LF stays in the line as a character.
std::vector<std::u32string> boxLines(std::u32string_view text) {
  std::vector<std::u32string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\r') {
      if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

}  // namespace kivoran::ui
