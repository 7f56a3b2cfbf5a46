// SPDX-License-Identifier: MIT
#pragma once
// A live control of a loaded form: what every kind has (its name, place,
// colours, flags and caption), and the state of its own kind. What a kind
// does with it is its ControlBehaviour's (control_behaviour.h).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "ui/screen/cell_screen.h"
#include "ui/screen/text_layout.h"
#include "ui/toolkit/design.h"
#include "ui/toolkit/list_source.h"

namespace kivoran::ui {

class ControlBehaviour;

// A text box's contents and editing state: the caret (a position in text),
// the first shown cell column, and the first shown line of a multi-line box.
struct TextBoxState {
  std::u32string text;
  std::size_t caret = 0;
  std::size_t scroll = 0;
  std::size_t topLine = 0;
};

struct OptionButtonState {
  bool selected = false;
};

// A list's rows are its source's: it keeps their count, the selected row
// (while there is a row), the first row shown, and the texts of the rows it
// drew last, so that a paint asks the source only for rows newly shown.
struct ListBoxState {
  std::shared_ptr<ListSource> source;
  RowCount count;
  std::size_t selected = 0;
  std::size_t top = 0;
  mutable std::map<std::size_t, std::string> shownRows;
};

// Labels, frames and command buttons keep nothing of their own.
using ControlState = std::variant<std::monostate, TextBoxState, OptionButtonState, ListBoxState>;

struct Control {
  std::string name;
  int index = -1;  // element of a control array, or -1
  ControlKind kind = ControlKind::Label;
  int container = -1;  // position in Form::controls of the frame holding it, or -1
  Rect rect;           // in the container's client area
  int tabIndex = 0;
  std::string caption;
  bool visible = true, enabled = true, tabStop = true;
  int back = kLightGrey, fore = kBlack;
  std::uint32_t flags = 0;
  ControlState state;
  mutable CaptionLayout captionLayout;  // the painter's, of caption

  const ControlBehaviour& behaviour() const;
  bool has(std::uint32_t flag) const { return (flags & flag) != 0; }

  // The state of its kind: asking a control of another kind for it throws
  // std::bad_variant_access.
  TextBoxState& textBox() { return std::get<TextBoxState>(state); }
  const TextBoxState& textBox() const { return std::get<TextBoxState>(state); }
  OptionButtonState& optionButton() { return std::get<OptionButtonState>(state); }
  const OptionButtonState& optionButton() const { return std::get<OptionButtonState>(state); }
  ListBoxState& listBox() { return std::get<ListBoxState>(state); }
  const ListBoxState& listBox() const { return std::get<ListBoxState>(state); }
};

}  // namespace kivoran::ui
