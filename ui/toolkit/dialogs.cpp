// SPDX-License-Identifier: MIT
// The modal message box and input dialog: each is a form whose design is
// made for the message at hand and that lives for one nested loop.
#include <algorithm>

#include "ui/screen/text_layout.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window_stack.h"

namespace kivoran::ui {

namespace {

// Both dialogs work out a geometry, lay out a temporary FormDesign over local strings and
// controls, and run it as a modal form until a handler unloads it. DialogScope declares that form
// and undeclares it on leaving, while loaded() gives access to the live form before showModal()
// blocks. Handlers write the answer into a local variable of the calling function, so it is still
// there once the form is gone. Everything the design views or the handlers capture has to be
// declared before the scope object, so that it outlives the form.
constexpr int kMaxLine = 76;

// The longest line of a message in cells, up to 76: CR, LF and CR LF end a
// line, and a longer line continues on the next.
int longestLine(std::u32string_view text) {
  int longest = 0;
  std::size_t start = 0;
  // Running i up to and including size() closes the last line, which has no line end of its own.
  // For "ab\r\ncde" the lines measured are 2 and 3 cells, giving 3; empty text gives 0.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != U'\r' && text[i] != U'\n') continue;
    longest = std::max(longest, std::min(textCells(text.substr(start, i - start)), kMaxLine));
    // Stepping over the LF of a CR LF pair keeps it from counting as a second line end.
    if (i < text.size() && text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    start = i + 1;
  }
  return longest;
}

}  // namespace

// Declares a dialog form for the time of one modal loop.
class Toolkit::DialogScope {
 public:
  DialogScope(Toolkit& tk, const FormDesign& design, std::vector<Binding> handlers)
      : tk_(tk), name_(design.name) {
    tk_.declare(design, std::move(handlers));
  }
  // The destructor undeclares the form on every way out of the dialog function, an exception
  // included. Copying is deleted because a second copy would undeclare the same name again.
  ~DialogScope() { tk_.undeclare(name_); }
  DialogScope(const DialogScope&) = delete;
  DialogScope& operator=(const DialogScope&) = delete;

