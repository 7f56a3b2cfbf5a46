#include "ui/toolkit/text_box.h"

#include "base/control_characters.h"
#include "ui/screen/text_layout.h"

#include <algorithm>
#include <vector>

namespace kivoran::ui {

namespace {

struct LineSpan {
  std::size_t start, length;
};

// Lines of a multi-line box as spans of its text; CR (or CR LF) ends a line.
std::vector<LineSpan> lineSpans(const std::u32string& text) {
  std::vector<LineSpan> spans;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != U'\r') continue;
    spans.push_back({start, i - start});
    if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    start = i + 1;
  }
  spans.push_back({start, text.size() - start});
  return spans;
}

std::size_t lineOf(const std::vector<LineSpan>& spans, std::size_t caret) {
  std::size_t line = 0;
  while (line + 1 < spans.size() && spans[line + 1].start <= caret) ++line;
  return line;
}

// The line the caret is on, as a span of the text (the whole text of a
// single-line box).
LineSpan caretLine(const Control& box) {
  if (!box.has(kMultiLine)) return {0, box.text.size()};
  auto spans = lineSpans(box.text);
  return spans[lineOf(spans, box.caret)];
}

std::size_t cellsOf(std::u32string_view text) { return static_cast<std::size_t>(textCells(text)); }

}  // namespace

// The horizontal scroll counts cells, so that wide characters scroll as
// they are drawn; the caret's character is kept wholly inside the box.
void keepCaretVisible(Control& box) {
  Rect area = textArea(box);
  auto width = static_cast<std::size_t>(std::max(area.width, 1));
  auto height = static_cast<std::size_t>(std::max(area.height, 1));
  if (box.has(kMultiLine)) {
    auto spans = lineSpans(box.text);
    std::size_t line = lineOf(spans, box.caret);
    if (line < box.topLine) box.topLine = line;
    if (line >= box.topLine + height) box.topLine = line - height + 1;
  }
  const LineSpan line = caretLine(box);
  const std::u32string_view text(box.text);
  std::size_t column = cellsOf(text.substr(line.start, box.caret - line.start));
  std::size_t caretWidth = 1;
  if (box.caret < line.start + line.length) caretWidth = std::max(cellsOf(text.substr(box.caret, 1)), std::size_t{1});
  if (column < box.scroll) box.scroll = column;
  if (column + caretWidth > box.scroll + width) box.scroll = column + caretWidth - width;
}

namespace {

// Combining marks belong to the character before them: the caret never
// stands between a character and its marks.
bool isMark(const Control& box, std::size_t at) { return at < box.text.size() && cellWidth(box.text[at]) == 0; }

void moveLines(Control& box, long delta) {
  auto spans = lineSpans(box.text);
  std::size_t line = lineOf(spans, box.caret);
  std::size_t column = box.caret - spans[line].start;
  long target = std::clamp(static_cast<long>(line) + delta, 0L, static_cast<long>(spans.size()) - 1);
  const LineSpan& to = spans[static_cast<std::size_t>(target)];
  box.caret = to.start + std::min(column, to.length);
}

void eraseAt(Control& box, std::size_t at) {
  std::size_t count = 1;
  // A character goes with its combining marks.
  while (at > 0 && isMark(box, at)) --at;
  while (isMark(box, at + count)) ++count;
  // A CR LF is removed as one line break.
  if (box.text[at] == U'\r' && at + 1 < box.text.size() && box.text[at + 1] == U'\n') count = 2;
  if (box.text[at] == U'\n' && at > 0 && box.text[at - 1] == U'\r') {
    --at;
    count = 2;
  }
  box.text.erase(at, count);
  box.caret = at;
}

}  // namespace

Rect textArea(const Control& box) {
  Rect r{0, 0, box.rect.height, box.rect.width};
  // A border needs three rows; a one-row box shows its text without it.
  if (box.has(kBordered) && box.rect.height >= 3) r = {1, 1, box.rect.height - 2, box.rect.width - 2};
  if (box.has(kMultiLine)) {
    if (box.has(kVScroll)) r.width -= 1;
    if (box.has(kHScroll)) r.height -= 1;
  } else {
    // A single-line box shows its one line in the middle row.
    r.top += std::max(r.height - 1, 0) / 2;
    r.height = 1;
  }
  r.height = std::max(r.height, 0);
  r.width = std::max(r.width, 0);
  return r;
}

