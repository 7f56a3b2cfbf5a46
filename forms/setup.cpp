// SPDX-License-Identifier: MIT
#include "forms/setup.h"

#include <algorithm>

namespace kivoran {

using namespace ui;

namespace {

// The names must match kPortOptions and the bindings below, odd capitals included.
constexpr ControlDesign kControls[] = {
    {"Frame1", ControlKind::Frame, 0, 0, 11, 18, 0, "Printer Port", kLightGrey, kBlack},
    {"lpt1choice", ControlKind::OptionButton, 1, 2, 3, 12, 1, "LPT1", kLightGrey, kBlack},
    {"LPT2choice", ControlKind::OptionButton, 4, 2, 3, 12, 2, "LPT2", kLightGrey, kBlack},
    {"LPT3choice", ControlKind::OptionButton, 7, 2, 3, 12, 3, "LPT3", kLightGrey, kBlack, kSelected},
    {"Savebutton", ControlKind::CommandButton, 1, 21, 3, 12, 4, "&Save", kLightGrey, kBlack},
    {"Exitbutton", ControlKind::CommandButton, 5, 21, 3, 12, 5, "E&Xit", kLightGrey, kBlack},
};

// Stops the build if a port option names no control in the table; the button names used in
// bindings() are not covered.
static_assert(std::ranges::all_of(Setup::kPortOptions,
                                  [](const auto& o) { return hasControl(kControls, o.option); }));

const FormDesign kDesign{Setup::kForm,
                         "Printer Setup",
                         3,
                         15,
                         13,
                         36,
                         BorderStyle::SingleSizable,
                         WindowState::Normal,
                         kLightGrey,
                         kBlack,
                         kCloseAllowed | kMinButton | kMaxButton,
                         kControls};

}  // namespace

const FormDesign& Setup::design() const { return kDesign; }

// The handlers capture this, so the Setup object must outlive their use. Exit unloads without
// calling save(), so a changed selection is dropped.
std::vector<Binding> Setup::bindings() {
  return {
      {"", EventKind::Load, [this](EventArgs&) { load(); }},
      {"Savebutton", EventKind::Click, [this](EventArgs&) { save(); }},
      {"Exitbutton", EventKind::Click, [this](EventArgs&) { ui_.unload(kForm); }},
  };
}

// The port chosen is kept and written to the settings file; the dialog
// closes whether or not the file could be written.
void Setup::save() {
  // Read while the form is still loaded. With LPT2 selected, only the second entry tests true and
  // the state becomes "LPT2"; with none selected, the old port stays.
  for (const PortOption& choice : kPortOptions)
    if (ui_.value(kForm, choice.option)) state_.printerPort = std::string(choice.port);
  // Takes the port from the program state, so the loop above has to run first.
  settings_.savePrinterPort();
  ui_.unload(kForm);
}

void Setup::load() {
  // The default goes into the shared state, so it remains even after Exit. A stored "lpt2" is not
  // empty and matches no entry, so LPT3 shows and Save would then store "LPT3".
  if (state_.printerPort.empty()) state_.printerPort = "LPT1";
  // An exact match only: any other text leaves LPT3 selected as designed.
  for (const PortOption& choice : kPortOptions)
    if (state_.printerPort == choice.port) ui_.setValue(kForm, choice.option, true);
}

}  // namespace kivoran
