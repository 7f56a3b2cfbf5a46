#include "ui/toolkit/painter.h"

#include <algorithm>

#include "ui/toolkit/menu_navigator.h"
#include "ui/toolkit/text_box.h"
#include "ui/screen/text_layout.h"

namespace kivoran::ui {

namespace {

constexpr char32_t kSingle[] = {U'┌', U'┐', U'└', U'┘', U'─', U'│'};
constexpr char32_t kDouble[] = {U'╔', U'╗', U'╚', U'╝', U'═', U'║'};
constexpr char32_t kControlMenuMark = U'■';

// The colour of an access character on a background.
int accessColour(int back) {
  if (back == kRed || back == kLightRed) return kWhite;
  bool light = back == kLightGrey || back >= kLightGreen;
  return light ? kRed : kYellow;
}

// Dimmed menu entries and disabled controls are drawn in dark grey, their
// access character too.
std::uint8_t withAccess(std::uint8_t attr) {
  if (foregroundOf(attr) == kDarkGrey) return attr;
  return attribute(backgroundOf(attr), accessColour(backgroundOf(attr)));
}

std::uint8_t controlAttr(const Control& c) {
  return attribute(c.back, c.enabled ? c.fore : kDarkGrey);
}

Rect offset(Rect r, Rect by) { return {r.top + by.top, r.left + by.left, r.height, r.width}; }

}  // namespace

void Toolkit::draw() { Painter(screen_, windows_, appearance_, desktop_, openMenu_).paint(); }

void Painter::paint() {
  desktop();
  for (const Form* f : windows_.backToFront())
    if (f->visible) form(*f);
  menuBar();
  openMenus();
  cursor();
}

void Painter::put(int row, int column, char32_t ch, std::uint8_t attr) {
  if (clip_.contains(row, column)) screen_.put(row, column, ch, attr);
}

void Painter::fill(Rect r, char32_t ch, std::uint8_t attr) { screen_.fill(r.intersect(clip_), ch, attr); }

void Painter::box(Rect r, std::uint8_t attr, bool doubleLine) {
  const char32_t* g = doubleLine ? kDouble : kSingle;
  if (r.height < 2 || r.width < 2) return;
  for (int col = r.left + 1; col < r.right() - 1; ++col) {
    put(r.top, col, g[4], attr);
    put(r.bottom() - 1, col, g[4], attr);
  }
  for (int row = r.top + 1; row < r.bottom() - 1; ++row) {
    put(row, r.left, g[5], attr);
    put(row, r.right() - 1, g[5], attr);
  }
  put(r.top, r.left, g[0], attr);
  put(r.top, r.right() - 1, g[1], attr);
  put(r.bottom() - 1, r.left, g[2], attr);
  put(r.bottom() - 1, r.right() - 1, g[3], attr);
}

int Painter::write(int row, int column, std::u32string_view text, std::uint8_t attr, int width, int skip) {
  // Cells from the start of the text; those before `skip` are not shown.
  int at = -skip;
  int last = -1;  // the column of the last character written, for its marks
  for (char32_t ch : text) {
    if (isUndecodedByte(ch)) ch = U'\uFFFD';
    const int cells = cellWidth(ch);
    if (cells == 0) {
      if (last >= 0 && clip_.contains(row, column + last)) screen_.addMark(row, column + last, ch);
      continue;
    }
    if (at >= width) break;
    if (at < 0) {
      // A wide character cut by the left edge shows its right half blank.
      if (at + cells > 0) put(row, column, U' ', attr);
      at += cells;
      last = -1;
      continue;
    }
    if (at + cells > width) {
      // Never half a wide character at the right edge.
      put(row, column + at, U' ', attr);
      return width;
    }
    put(row, column + at, ch, attr);
    if (cells == 2) put(row, column + at + 1, kWideRightHalf, attr);
    last = at;
    at += cells;
  }
  return std::max(at, 0);
}

void Painter::writeAccess(int row, int column, const AccessText& caption, std::uint8_t attr, int width) {
  write(row, column, caption.text, attr, width);
  highlightAccess(row, column, caption, attr, width);
}

void Painter::highlightAccess(int row, int column, const AccessText& t, std::uint8_t attr, int width) {
  if (t.accessAt < 0) return;
  const int at = textCells(std::u32string_view(t.text).substr(0, static_cast<std::size_t>(t.accessAt)));
  if (at < width && clip_.contains(row, column + at)) screen_.setAttr(row, column + at, withAccess(attr));
}

void Painter::desktop() {
  screen_.hideCursor();
  // Behind the maximized main form no desktop shows.
  const Form* main = windows_.main();
  if (main && main->visible && windows_.screenRect(*main).intersect(screen_.bounds()) == screen_.bounds()) return;
  const int fillCharacter = appearance_.fillCharacter;
  if (fillCharacter == 0 && capturedDesktop_.rows() == screen_.rows()) {
    screen_ = capturedDesktop_;
  } else {
    screen_.clear({pcCharacter(static_cast<std::uint8_t>(fillCharacter ? fillCharacter : 32)),
                   attribute(kBlack, kLightGrey)});
  }
  screen_.hideCursor();
}

void Painter::form(const Form& f) {
  Rect outer = windows_.screenRect(f);
  std::uint8_t attr = attribute(f.design().back, f.design().fore);
  if (f.state == WindowState::Minimized) {
    std::u32string stub = U"[" + std::u32string(1, kControlMenuMark) + U" " + toUtf32(f.caption) + U"]";
    write(outer.top, outer.left, stub, attribute(kLightGrey, kBlack), outer.width);
    return;
  }
  fill(outer, U' ', attr);
  if (f.framed()) frame(f, outer);
  Rect client = windows_.clientScreenRect(f);
  // Frames first: they are drawn behind the controls that lie inside them.
  for (bool frames : {true, false})
    for (std::size_t i = 0; i < f.controls.size(); ++i)
      if ((f.controls[i].kind == ControlKind::Frame) == frames && f.effectivelyVisible(static_cast<int>(i)))
        control(f, static_cast<int>(i), client);
}

void Painter::frame(const Form& f, Rect outer) {
  std::uint8_t attr = isActive(f) ? attribute(appearance_.activeFrameBackground, kWhite)
                             : attribute(f.design().back, f.design().fore);
  auto border = f.design().border;
  if (border == BorderStyle::Blank || border == BorderStyle::BlankSizable) {
    fill({outer.top, outer.left, 1, outer.width}, U' ', attr);
    fill({outer.bottom() - 1, outer.left, 1, outer.width}, U' ', attr);
    fill({outer.top, outer.left, outer.height, 1}, U' ', attr);
    fill({outer.top, outer.right() - 1, outer.height, 1}, U' ', attr);
  } else {
    box(outer, attr, border == BorderStyle::Double || border == BorderStyle::DoubleSizable);
  }
  put(outer.top, outer.left, kControlMenuMark, attr);
  const FrameButtons buttons = frameButtons(f, outer);
  if (buttons.maximize >= 0) put(outer.top, buttons.maximize, f.state == WindowState::Maximized ? U'↕' : U'▲', attr);
  if (buttons.minimize >= 0) put(outer.top, buttons.minimize, U'▼', attr);
  // The title keeps left of the buttons (minimize stands left of maximize).
  int right = outer.right() - 1;
  if (buttons.maximize >= 0) right = buttons.maximize;
  if (buttons.minimize >= 0) right = buttons.minimize;
  std::u32string title = U" " + toUtf32(f.caption) + U" ";
  int room = right - outer.left - 2;
  if (room <= 0 || f.caption.empty()) return;
  int width = std::min(static_cast<int>(title.size()), room);
  write(outer.top, outer.left + (outer.width - width) / 2, title, attr, width);
}

// A control keeps to its form's client area and to the inside of its frame.
Rect Painter::controlClip(const Form& f, int index, Rect client) const {
  const Control& c = f.controls[static_cast<std::size_t>(index)];
  Rect clip = client.intersect(screen_.bounds());
  if (c.container >= 0) {
    Rect fr = offset(f.clientRectOf(c.container), client);
    clip = clip.intersect({fr.top + 1, fr.left + 1, fr.height - 2, fr.width - 2});
  }
  return clip;
}

void Painter::control(const Form& f, int index, Rect client) {
  const Control& c = f.controls[static_cast<std::size_t>(index)];
  Rect r = offset(f.clientRectOf(index), client);
  clip_ = controlClip(f, index, client);
  switch (c.kind) {
    case ControlKind::Label: label(c, r); break;
    case ControlKind::Frame: frameControl(c, r); break;
    case ControlKind::OptionButton: optionButton(c, r); break;
    case ControlKind::CommandButton: commandButton(c, r, f.focus == index && isActive(f)); break;
    case ControlKind::TextBox: textBox(c, r); break;
  }
  clip_ = screen_.bounds();
}

void Painter::label(const Control& c, Rect r) {
  std::uint8_t attr = controlAttr(c);
  fill(r, U' ', attr);
  const bool literal = c.has(kLiteral);
  const AccessText& t = c.captionLayout.access(c.caption, literal);
  const std::vector<std::u32string>& lines = c.captionLayout.lines(c.caption, literal, r.width);
  for (int i = 0; i < r.height && i < static_cast<int>(lines.size()); ++i) {
    const std::u32string& line = lines[static_cast<std::size_t>(i)];
    int len = std::min(textCells(line), r.width);
    int col = r.left;
    if (c.has(kAlignRight)) col = r.right() - len;
    if (c.has(kAlignCentre)) col = r.left + (r.width - len) / 2;
    write(r.top + i, col, line, attr, r.width);
    if (lines.size() == 1) highlightAccess(r.top, col, t, attr, len);
  }
}

void Painter::frameControl(const Control& c, Rect r) {
  std::uint8_t attr = controlAttr(c);
  fill(r, U' ', attr);
  box(r, attr, false);
  if (!c.caption.empty())
    writeAccess(r.top, r.left + 1, c.captionLayout.access(c.caption), attr, r.width - 2);
}

void Painter::optionButton(const Control& c, Rect r) {
  std::uint8_t attr = controlAttr(c);
  fill(r, U' ', attr);
  int row = r.top + (r.height - 1) / 2;
  write(row, r.left, c.value ? U"(•)" : U"( )", attr, r.width);
  if (r.width > 4) writeAccess(row, r.left + 4, c.captionLayout.access(c.caption), attr, r.width - 4);
}

void Painter::commandButton(const Control& c, Rect r, bool focused) {
  std::uint8_t attr = controlAttr(c);
  fill(r, U' ', attr);
  const AccessText& t = c.captionLayout.access(c.caption);
  int len = std::min(textCells(t.text), std::max(r.width - 2, 0));
  int row = r.top + (r.height - 1) / 2;
  int col = r.left + (r.width - len) / 2;
  if (r.height >= 3) {
    box(r, attr, focused);
  } else {
    put(row, col - 2, focused ? U'►' : U'[', attr);
    put(row, col + len + 1, focused ? U'◄' : U']', attr);
  }
  writeAccess(row, col, t, attr, len);
}

void Painter::textBox(const Control& c, Rect r) {
  std::uint8_t attr = controlAttr(c);
  fill(r, U' ', attr);
  if (c.has(kBordered) && r.height >= 3) box(r, attr, false);
  Rect area = offset(textArea(c), r);
  if (c.has(kMultiLine)) {
    auto lines = boxLines(c.text);
    for (int i = 0; i < area.height; ++i) {
      std::size_t line = c.topLine + static_cast<std::size_t>(i);
      if (line >= lines.size()) break;
      const std::u32string& text = lines[line];
      write(area.top + i, area.left, text, attr, area.width, static_cast<int>(c.scroll));
    }
    if (c.has(kVScroll)) {
      int col = area.right();
      for (int row = area.top; row < area.bottom(); ++row) put(row, col, U'░', attr);
      put(area.top, col, U'▲', attr);
      put(area.bottom() - 1, col, U'▼', attr);
      int span = std::max(area.height - 2, 1);
      auto total = std::max<std::size_t>(lines.size(), 1);
      int thumb = area.top + 1 + static_cast<int>(c.topLine * static_cast<std::size_t>(span) / total);
      if (area.height > 2) put(std::min(thumb, area.bottom() - 2), col, U'█', attr);
    }
    if (c.has(kHScroll)) {
      int row = area.bottom();
      for (int col = area.left; col < area.right(); ++col) put(row, col, U'░', attr);
      put(row, area.left, U'◄', attr);
      put(row, area.right() - 1, U'►', attr);
    }
    return;
  }
  write(area.top, area.left, c.text, attr, area.width, static_cast<int>(c.scroll));
}

void Painter::menuBar() {
  const Form* main = windows_.main();
  if (!main || !main->visible || main->menu.empty()) return;
  const Form& owner = *windows_.menuOwner();
  std::uint8_t attr = attribute(kLightGrey, kBlack);
  std::uint8_t selected = attribute(kBlack, kWhite);
  fill({0, 0, 1, screen_.columns()}, U' ', attr);
  const OpenMenu* open = openMenu_ && openMenu_->owner == &owner ? openMenu_ : nullptr;
  for (const BarSlot& s : barLayout(owner.menu)) {
    const MenuItem& m = owner.menu[static_cast<std::size_t>(s.entry)];
    std::uint8_t a = open && open->navigator.title() == s.entry ? selected : attr;
    if (!m.enabled) a = attribute(backgroundOf(a), kDarkGrey);
    fill({0, s.column, 1, s.width}, U' ', a);
    writeAccess(0, s.column + 1, m.captionLayout.access(m.caption), a, s.width - 2);
  }
}

void Painter::menuBox(std::span<const MenuItem> menu, const std::vector<int>& entries, Rect r, int selectedEntry) {
  std::uint8_t attr = attribute(kLightGrey, kBlack);
  fill(r, U' ', attr);
  box(r, attr, false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuItem& m = menu[static_cast<std::size_t>(entries[i])];
    int row = r.top + 1 + static_cast<int>(i);
    std::uint8_t a = entries[i] == selectedEntry ? attribute(kBlack, kWhite) : attr;
    if (!m.enabled) a = attribute(backgroundOf(a), kDarkGrey);
    fill({row, r.left + 1, 1, r.width - 2}, U' ', a);
    if (m.checked) put(row, r.left + 1, U'√', a);
    auto tab = m.caption.find('\t');
    writeAccess(row, r.left + 2, m.captionLayout.access(std::string_view(m.caption).substr(0, tab)), a,
                r.width - 4);
    if (tab != std::string::npos) {
      std::u32string shortcut = toUtf32(m.caption.substr(tab + 1));
      write(row, r.right() - 3 - static_cast<int>(shortcut.size()), shortcut, a);
    }
    if (!visibleChildren(menu, entries[i]).empty()) put(row, r.right() - 2, U'►', a);
  }
}

void Painter::openMenus() {
  if (!openMenu_) return;
  const OpenMenu& m = *openMenu_;
  if (m.controlMenuOf) {
    controlMenu(m);
    return;
  }
  const MenuNavigator& nav = m.navigator;
  if (!nav.dropped()) return;
  Rect r = nav.listBox(m.items);
  menuBox(m.items, visibleChildren(m.items, nav.title()), r, nav.entry());
  if (nav.subEntry() >= 0) menuBox(m.items, visibleChildren(m.items, nav.entry()), nav.subBox(m.items), nav.subEntry());
}

// The control menu has its own layout: no check-mark column, the shortcuts
// one column further right.
void Painter::controlMenu(const OpenMenu& m) {
  const MenuNavigator& nav = m.navigator;
  Rect r = nav.listBox(m.items);
  std::uint8_t attr = attribute(kLightGrey, kBlack);
  fill(r, U' ', attr);
  box(r, attr, false);
  auto entries = visibleChildren(m.items, nav.title());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuItem& item = m.items[static_cast<std::size_t>(entries[i])];
    int row = r.top + 1 + static_cast<int>(i);
    std::uint8_t a = entries[i] == nav.entry() ? attribute(kBlack, kWhite) : attr;
    if (!item.enabled) a = attribute(backgroundOf(a), kDarkGrey);
    fill({row, r.left + 1, 1, r.width - 2}, U' ', a);
    auto tab = item.caption.find('\t');
    writeAccess(row, r.left + 2, item.captionLayout.access(std::string_view(item.caption).substr(0, tab)), a,
                r.width - 4);
    std::u32string shortcut = toUtf32(item.caption.substr(tab + 1));
    write(row, r.right() - 2 - static_cast<int>(shortcut.size()), shortcut, a);
  }
}

bool Painter::isActive(const Form& f) const { return &f == windows_.active() || &f == windows_.topModal(); }

void Painter::cursor() {
  if (openMenu_) return;
  const Form* f = windows_.inputForm();
  if (!f || f->focus < 0 || f->state == WindowState::Minimized) return;
  const Control& c = f->controls[static_cast<std::size_t>(f->focus)];
  Rect client = windows_.clientScreenRect(*f);
  Rect r = offset(f->clientRectOf(f->focus), client);
  // The caret shows only where its control is drawn.
  const Rect clip = controlClip(*f, f->focus, client);
  int row = -1, column = -1;
  if (c.kind == ControlKind::TextBox) {
    auto [caretRow, caretColumn] = caretCell(c);
    row = r.top + caretRow;
    column = r.left + caretColumn;
  } else if (c.kind == ControlKind::OptionButton) {
    row = r.top + (r.height - 1) / 2;
    column = r.left + 1;
  }
  if (clip.contains(row, column)) screen_.setCursor(row, column);
}

}  // namespace kivoran::ui
