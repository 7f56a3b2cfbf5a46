// SPDX-License-Identifier: MIT
#include "ui/toolkit/list_box.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "ui/toolkit/canvas.h"
#include "ui/toolkit/control_behaviour.h"

namespace kivoran::ui {

namespace {

using Row = long long;  // a row, or a row that a move would reach past either end

// Never below 1, even when the area has no height. With 0, scrollToSelected would put the top row
// one past the selection and a page move would go nowhere.
std::size_t shownRows(const Control& list) {
  return static_cast<std::size_t>(std::max(listArea(list).height, 1));
}

// The top row that leaves no blank line under the last row.
std::size_t lastTop(const Control& list) {
  const ListBoxState& s = list.listBox();
  // With 100 rows and 10 shown the last top is 90. The comparison comes first because the counts
  // are unsigned, and 4 - 10 would wrap to a huge row.
  return s.count.rows > shownRows(list) ? s.count.rows - shownRows(list) : 0;
}

// The scroll bar shows only while the rows do not fit: a count that is not
// exact yet has more rows to come.
bool showsScrollBar(const Control& list) {
  const ListBoxState& s = list.listBox();
  return list.has(kVScroll) && (s.count.rows > shownRows(list) || !s.count.exact);
}

// A count that is not exact is asked again when a move or a scroll meets
// the last row known; the selection and the top row keep within it.
void askCountAgain(Control& list) {
  ListBoxState& s = list.listBox();
  if (s.count.exact || !s.source) return;
  s.count = s.source->rowCount();
  // An empty answer returns here, since rows - 1 below would wrap.
  if (s.count.rows == 0) {
    s.selected = s.top = 0;
    return;
  }
  s.selected = std::min(s.selected, s.count.rows - 1);
  s.top = std::min(s.top, lastTop(list));
}

// Moves the top row no further than needed. With 10 rows shown from 12, selecting 25 gives a top
// of 16, so 25 becomes the last row shown.
void scrollToSelected(Control& list) {
  ListBoxState& s = list.listBox();
  if (s.selected < s.top) s.top = s.selected;
  if (s.selected >= s.top + shownRows(list)) s.top = s.selected - shownRows(list) + 1;
}

// The target may lie outside the rows, such as -1 for Up on row 0, and is clamped after any new
// count. With 100 rows known and more to come, Down on row 99 aims at 100, which asks again before
// the move is cut short.
void moveTo(Control& list, Row target) {
  ListBoxState& s = list.listBox();
  if (target >= static_cast<Row>(s.count.rows)) askCountAgain(list);
  // Clamping to an upper bound of -1 would be undefined, so an empty list stops here.
  if (s.count.rows == 0) return;
  s.selected = static_cast<std::size_t>(std::clamp<Row>(target, 0, static_cast<Row>(s.count.rows) - 1));
  scrollToSelected(list);
}

// Moves the top row alone, so the selection may leave the view. Only a downward scroll past the
// last top asks for a new count.
void scrollBy(Control& list, Row rows) {
  ListBoxState& s = list.listBox();
  if (rows > 0 && static_cast<Row>(s.top) + rows > static_cast<Row>(lastTop(list))) askCountAgain(list);
  const Row top = std::clamp<Row>(static_cast<Row>(s.top) + rows, 0, static_cast<Row>(lastTop(list)));
  s.top = static_cast<std::size_t>(top);
}

// The text of a shown row: kept from the last paint, else asked of the source.
const std::string& rowText(const ListBoxState& s, std::size_t row, std::map<std::size_t, std::string>& kept) {
  auto known = s.shownRows.find(row);
  // The kept text is moved out, leaving an empty string in shownRows until paint replaces the
  // whole map.
  return kept.emplace(row, known != s.shownRows.end() ? std::move(known->second) : s.source->rowText(row))
      .first->second;
}

// Holds no data of its own: one constant instance serves the lists, and what differs between them
// lives in each control's ListBoxState.
class ListBox : public ControlBehaviour {
 public:
  bool takesFocus() const override { return true; }
  bool raises(EventKind event) const override { return event != EventKind::Load; }
  AccessKeyRule accessKey() const override { return AccessKeyRule::Ignored; }

  void load(Control& c, const ControlDesign& design) const override {
    ControlBehaviour::load(c, design);
    c.state = ListBoxState{};
  }
  std::string text(const Control& c) const override {
    const ListBoxState& s = c.listBox();
    if (s.count.rows == 0 || !s.source) return {};
    // The selected row may have been scrolled out of view, and then its text is not among the kept
    // ones.
    auto kept = s.shownRows.find(s.selected);
    return kept != s.shownRows.end() ? kept->second : s.source->rowText(s.selected);
  }

  Reaction key(Control& c, const KeyEvent& key, char32_t charCode) const override {
    // Keys that make a character, Enter among them, do nothing here. Their effect is left to the
    // KeyDown and KeyPress handlers, which ran before.
    if (charCode != 0 || key.alt) return Reaction::none();
    const ListBoxState& s = c.listBox();
    const Row selected = static_cast<Row>(s.selected), page = static_cast<Row>(shownRows(c));
    switch (key.key) {
      case Key::Up: moveTo(c, selected - 1); break;
      case Key::Down: moveTo(c, selected + 1); break;
      case Key::PageUp: moveTo(c, selected - page); break;
      case Key::PageDown: moveTo(c, selected + page); break;
      case Key::Home: moveTo(c, 0); break;
      case Key::End:
        // The last known row is below the count, so moveTo would not ask again by itself. If 100
        // rows have become 250, asking first makes the target 249.
        askCountAgain(c);
        moveTo(c, static_cast<Row>(c.listBox().count.rows) - 1);
        break;
      default: break;
    }
    return Reaction::none();
  }

