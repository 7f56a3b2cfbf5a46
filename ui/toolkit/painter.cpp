// SPDX-License-Identifier: MIT
#include "ui/toolkit/painter.h"

#include <algorithm>

#include "ui/screen/text_layout.h"
#include "ui/toolkit/control_behaviour.h"
#include "ui/toolkit/menu_navigator.h"

namespace kivoran::ui {

namespace {

// Paints the screen in layers: desktop, forms, menu bar, open menus, then the cursor. A layer
// overwrites what lies under it, so the order in paint() decides what is on top. Form positions
// come from the window stack, and menu positions from the same layout functions that MenuNavigator
// uses for its hit tests. A control draws through a clip that is set just before it and lifted
// right after.
constexpr char32_t kControlMenuMark = U'■';

Rect offset(Rect r, Rect by) { return {r.top + by.top, r.left + by.left, r.height, r.width}; }

}  // namespace

void Toolkit::draw() {
  Painter(screen_, *windows_, {fillCharacter_, activeFrameBackground_}, desktop_, openMenu_).paint();
}

void Painter::paint() {
  desktop();
  for (const Form* f : windows_.backToFront())
    if (f->visible) form(*f);
  menuBar();
  openMenus();
  cursor();
}

void Painter::desktop() {
  screen_.hideCursor();
  // Behind the maximized main form no desktop shows.
  const Form* main = windows_.main();
  if (main && main->visible && windows_.screenRect(*main).intersect(screen_.bounds()) == screen_.bounds())
    return;
  const int fillCharacter = appearance_.fillCharacter;
  // The captured screen serves only when it has as many rows as the present one; otherwise 0 turns
  // into 32 below and the desktop is blank.
  if (fillCharacter == 0 && capturedDesktop_.rows() == screen_.rows()) {
    screen_ = capturedDesktop_;
  } else {
    screen_.clear({pcCharacter(static_cast<std::uint8_t>(fillCharacter ? fillCharacter : 32)),
                   attribute(kBlack, kLightGrey)});
  }
  // The assignment above replaces screen_ as a whole, so the cursor is hidden a second time. It
  // then stays hidden unless cursor() finds a place for it.
  screen_.hideCursor();
}

void Painter::form(const Form& f) {
  Rect outer = windows_.screenRect(f);
  std::uint8_t attr = attribute(f.design().back, f.design().fore);
  // A minimized form is a single line such as [■ Form1], cut to the form's width; its controls are
  // not drawn.
  if (f.state == WindowState::Minimized) {
    std::u32string stub = U"[" + std::u32string(1, kControlMenuMark) + U" " + toUtf32(f.caption) + U"]";
    canvas_.write(outer.top, outer.left, stub, attribute(kLightGrey, kBlack), outer.width);
    return;
  }
  canvas_.fill(outer, U' ', attr);
  if (f.framed()) {
    frame(f, outer);
    canvas_.markFrame(outer);
  }
  // Both passes below go in index order, so within a pass a later control covers an earlier one
  // where they overlap.
  Rect client = windows_.clientScreenRect(f);
  // Frames first: they are drawn behind the controls that lie inside them.
  for (bool frames : {true, false})
    for (std::size_t i = 0; i < f.controls.size(); ++i)
      if (f.controls[i].behaviour().drawnBehind() == frames && f.effectivelyVisible(static_cast<int>(i)))
        control(f, static_cast<int>(i), client);
}

void Painter::frame(const Form& f, Rect outer) {
  std::uint8_t attr = isActive(f) ? attribute(appearance_.activeFrameBackground, kWhite)
                                  : attribute(f.design().back, f.design().fore);
  auto border = f.design().border;
  // A blank border still has to be painted, since the active frame's background can differ from
  // the one the form was filled with.
  if (border == BorderStyle::Blank || border == BorderStyle::BlankSizable) {
    canvas_.fill({outer.top, outer.left, 1, outer.width}, U' ', attr);
    canvas_.fill({outer.bottom() - 1, outer.left, 1, outer.width}, U' ', attr);
    canvas_.fill({outer.top, outer.left, outer.height, 1}, U' ', attr);
    canvas_.fill({outer.top, outer.right() - 1, outer.height, 1}, U' ', attr);
  } else {
    canvas_.box(outer, attr, border == BorderStyle::Double || border == BorderStyle::DoubleSizable);
  }
  canvas_.put(outer.top, outer.left, kControlMenuMark, attr);
  const FrameButtons buttons = frameButtons(f, outer);
  if (buttons.maximize >= 0)
    canvas_.put(outer.top, buttons.maximize, f.state == WindowState::Maximized ? U'↕' : U'▲', attr);
  if (buttons.minimize >= 0) canvas_.put(outer.top, buttons.minimize, U'▼', attr);
  // The title keeps left of the buttons (minimize stands left of maximize).
  int right = outer.right() - 1;
  if (buttons.maximize >= 0) right = buttons.maximize;
  if (buttons.minimize >= 0) right = buttons.minimize;
  std::u32string title = U" " + toUtf32(f.caption) + U" ";
  int room = right - outer.left - 2;
  // Without the caption test, an empty caption would put its two blanks into the border line.
  if (room <= 0 || f.caption.empty()) return;
  // Without buttons, a form 20 wide at column 0 has right 19 and room 17; " Form1 " takes 7
  // columns and starts at (20 - 7) / 2 = 6.
  int width = std::min(static_cast<int>(title.size()), room);
  canvas_.write(outer.top, outer.left + (outer.width - width) / 2, title, attr, width);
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
  // This keeps the control's full size even where the clip hides part of it, so a control that is
  // cut off keeps its layout.
  Rect r = offset(f.clientRectOf(index), client);
  canvas_.setClip(controlClip(f, index, client));
  c.behaviour().paint(c, canvas_, r, f.focus == index && isActive(f));
  // Left in place, the clip would also cut the next form's frame and the menus.
  canvas_.clipToScreen();
}

void Painter::menuBar() {
  const Form* main = windows_.main();
  if (!main || !main->visible || main->menu.empty()) return;
  const Form& owner = *windows_.menuOwner();
  std::uint8_t attr = attribute(kLightGrey, kBlack);
  std::uint8_t selected = attribute(kBlack, kWhite);
  canvas_.fill({0, 0, 1, screen_.columns()}, U' ', attr);
  // A title is highlighted only when the open menu belongs to the form whose bar is drawn here.
  const OpenMenu* open = openMenu_ && openMenu_->owner == &owner ? openMenu_ : nullptr;
  for (const BarSlot& s : barLayout(owner.menu)) {
    const MenuItem& m = owner.menu[static_cast<std::size_t>(s.entry)];
    std::uint8_t a = open && open->navigator.title() == s.entry ? selected : attr;
    // Dimming changes only the foreground, so a dimmed title that is selected still shows by its
    // background.
    if (!m.enabled) a = attribute(backgroundOf(a), kDarkGrey);
    canvas_.fill({0, s.column, 1, s.width}, U' ', a);
    canvas_.writeAccess(0, s.column + 1, m.captionLayout.access(m.caption), a, s.width - 2);
  }
}

void Painter::menuBox(std::span<const MenuItem> menu, const std::vector<int>& entries, Rect r,
                      int selectedEntry) {
  std::uint8_t attr = attribute(kLightGrey, kBlack);
  canvas_.fill(r, U' ', attr);
  canvas_.box(r, attr, false);
  canvas_.markFrame(r);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuItem& m = menu[static_cast<std::size_t>(entries[i])];
    // The reverse of the row - box.top - 1 in MenuNavigator::click; the two must change together,
    // or clicks pick the wrong entry.
    int row = r.top + 1 + static_cast<int>(i);
    std::uint8_t a = entries[i] == selectedEntry ? attribute(kBlack, kWhite) : attr;
    if (!m.enabled) a = attribute(backgroundOf(a), kDarkGrey);
    canvas_.fill({row, r.left + 1, 1, r.width - 2}, U' ', a);
    if (m.checked) canvas_.put(row, r.left + 1, U'√', a);
    auto tab = m.caption.find('\t');
    canvas_.writeAccess(row, r.left + 2, m.captionLayout.access(std::string_view(m.caption).substr(0, tab)),
                        a, r.width - 4);
    if (tab != std::string::npos) {
      std::u32string shortcut = toUtf32(m.caption.substr(tab + 1));
      // Leaves one blank before the arrow's column. In a box 19 wide at column 0, a shortcut of 6
      // fills columns 10 to 15, 16 stays blank and the arrow has 17.
      canvas_.write(row, r.right() - 3 - static_cast<int>(shortcut.size()), shortcut, a);
    }
    if (!visibleChildren(menu, entries[i]).empty()) canvas_.put(row, r.right() - 2, U'►', a);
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
  // Drawn second, so that the submenu lies on top where the two boxes overlap.
  if (nav.subEntry() >= 0)
    menuBox(m.items, visibleChildren(m.items, nav.entry()), nav.subBox(m.items), nav.subEntry());
}

// The control menu has its own layout: no check-mark column, the shortcuts
// one column further right.
void Painter::controlMenu(const OpenMenu& m) {
  const MenuNavigator& nav = m.navigator;
  Rect r = nav.listBox(m.items);
  std::uint8_t attr = attribute(kLightGrey, kBlack);
  canvas_.fill(r, U' ', attr);
  canvas_.box(r, attr, false);
  canvas_.markFrame(r);
  auto entries = visibleChildren(m.items, nav.title());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuItem& item = m.items[static_cast<std::size_t>(entries[i])];
    int row = r.top + 1 + static_cast<int>(i);
    std::uint8_t a = entries[i] == nav.entry() ? attribute(kBlack, kWhite) : attr;
    if (!item.enabled) a = attribute(backgroundOf(a), kDarkGrey);
    canvas_.fill({row, r.left + 1, 1, r.width - 2}, U' ', a);
    auto tab = item.caption.find('\t');
    canvas_.writeAccess(row, r.left + 2,
                        item.captionLayout.access(std::string_view(item.caption).substr(0, tab)), a,
                        r.width - 4);
    // This counts on the tab that controlMenuItems puts in each caption. Without one, tab + 1
    // would wrap to 0 and the whole caption would be drawn as the shortcut.
    std::u32string shortcut = toUtf32(item.caption.substr(tab + 1));
    // In the box of 25 columns, "Ctrl+F5" starts 16 columns from the left edge and ends at 22,
    // with one blank before the frame.
    canvas_.write(row, r.right() - 2 - static_cast<int>(shortcut.size()), shortcut, a);
  }
}

// Either is enough, so two frames show the active colours when the active form is not the topmost
// modal one.
bool Painter::isActive(const Form& f) const { return &f == windows_.active() || &f == windows_.topModal(); }

void Painter::cursor() {
  // desktop() has hidden the cursor already, so each early return here leaves it hidden.
  if (openMenu_) return;
  const Form* f = windows_.inputForm();
  if (!f || f->focus < 0 || f->state == WindowState::Minimized) return;
  const Control& c = f->controls[static_cast<std::size_t>(f->focus)];
  Rect client = windows_.clientScreenRect(*f);
  Rect r = offset(f->clientRectOf(f->focus), client);
  // The caret shows only where its control is drawn.
  const Rect clip = controlClip(*f, f->focus, client);
  const std::optional<ControlCell> caret = c.behaviour().caret(c);
  if (caret && clip.contains(r.top + caret->row, r.left + caret->column))
    screen_.setCursor(r.top + caret->row, r.left + caret->column);
}

}  // namespace kivoran::ui
