// SPDX-License-Identifier: MIT
#pragma once
// What a kind of control is and does, in one place per kind: whether it
// takes the focus, which events it raises, what its access key does, how it
// handles a key, a click and the wheel, how it is drawn and where its caret
// is. The form, the dispatch and the painter ask a control's behaviour
// instead of looking at its kind; each kind's behaviour lives in a file of
// its own (command_button.cpp, text_box.cpp, ...), and behaviourOf() is the
// one table of them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/screen/cell_screen.h"
#include "ui/screen/event.h"
#include "ui/toolkit/control.h"
#include "ui/toolkit/design.h"
#include "ui/toolkit/events.h"

namespace kivoran::ui {

class Canvas;

// What a control asks of its form after it handled a key, a click or its
// access key itself: nothing, Click raised on it (with the row of a list),
// being selected in its group (which raises Click when the selection
// changed), or Change raised on it (its text changed).
struct Reaction {
  enum class Action : std::uint8_t { None, Click, Select, Change };
  Action action = Action::None;
  std::size_t row = 0;

  static constexpr Reaction none() { return {}; }
  static constexpr Reaction click(std::size_t row = 0) { return {Action::Click, row}; }
  static constexpr Reaction select() { return {Action::Select}; }
  static constexpr Reaction change() { return {Action::Change}; }
  bool operator==(const Reaction&) const = default;
};

// What Alt with the access letter of a control's caption does.
enum class AccessKeyRule : std::uint8_t {
  Ignored,    // the caption is no caption shown (a text box's)
  FocusNext,  // the focus goes to the next control after it (labels, frames)
  Activates,  // the control takes the focus and is activated (buttons)
};

// A cell inside a control's rectangle: row and column from its top-left.
struct ControlCell {
  int row = 0, column = 0;
  bool operator==(const ControlCell&) const = default;
};

// How a paste character fared in a control.
enum class PasteResult : std::uint8_t { Taken, Skipped, Full };

class ControlBehaviour {
 public:
  virtual ~ControlBehaviour() = default;

  // --- what the kind is --------------------------------------------------
  virtual bool takesFocus() const { return false; }
  virtual bool raises(EventKind) const { return false; }
  virtual AccessKeyRule accessKey() const { return AccessKeyRule::FocusNext; }
  // A button: it alone can be its form's Enter or Esc button, and while it
  // has the focus it takes Enter itself.
  virtual bool pushButton() const { return false; }
  // One of a group (the controls of its kind in one container) of which one
  // is selected: the arrows select its neighbours, and it is a tab stop only
  // while selected. Its state is an OptionButtonState.
  virtual bool grouped() const { return false; }
  // Drawn before the other controls of its form, which may lie inside it.
  virtual bool drawnBehind() const { return false; }

  // --- state and properties ----------------------------------------------
  // Sets up a control of this kind from its design as the form loads: by
  // default the caption is the design's and the kind keeps no state.
  virtual void load(Control& c, const ControlDesign& design) const;
  // The control takes the focus.
  virtual void focused(Control&) const {}
  // The Text property: empty for a kind without it; setText is false,
  // changing nothing, where the kind has none.
  virtual std::string text(const Control&) const { return {}; }
  virtual bool setText(Control&, std::string_view) const { return false; }

  // --- input -------------------------------------------------------------
  // What pressing it does: its access key, a click, Enter or Space on a button.
  virtual Reaction activate(Control&) const { return Reaction::none(); }
  // Its own handling of a key, after its KeyDown and KeyPress handlers;
  // charCode is the character the KeyPress handler left (0 for none).
  virtual Reaction key(Control&, const KeyEvent&, char32_t /*charCode*/) const { return Reaction::none(); }
  // A click on a cell of its rectangle; it has the focus by then.
  virtual Reaction click(Control& c, ControlCell) const { return activate(c); }
  // The mouse wheel turned over it by notches, negative upward.
  virtual void wheel(Control&, int /*notches*/) const {}
  // Pasted text, one character at a time after its KeyPress handler, then
  // pasteEnded() once for the part.
  virtual bool takesPaste() const { return false; }
  virtual PasteResult paste(Control&, char32_t) const { return PasteResult::Skipped; }
  virtual void pasteEnded(Control&) const {}

  // --- drawing -----------------------------------------------------------
  // Draws the control into `r`, its rectangle on the screen, through the
  // canvas's clip; `focused` while it has the focus on the active form.
  virtual void paint(const Control& c, Canvas& canvas, Rect r, bool focused) const = 0;
  // Where the cursor shows while it has the focus; nothing for no cursor.
  virtual std::optional<ControlCell> caret(const Control&) const { return std::nullopt; }
};

// The behaviour of every kind, by the kind: the one table of them.
const ControlBehaviour& behaviourOf(ControlKind kind);

// Each kind's behaviour, in its own file.
const ControlBehaviour& commandButtonBehaviour();
const ControlBehaviour& frameBehaviour();
const ControlBehaviour& labelBehaviour();
const ControlBehaviour& listBoxBehaviour();
const ControlBehaviour& optionButtonBehaviour();
const ControlBehaviour& textBoxBehaviour();

// The colours a control is drawn in: its own, dark grey text while disabled.
std::uint8_t controlAttr(const Control& c);

}  // namespace kivoran::ui
