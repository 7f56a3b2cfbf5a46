// SPDX-License-Identifier: MIT
#include "ui/toolkit/text_box.h"

#include <algorithm>
#include <vector>

#include "base/control_characters.h"
#include "base/utf8.h"
#include "ui/screen/text_layout.h"
#include "ui/toolkit/canvas.h"
#include "ui/toolkit/control_behaviour.h"

namespace kivoran::ui {

namespace {

// Edits and draws a text box whose state is one flat string, a caret index into it, a first
// visible line and a horizontal scroll in cells. Lines are not stored: lineSpans cuts them from
// the text when they are needed, so spans go stale as soon as the text changes. A key comes
// through TextBox::key into editTextBox and a click into placeCaret, and both finish with
// keepCaretVisible, which brings the scroll back in line with the caret. Pasted characters put
// that step off until pasteEnded. caretCell and paint then turn the same state into cells, both by
// way of textArea.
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
    // Steps over the LF of a pair so that it does not begin the next line. An LF without a CR
    // before it ends no line.
    if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    start = i + 1;
  }
  // Pushed even when empty, so there is at least one span and size() - 1 is a valid index.
  // "ab\r\ncd" gives {0, 2} and {4, 2}; "ab\r" gives {0, 2} and {3, 0}.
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
  const TextBoxState& s = box.textBox();
  if (!box.has(kMultiLine)) return {0, s.text.size()};
  auto spans = lineSpans(s.text);
  return spans[lineOf(spans, s.caret)];
}

std::size_t cellsOf(std::u32string_view text) { return static_cast<std::size_t>(textCells(text)); }

}  // namespace

// The horizontal scroll counts cells, so that wide characters scroll as
// they are drawn; the caret's character is kept wholly inside the box.
void keepCaretVisible(Control& box) {
  TextBoxState& s = box.textBox();
  Rect area = textArea(box);
  auto width = static_cast<std::size_t>(std::max(area.width, 1));
  // At least 1: with a height of 0 the scroll below would put topLine one past the caret's line.
  auto height = static_cast<std::size_t>(std::max(area.height, 1));
  if (box.has(kMultiLine)) {
    auto spans = lineSpans(s.text);
    std::size_t line = lineOf(spans, s.caret);
    if (line < s.topLine) s.topLine = line;
    if (line >= s.topLine + height) s.topLine = line - height + 1;
  }
  const LineSpan line = caretLine(box);
  const std::u32string_view text(s.text);
  std::size_t column = cellsOf(text.substr(line.start, s.caret - line.start));
  // At the end of the line the caret needs one cell; elsewhere it needs the cells of the character
  // it stands on.
  std::size_t caretWidth = 1;
  if (s.caret < line.start + line.length)
    caretWidth = std::max(cellsOf(text.substr(s.caret, 1)), std::size_t{1});
  if (column < s.scroll) s.scroll = column;
  // With width 10 and scroll 0, a caret at column 12 gives scroll 3 and stands in the last cell;
  // on a character two cells wide it gives 4.
  if (column + caretWidth > s.scroll + width) s.scroll = column + caretWidth - width;
}

namespace {

// Combining marks belong to the character before them: the caret never
// stands between a character and its marks.
bool isMark(const TextBoxState& s, std::size_t at) {
  // The bounds test lets callers ask about the position after the last character, where the caret
  // may stand.
  return at < s.text.size() && cellWidth(s.text[at]) == 0;
}

void moveLines(TextBoxState& s, long delta) {
  auto spans = lineSpans(s.text);
  std::size_t line = lineOf(spans, s.caret);
  std::size_t column = s.caret - spans[line].start;
  long target = std::clamp(static_cast<long>(line) + delta, 0L, static_cast<long>(spans.size()) - 1);
  const LineSpan& to = spans[static_cast<std::size_t>(target)];
  // The column counts characters and is not remembered: going from column 6 to a line of 3
  // characters leaves the caret at its end, and the next move starts from 3.
  s.caret = to.start + std::min(column, to.length);
}

// Removes the whole unit that holds index `at`, which must be inside the text. Backspace passes
// the index before the caret, which may be a mark or the LF of a pair, so the start is first moved
// back to where the unit begins.
void eraseAt(TextBoxState& s, std::size_t at) {
  std::size_t count = 1;
  // A character goes with its combining marks.
  while (at > 0 && isMark(s, at)) --at;
  while (isMark(s, at + count)) ++count;
  // A CR LF is removed as one line break.
  if (s.text[at] == U'\r' && at + 1 < s.text.size() && s.text[at + 1] == U'\n') count = 2;
  if (s.text[at] == U'\n' && at > 0 && s.text[at - 1] == U'\r') {
    --at;
    count = 2;
  }
  s.text.erase(at, count);
  s.caret = at;
}

}  // namespace

