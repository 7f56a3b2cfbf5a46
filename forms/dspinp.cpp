// SPDX-License-Identifier: MIT
#include "forms/dspinp.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/control_characters.h"
#include "base/utf8.h"
#include "forms/kivmain_form.h"
#include "forms/names_form.h"

namespace kivoran {

using namespace ui;

namespace {

// Lays out the window for the return address and handles its keys. The boxes named in kLineBox
// share one key handler, which tells them apart by their index there and answers a key by changing
// args.charCode. The Quit menu does not unload the window: it marks the return address as on in
// the main form and moves the focus to the names form.
constexpr ControlDesign kControls[] = {
    {"Custnamelbl", ControlKind::Label, 1, 2, 1, 8, 0, "Line #1:", kLightGrey, kBlack},
    {"Custaddrlbl", ControlKind::Label, 2, 2, 1, 8, 1, "Line #2:", kLightGrey, kBlack},
    {"Ctylbl", ControlKind::Label, 3, 2, 1, 8, 2, "Line #3:", kLightGrey, kBlack},
    {"Phonelbl", ControlKind::Label, 4, 2, 1, 8, 3, "Line #4:", kLightGrey, kBlack},
    {"Contlbl", ControlKind::Label, 5, 2, 1, 8, 4, "Line #5:", kLightGrey, kBlack},
    {"Namebox", ControlKind::TextBox, 1, 10, 1, 28, 5, "", kBlack, kLightCyan, kBordered},
    {"Addrbox", ControlKind::TextBox, 2, 10, 1, 28, 6, "", kBlack, kLightCyan, kBordered},
    {"Ctybox", ControlKind::TextBox, 3, 10, 1, 28, 7, "", kBlack, kLightCyan, kBordered},
    {"Phonebox", ControlKind::TextBox, 4, 10, 1, 28, 8, "", kBlack, kLightCyan, kBordered},
    {"Ctcbox", ControlKind::TextBox, 5, 10, 1, 28, 9, "", kBlack, kLightCyan, kBordered},
    {"Clientnobox", ControlKind::Label, 9, 10, 1, 12, 10, "", kLightGrey, kBlack},
    {"Label1", ControlKind::Label, 7, 1, 1, 39, 11, "Enter Return address, then ALT+Q ", kLightGrey, kBlue,
     kAlignCentre},
};

// A box renamed in only one of the two lists stops the build here.
static_assert(std::ranges::all_of(Dspinp::kLineBox, [](auto n) { return hasControl(kControls, n); }));

const MenuDesign kMenu[] = {{"exitmnu", 0, "&Quit"}};

// A line takes characters while it holds at most 24, trailing spaces not
// counted; from 25 on the limit refuses codes up to 124, from 33 in line 1
// (so a space still goes in there) and from 10 in the other lines.
constexpr std::size_t kFullLength = 25;
constexpr char32_t kHighestRefused = 124;
constexpr char32_t kLowestRefusedInFirstLine = 33;
// Starting at 10 leaves Backspace (8) and Tab (9) working in a full line.
constexpr char32_t kLowestRefusedInOtherLines = 10;
constexpr int kRefusedHertz = 100;
constexpr double kRefusedTicks = 1;

// Counts code points, not bytes: an é is one, though UTF-8 takes two bytes for it.
std::size_t lengthWithoutTrailingSpaces(std::string_view text) {
  return toUtf32(withoutTrailingSpaces(text)).size();
}

const FormDesign kDesign{Dspinp::kForm,
                         "Return Address",
                         0,
                         0,
                         11,
                         43,
                         BorderStyle::Single,
                         WindowState::Normal,
                         kLightGrey,
                         kBlack,
                         kMinButton | kMaxButton,
                         kControls,
                         kMenu};

}  // namespace

const FormDesign& Dspinp::design() const { return kDesign; }

std::vector<Binding> Dspinp::bindings() {
  std::vector<Binding> b{{"exitmnu", EventKind::Click, [this](EventArgs&) { quit(); }}};
  for (std::size_t line = 0; line < kLineBox.size(); ++line) {
    // The index is captured by value, since the loop variable is gone by the time a key arrives.
    b.push_back({std::string(kLineBox[line]), EventKind::KeyPress,
                 [this, line](EventArgs& args) { lineKeyPress(line, args); }});
  }
  return b;
}

// The form stays with its lines, for the envelopes to come.
void Dspinp::quit() {
  // The on and off entries are set separately, so both calls are needed to keep them opposite.
  ui_.setChecked(KivmainForm::kForm, KivmainForm::kReturnAddressOn, true);
  ui_.setChecked(KivmainForm::kForm, KivmainForm::kReturnAddressOff, false);
  ui_.setFocus(NamesForm::kForm);
}

void Dspinp::lineKeyPress(std::size_t line, EventArgs& args) {
  const bool first = line == 0;
  // Esc closes the window from the first line only. In the other lines it is an ordinary code, 27,
  // and falls under the limit once the line is full.
  if (first && args.charCode == kEsc) {
    ui_.unload(kForm);
    return;
  }
  // Enter becomes a Tab before the limit is tested. Tab is 9, below both lower bounds, so Enter
  // works in a full line too.
  if (args.charCode == kCr) {  // Enter
    // In the last line the Tab goes on to the box, which does not insert it.
    args.charCode = kTab;
    if (line + 1 < kLineBox.size()) ui_.setFocus(kForm, kLineBox[line + 1]);
  }
  const char32_t lowestRefused = first ? kLowestRefusedInFirstLine : kLowestRefusedInOtherLines;
  // The text is measured before the key goes in: at 24 characters one more is taken, at 25 an A
  // (65) is refused in every line, and a space (32) in all but the first.
  if (args.charCode >= lowestRefused && args.charCode <= kHighestRefused &&
      lengthWithoutTrailingSpaces(ui_.text(kForm, kLineBox[line])) >= kFullLength) {
    ui_.tone(kRefusedHertz, kRefusedTicks);
    // Zero in place of the code drops the key; the tone alone would not.
    args.charCode = 0;
  }
}

}  // namespace kivoran