bool insertsText(const Control& box, char32_t charCode) {
  return charCode >= U' ' || (box.has(kMultiLine) && charCode == kCr);
}

bool insertAtCaret(Control& box, char32_t ch) {
  if (box.text.size() >= kLongestTypedText) return false;
  box.text.insert(box.caret, 1, ch);
  ++box.caret;
  return true;
}

void editTextBox(Control& box, const KeyEvent& key, char32_t charCode) {
  bool multi = box.has(kMultiLine);
  std::size_t size = box.text.size();
  if (insertsText(box, charCode)) {
    insertAtCaret(box, charCode);
  } else if (charCode == kBackspace || (charCode == 0 && key.key == Key::Backspace && !key.alt)) {
    if (box.caret > 0) eraseAt(box, box.caret - 1);
  } else if (charCode == 0 && !key.alt) {
    auto page = static_cast<long>(std::max(textArea(box).height, 1));
    switch (key.key) {
      case Key::Delete:
        if (box.caret < size) eraseAt(box, box.caret);
        break;
      case Key::Left:
        if (box.caret > 0) --box.caret;
        while (box.caret > 0 && isMark(box, box.caret)) --box.caret;
        if (box.caret > 0 && box.text[box.caret] == U'\n' && box.text[box.caret - 1] == U'\r') --box.caret;
        break;
      case Key::Right:
        if (box.caret < size) ++box.caret;
        while (isMark(box, box.caret)) ++box.caret;
        if (box.caret < size && box.text[box.caret] == U'\n' && box.text[box.caret - 1] == U'\r') ++box.caret;
        break;
      case Key::Home:
        box.caret = multi ? lineSpans(box.text)[lineOf(lineSpans(box.text), box.caret)].start : 0;
        break;
      case Key::End:
        if (multi) {
          auto spans = lineSpans(box.text);
          const LineSpan& line = spans[lineOf(spans, box.caret)];
          box.caret = line.start + line.length;
        } else {
          box.caret = size;
        }
        break;
      case Key::Up: if (multi) moveLines(box, -1); break;
      case Key::Down: if (multi) moveLines(box, +1); break;
      case Key::PageUp: if (multi) moveLines(box, -page); break;
      case Key::PageDown: if (multi) moveLines(box, +page); break;
      default: break;
    }
  }
  keepCaretVisible(box);
}

void placeCaret(Control& box, int row, int column) {
  Rect area = textArea(box);
  LineSpan line{0, box.text.size()};
  if (box.has(kMultiLine)) {
    auto spans = lineSpans(box.text);
    line = spans[std::min(static_cast<std::size_t>(std::max(row - area.top, 0)) + box.topLine, spans.size() - 1)];
  }
  // The character whose cells hold the column clicked, or the line's end.
  const std::size_t target = static_cast<std::size_t>(std::max(column - area.left, 0)) + box.scroll;
  std::size_t cells = 0;
  box.caret = line.start;
  while (box.caret < line.start + line.length) {
    const auto width = static_cast<std::size_t>(cellWidth(box.text[box.caret]));
    if (width > 0 && cells + width > target) break;
    cells += width;
    ++box.caret;
  }
  while (box.caret > line.start && isMark(box, box.caret)) --box.caret;
  keepCaretVisible(box);
}

std::pair<int, int> caretCell(const Control& box) {
  Rect area = textArea(box);
  std::size_t line = 0;
  if (box.has(kMultiLine)) line = lineOf(lineSpans(box.text), box.caret);
  const LineSpan span = caretLine(box);
  const std::size_t column = cellsOf(std::u32string_view(box.text).substr(span.start, box.caret - span.start));
  return {area.top + static_cast<int>(line) - static_cast<int>(box.topLine),
          area.left + static_cast<int>(column) - static_cast<int>(box.scroll)};
}

}  // namespace kivoran::ui