// The result is relative to the box's own corner. Border, then scroll bars, then the floors at
// zero are applied in turn: a bordered multi-line box of 10 by 40 with both bars leaves 7 by 37 at
// 1, 1.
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

// A charCode of 0 fails here, which is what lets editTextBox go on to the arrow and editing keys.
bool insertsText(const Control& box, char32_t charCode) {
  return charCode >= U' ' || (box.has(kMultiLine) && charCode == kCr);
}

bool insertAtCaret(Control& box, char32_t ch) {
  TextBoxState& s = box.textBox();
  // Not an equality test, because setText can leave a text already longer than the limit.
  if (s.text.size() >= kLongestTypedText) return false;
  s.text.insert(s.caret, 1, ch);
  ++s.caret;
  return true;
}

// Tries text first, then Backspace, then the keys that produce no character and come without Alt.
// Only insertion and erasing set `changed`, so a caret move raises no Change.
bool editTextBox(Control& box, const KeyEvent& key, char32_t charCode) {
  TextBoxState& s = box.textBox();
  bool multi = box.has(kMultiLine);
  std::size_t size = s.text.size();
  bool changed = false;
  if (insertsText(box, charCode)) {
    changed = insertAtCaret(box, charCode);
  } else if (charCode == kBackspace || (charCode == 0 && key.key == Key::Backspace && !key.alt)) {
    if (s.caret > 0) {
      eraseAt(s, s.caret - 1);
      changed = true;
    }
  } else if (charCode == 0 && !key.alt) {
    // At least one line, so that PageUp and PageDown still move in a box with no visible rows.
    auto page = static_cast<long>(std::max(textArea(box).height, 1));
    switch (key.key) {
      case Key::Delete:
        if (s.caret < size) {
          eraseAt(s, s.caret);
          changed = true;
        }
        break;
      case Key::Left:
        if (s.caret > 0) --s.caret;
        while (s.caret > 0 && isMark(s, s.caret)) --s.caret;
        // Does not stop between CR and LF: in "a\r\nb" the caret goes from 3 to 2 and on to 1, the
        // end of the first line.
        if (s.caret > 0 && s.text[s.caret] == U'\n' && s.text[s.caret - 1] == U'\r') --s.caret;
        break;
      case Key::Right:
        if (s.caret < size) ++s.caret;
        while (isMark(s, s.caret)) ++s.caret;
        // The caret was just advanced if it is still below size, so caret - 1 is a valid index.
        if (s.caret < size && s.text[s.caret] == U'\n' && s.text[s.caret - 1] == U'\r') ++s.caret;
        break;
      case Key::Home:
        s.caret = multi ? lineSpans(s.text)[lineOf(lineSpans(s.text), s.caret)].start : 0;
        break;
      case Key::End:
        if (multi) {
          auto spans = lineSpans(s.text);
          const LineSpan& line = spans[lineOf(spans, s.caret)];
          s.caret = line.start + line.length;
        } else {
          s.caret = size;
        }
        break;
      case Key::Up:
        if (multi) moveLines(s, -1);
        break;
      case Key::Down:
        if (multi) moveLines(s, +1);
        break;
      case Key::PageUp:
        if (multi) moveLines(s, -page);
        break;
      case Key::PageDown:
        if (multi) moveLines(s, +page);
        break;
      default: break;
    }
  }
  keepCaretVisible(box);
  return changed;
}

// Row and column are relative to the box, border included. Clicks above or left of the text area
// count as its first row or column, and a row below the last line selects the last line.
void placeCaret(Control& box, int row, int column) {
  TextBoxState& s = box.textBox();
  Rect area = textArea(box);
  LineSpan line{0, s.text.size()};
  if (box.has(kMultiLine)) {
    auto spans = lineSpans(s.text);
    line =
        spans[std::min(static_cast<std::size_t>(std::max(row - area.top, 0)) + s.topLine, spans.size() - 1)];
  }
  // The character whose cells hold the column clicked, or the line's end.
  const std::size_t target = static_cast<std::size_t>(std::max(column - area.left, 0)) + s.scroll;
  std::size_t cells = 0;
  s.caret = line.start;
  while (s.caret < line.start + line.length) {
    const auto width = static_cast<std::size_t>(cellWidth(s.text[s.caret]));
    // Zero-width characters never stop the loop; they are passed along with the character before
    // them. With two-cell characters and target 3, the first takes cells 0 and 1, the second holds
    // cell 3, and the caret stops at 1.
    if (width > 0 && cells + width > target) break;
    cells += width;
    ++s.caret;
  }
  while (s.caret > line.start && isMark(s, s.caret)) --s.caret;
  keepCaretVisible(box);
}