 private:
  Toolkit& tk_;
  std::string name_;
};

// Sizes the box from the message, title and buttons, then blocks in showModal() until the form is
// unloaded. With OkCancel, no title, an 80-column screen and a 13-cell message, the button row
// decides: inner is 22, the box is 26 wide and starts at column 27.
MessageBoxAnswer Toolkit::messageBox(std::string_view message, MessageBoxStyle style,
                                     std::optional<std::string_view> title) {
  const std::u32string characters = toUtf32(message);
  int buttons = style == MessageBoxStyle::OkCancel ? 2 : 1;
  // Buttons are 10 cells wide with a gap of 2, so one needs 10 cells and two need 22. This is the
  // same width as 12 * buttons - 2 below.
  int buttonRow = 34 - 12 * (3 - buttons);
  int titleWidth = title ? static_cast<int>(toUtf32(*title).size()) + 2 : 0;
  int inner = std::min(std::max({longestLine(characters), titleWidth, buttonRow}), screen_.columns() - 4);
  // Counted as the label wraps them, so that no line is left out.
  int lines = static_cast<int>(wrapText(characters, inner).size());
  Rect area = windows_->availableArea();
  // The 7 extra rows are two of border, one blank above and one below the text, and three of
  // buttons. A message too tall for the area is cut to the rows that fit, but the label keeps at
  // least one.
  lines = std::max(1, std::min(lines, area.height - 7));
  Rect box{(area.height - 7 - lines) / 2, 40 - (inner + 4) / 2, lines + 7, inner + 4};
  int clientWidth = box.width - 2;
  int firstButton = (clientWidth - (12 * buttons - 2)) / 2;

  std::string name = "MessageBox#" + std::to_string(++dialogCount_);
  // The control table holds string views, so this copy and the name must stay alive as long as the
  // design does.
  std::string text(message);
  std::vector<ControlDesign> controls{
      {"Message", ControlKind::Label, 1, 1, lines, inner, 0, text, kLightGrey, kBlack, kLiteral},
      {"OK", ControlKind::CommandButton, lines + 2, firstButton, 3, 10, 1, "OK", kLightGrey, kBlack,
       buttons == 1 ? std::uint32_t{kEscButton} : 0u},
  };
  // Cancel has to be added before the design is built, since the design takes a span over this
  // vector and a later push_back could move its elements.
  if (buttons == 2)
    controls.push_back({"Cancel", ControlKind::CommandButton, lines + 2, firstButton + 12, 3, 10, 2, "Cancel",
                        kLightGrey, kBlack, kEscButton});
  FormDesign design{name,
                    title ? *title : std::string_view{},
                    box.top,
                    box.left,
                    box.height,
                    box.width,
                    BorderStyle::Single,
                    WindowState::Normal,
                    kLightGrey,
                    kBlack,
                    kCloseAllowed,
                    controls};
  // Closing the box from its control menu counts as its Esc button.
  MessageBoxAnswer result = buttons == 2 ? MessageBoxAnswer::Cancel : MessageBoxAnswer::Ok;
  // The handlers capture result and name by reference, which holds because they run while this
  // function is still waiting in showModal().
  std::vector<Binding> handlers{{"OK", EventKind::Click, [&](EventArgs&) {
                                   result = MessageBoxAnswer::Ok;
                                   unload(name);
                                 }}};
  if (buttons == 2)
    handlers.push_back({"Cancel", EventKind::Click, [&](EventArgs&) {
                          result = MessageBoxAnswer::Cancel;
                          unload(name);
                        }});
  DialogScope dialog(*this, design, std::move(handlers));
  Form& form = loaded(name);
  form.onScreen = !windows_->anyVisible();
  form.centred = true;
  showModal(name);
  return result;
}

// Returns the text of the answer box after OK. Cancel, or closing the form from its control menu,
// gives an empty string, the same as OK on an empty box.
std::string Toolkit::inputDialog(std::string_view prompt, std::string_view title,
                                 std::string_view defaultText) {
  Rect area = windows_->availableArea();
  // The counter gives each dialog its own name, so one opened from another's handler does not
  // clash with it.
  std::string name = "InputDialog#" + std::to_string(++dialogCount_);
  std::string promptText(prompt), defaultValue(defaultText);
  // The answer box has tab index 0 and so comes first in the tab order, though it stands last in
  // the table. Enter presses OK from there through kEnterButton, unless a command button has the
  // focus and takes the key itself.
  const ControlDesign controls[] = {
      {"Prompt", ControlKind::Label, 1, 1, 9, 30, 3, promptText, kLightGrey, kBlack, kLiteral},
      {"OK", ControlKind::CommandButton, 1, 33, 3, 10, 1, "OK", kLightGrey, kBlack, kEnterButton},
      {"Cancel", ControlKind::CommandButton, 4, 33, 3, 10, 2, "Cancel", kLightGrey, kBlack, kEscButton},
      {"Answer", ControlKind::TextBox, 10, 1, 3, 41, 0, defaultValue, kLightGrey, kBlack, kBordered},
  };
  FormDesign design{name,       title,  (area.height - 15) / 2, 17,
                    15,         46,     BorderStyle::Single,    WindowState::Normal,
                    kLightGrey, kBlack, kCloseAllowed,          controls};
  std::string answer;
  DialogScope dialog(*this, design,
                     {
                         {"", EventKind::Load,
                          [&](EventArgs&) {
                            // The answer box has the focus with the caret after the default text.
                            Form& form = *liveForm(name);
                            int box = form.find("Answer");
                            form.focus = box;
                            TextBoxState& answerBox = form.controls[static_cast<std::size_t>(box)].textBox();
                            answerBox.caret = answerBox.text.size();
                          }},
                         {"OK", EventKind::Click,
                          [&](EventArgs&) {
                            // The text must be read before unload(), because it belongs to the
                            // live form.
                            answer = text(name, "Answer");
                            unload(name);
                          }},
                         {"Cancel", EventKind::Click,
                          [&](EventArgs&) {
                            answer.clear();
                            unload(name);
                          }},
                     });
  Form& form = loaded(name);
  form.onScreen = !windows_->anyVisible();
  form.centred = true;
  showModal(name);
  return answer;
}

}  // namespace kivoran::ui
