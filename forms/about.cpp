// SPDX-License-Identifier: MIT
#include "forms/about.h"

#include "base/failure.h"
#include "forms/kivmain_form.h"
#include "forms/names_form.h"

namespace kivoran {

using namespace ui;

namespace {

// Describes a borderless start window and its two handlers. Loading sets the screen's look and
// reads the settings; the button reveals four menus of the main form, closes this window and shows
// the names form.
const ControlDesign kControls[] = {
    {"Label1", ControlKind::Label, 1, 2, 1, 35, 0, "Kivoran v1.3", kLightGrey, kBlack, kAlignCentre},
    {"Command1", ControlKind::CommandButton, 7, 11, 1, 15, 1, "Press Enter", kLightGrey, kBlack},
};

const FormDesign kDesign{
    About::kForm, "About",          8,        20, 8, 38, BorderStyle::None, WindowState::Normal, kLightGrey,
    kBlack,       kVisibleAtDesign, kControls};

}  // namespace

const FormDesign& About::design() const { return kDesign; }

std::vector<Binding> About::bindings() {
  return {
      {"", EventKind::Load, [this](EventArgs&) { load(); }},
      {"Command1", EventKind::Click, [this](EventArgs&) { pressEnter(); }},
  };
}

void About::load() {
  try {
    // The desktop keeps what the screen shows now; active frames turn magenta.
    ui_.setAppearance(AppearanceSetting::DesktopFillCharacter, 0);
    ui_.setAppearance(AppearanceSetting::ActiveFrameBackground, 5);
    // The look is set first, so it stays in place when the settings cannot be read. The failure
    // ends in a message and the button still works.
    settings_.load();
  } catch (const Failure&) {
    ui_.messageBox("Setup file corrupted", MessageBoxStyle::OkOnly, "Message");
  }
}

void About::pressEnter() {
  // These menus belong to the main form, hence its kForm; the plain kForm below is this window's
  // own.
  for (std::string_view title : {"SETUPMNU", "PRINTMNU", "HELPMNU", "OPTMNU"})
    ui_.setVisible(KivmainForm::kForm, title, true);
  ui_.unload(kForm);
  ui_.show(NamesForm::kForm);
}

}  // namespace kivoran