std::pair<int, int> caretCell(const Control& box) {
  const TextBoxState& s = box.textBox();
  Rect area = textArea(box);
  std::size_t line = 0;
  if (box.has(kMultiLine)) line = lineOf(lineSpans(s.text), s.caret);
  const LineSpan span = caretLine(box);
  const std::size_t column = cellsOf(std::u32string_view(s.text).substr(span.start, s.caret - span.start));
  // Each value is cast before the subtraction, so a caret above or left of the visible part gives
  // a smaller or negative cell instead of wrapping round.
  return {area.top + static_cast<int>(line) - static_cast<int>(s.topLine),
          area.left + static_cast<int>(column) - static_cast<int>(s.scroll)};
}

// --- the kind ---------------------------------------------------------------

namespace {

class TextBox : public ControlBehaviour {
 public:
  bool takesFocus() const override { return true; }
  // Click is not among them although the box handles clicks, so checkBindings refuses a Click
  // handler for a text box.
  bool raises(EventKind event) const override {
    return event == EventKind::KeyDown || event == EventKind::KeyPress || event == EventKind::Change;
  }
  AccessKeyRule accessKey() const override { return AccessKeyRule::Ignored; }

  // The design's caption is the text the box starts with.
  void load(Control& c, const ControlDesign& design) const override {
    c.state = TextBoxState{toUtf32(design.caption)};
  }
  // A text box takes the focus with the caret at the start of its text.
  void focused(Control& c) const override {
    c.textBox().caret = 0;
    c.textBox().scroll = 0;
  }
  std::string text(const Control& c) const override { return toUtf8(c.textBox().text); }
  // Text set by the program shows from its first character, caret at the start.
  bool setText(Control& c, std::string_view text) const override {
    // The whole state is replaced, so no caret or scroll from the old text can point past the end
    // of the new one.
    c.state = TextBoxState{toUtf32(text)};
    return true;
  }

  Reaction key(Control& c, const KeyEvent& key, char32_t charCode) const override {
    return editTextBox(c, key, charCode) ? Reaction::change() : Reaction::none();
  }
  Reaction click(Control& c, ControlCell at) const override {
    placeCaret(c, at.row, at.column);
    return Reaction::none();
  }
  bool takesPaste() const override { return true; }
  PasteResult paste(Control& c, char32_t ch) const override {
    // In a multi-line box a pasted CR LF leaves only the CR, since the LF is skipped; lineSpans
    // takes either form as one line break.
    if (!insertsText(c, ch)) return PasteResult::Skipped;
    return insertAtCaret(c, ch) ? PasteResult::Taken : PasteResult::Full;
  }
  void pasteEnded(Control& c) const override { keepCaretVisible(c); }

  void paint(const Control& c, Canvas& canvas, Rect r, bool) const override {
    const TextBoxState& s = c.textBox();
    std::uint8_t attr = controlAttr(c);
    canvas.fill(r, U' ', attr);
    // The same condition as in textArea; if the two differed, the border would be drawn over text
    // or the text would be inset without one.
    if (c.has(kBordered) && r.height >= 3) canvas.box(r, attr, false);
    const Rect inside = textArea(c);
    const Rect area{r.top + inside.top, r.left + inside.left, inside.height, inside.width};
    if (!c.has(kMultiLine)) {
      canvas.write(area.top, area.left, s.text, attr, area.width, static_cast<int>(s.scroll));
      return;
    }
    // topLine was worked out from lineSpans and is used here as an index into boxLines, so both
    // must cut the text into the same lines.
    auto lines = boxLines(s.text);
    for (int i = 0; i < area.height; ++i) {
      std::size_t line = s.topLine + static_cast<std::size_t>(i);
      if (line >= lines.size()) break;
      canvas.write(area.top + i, area.left, lines[line], attr, area.width, static_cast<int>(s.scroll));
    }
    // area.right() is the column that textArea gave up for this bar, just outside the text.
    if (c.has(kVScroll)) canvas.verticalScrollBar(area.right(), area, s.topLine, lines.size(), attr);
    if (c.has(kHScroll)) {
      int row = area.bottom();
      for (int col = area.left; col < area.right(); ++col) canvas.put(row, col, U'░', attr);
      // The arrows go over the ends of the track just drawn. This bar has no thumb.
      canvas.put(row, area.left, U'◄', attr);
      canvas.put(row, area.right() - 1, U'►', attr);
    }
  }
  std::optional<ControlCell> caret(const Control& c) const override {
    auto [row, column] = caretCell(c);
    return ControlCell{row, column};
  }
};

}  // namespace

const ControlBehaviour& textBoxBehaviour() {
  // One object serves all text boxes; it has no fields, and what differs between boxes is kept in
  // the Control.
  static const TextBox kind;
  return kind;
}

}  // namespace kivoran::ui