  // On the scroll bar the arrows scroll a row, the bar beside the thumb a
  // page; on a row, it is selected.
  Reaction click(Control& c, ControlCell at) const override {
    ListBoxState& s = c.listBox();
    const Rect area = listArea(c);
    // listArea leaves out the bar's column, so area.right() is the bar itself.
    if (showsScrollBar(c) && at.column == area.right() && at.row >= area.top && at.row < area.bottom()) {
      const Row page = static_cast<Row>(shownRows(c));
      if (at.row == area.top) {
        scrollBy(c, -1);
      } else if (at.row == area.bottom() - 1) {
        scrollBy(c, +1);
      } else if (area.height > 2) {
        scrollBy(c, at.row < scrollThumbRow(area, s.top, s.count.rows) ? -page : +page);
      }
      return Reaction::none();
    }
    if (!area.contains(at.row, at.column)) return Reaction::none();
    const std::size_t row = s.top + static_cast<std::size_t>(at.row - area.top);
    // A click on the blank lines under the last row selects nothing and raises no Click.
    if (row >= s.count.rows) return Reaction::none();
    s.selected = row;
    return Reaction::click(row);
  }
  void wheel(Control& c, int notches) const override { scrollBy(c, Row{notches} * kWheelRows); }

  void paint(const Control& c, Canvas& canvas, Rect r, bool) const override {
    const ListBoxState& s = c.listBox();
    const std::uint8_t attr = controlAttr(c);
    const std::uint8_t selectedAttr = attribute(foregroundOf(attr), backgroundOf(attr));
    canvas.fill(r, U' ', attr);
    if (c.has(kBordered) && r.height >= 3) canvas.box(r, attr, false);
    const Rect inside = listArea(c);
    // listArea counts from the list's own corner, so it is shifted to where the list is drawn.
    const Rect area{r.top + inside.top, r.left + inside.left, inside.height, inside.width};
    std::map<std::size_t, std::string> kept;
    for (int line = 0; line < area.height && s.source; ++line) {
      const std::size_t row = s.top + static_cast<std::size_t>(line);
      if (row >= s.count.rows) break;
      const std::uint8_t a = row == s.selected ? selectedAttr : attr;
      canvas.fill({area.top + line, area.left, 1, area.width}, U' ', a);
      canvas.write(area.top + line, area.left, toUtf32(rowText(s, row, kept)), a, area.width);
    }
    // Only the rows just painted stay kept, so the store never outgrows the list's height.
    s.shownRows = std::move(kept);
    if (showsScrollBar(c)) canvas.verticalScrollBar(area.right(), area, s.top, s.count.rows, attr);
  }
  std::optional<ControlCell> caret(const Control& c) const override {
    const ListBoxState& s = c.listBox();
    const Rect area = listArea(c);
    // No caret while the selection is scrolled out of view, as the wheel can leave it.
    if (s.count.rows == 0 || s.selected < s.top ||
        s.selected >= s.top + static_cast<std::size_t>(area.height))
      return std::nullopt;
    return ControlCell{area.top + static_cast<int>(s.selected - s.top), area.left};
  }
};

}  // namespace

Rect listArea(const Control& list) {
  Rect r{0, 0, list.rect.height, list.rect.width};
  // A border needs three rows, as a text box's does.
  if (list.has(kBordered) && list.rect.height >= 3) r = {1, 1, list.rect.height - 2, list.rect.width - 2};
  // The column is given up whether or not the bar shows, so the text width stays the same as rows
  // are added. A bordered list of 10 by 30 with a bar has an area of 8 by 27.
  if (list.has(kVScroll)) r.width -= 1;
  r.height = std::max(r.height, 0);
  r.width = std::max(r.width, 0);
  return r;
}

void setListSource(Control& list, std::shared_ptr<ListSource> source) {
  ListBoxState& s = list.listBox();
  // Starting from a fresh state also drops the texts kept from the former source, which would
  // otherwise be shown for the same row numbers.
  s = ListBoxState{};
  s.source = std::move(source);
  if (s.source) s.count = s.source->rowCount();
}

void refreshList(Control& list) {
  ListBoxState& s = list.listBox();
  // Kept texts go first, or the next paint would reuse them for rows that have changed.
  s.shownRows.clear();
  s.count = s.source ? s.source->rowCount() : RowCount{};
  if (s.count.rows == 0) {
    s.selected = s.top = 0;
    return;
  }
  // With 10 rows shown, selection 40 and top 35, a count cut to 30 gives selection 29 and top 20.
  s.selected = std::min(s.selected, s.count.rows - 1);
  s.top = std::min(s.top, lastTop(list));
  scrollToSelected(list);
}

std::optional<std::size_t> selectedRow(const Control& list) {
  const ListBoxState& s = list.listBox();
  if (s.count.rows == 0) return std::nullopt;
  return s.selected;
}

bool selectRow(Control& list, std::size_t row) {
  if (row >= list.listBox().count.rows) askCountAgain(list);
  // Checked a second time because the new count may have reached the row.
  if (row >= list.listBox().count.rows) return false;
  list.listBox().selected = row;
  scrollToSelected(list);
  return true;
}

const ControlBehaviour& listBoxBehaviour() {
  static const ListBox kind;
  return kind;
}

}  // namespace kivoran::ui
