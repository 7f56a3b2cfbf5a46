// SPDX-License-Identifier: MIT
#include "forms/kivmain.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "forms/about_form.h"
#include "forms/docs_form.h"
#include "forms/dspinp_form.h"
#include "forms/kivcard_form.h"
#include "forms/kivlist_form.h"
#include "forms/kivsrch_form.h"
#include "forms/names_form.h"
#include "forms/printouts.h"
#include "forms/setup_form.h"
#include "services/help_file.h"
#include "store/data_file_failure.h"

namespace kivoran {

using namespace ui;

namespace {

constexpr MenuDesign kMenu[] = {
    {"exitmnu", 0, "E&Xit"},
    {"printmnu", 0, "&Print"},
    {"prinrcrd", 1, "Print Record\tCtrl+P", 'p'},
    {"prinenv", 1, "Print Envelope\tCtrl+A", 'a'},
    {"prset", 1, "Printer Setup"},
    {"helpmnu", 0, "&Help"},
    {"genhelp", 1, "General"},
    {"printhlp", 1, "Print Help"},
    {"envhlp", 1, "Envelope Help"},
    {"confighlp", 1, "Configure Help"},
    {"invopt", 1, "Invoice"},
    {"optmnu", 0, "&Options"},
    {"retaddr", 1, "Return Address"},
    {"reton", 2, "On"},
    {"retoff", 2, "Off", 0, kMenuChecked},
    {"reclist", 1, "Record List...\tCtrl+L", 'l'},
    {"cardview", 1, "Card...\tCtrl+K", 'k'},
    {"setupmnu", 0, "&Configure"},
};

static_assert(hasMenuEntry(kMenu, Kivmain::kReturnAddressOn) &&
              hasMenuEntry(kMenu, Kivmain::kReturnAddressOff));

// Borderless and maximized: row 0 is the menu bar, the rows below are blue.
const FormDesign kDesign{Kivmain::kForm,
                         "Kivmain",
                         3,
                         9,
                         17,
                         63,
                         BorderStyle::None,
                         WindowState::Maximized,
                         kBlue,
                         kBlack,
                         kCloseAllowed | kVisibleAtDesign,
                         {},
                         kMenu};

// The help entries and the topics they show.
struct HelpEntry {
  std::string_view entry;
  int topic;
};
constexpr HelpEntry kHelpEntries[] = {
    {"genhelp", 1}, {"confighlp", 3}, {"printhlp", 4}, {"envhlp", 5}, {"invopt", 6},
};

}  // namespace

const FormDesign& Kivmain::design() const { return kDesign; }

std::vector<Binding> Kivmain::bindings() {
  std::vector<Binding> b{
      {"", EventKind::Load, [this](EventArgs&) { load(); }},
      {"exitmnu", EventKind::Click, [this](EventArgs&) { exitProgram(); }},
      {"prinrcrd", EventKind::Click, [this](EventArgs&) { printRecord(ui_, state_); }},
      {"prinenv", EventKind::Click, [this](EventArgs&) { printEnvelope(ui_, state_); }},
      {"prset", EventKind::Click, [this](EventArgs&) { ui_.showModal(SetupForm::kForm); }},
      {std::string(kReturnAddressOn), EventKind::Click, [this](EventArgs&) { returnAddressOn(); }},
      {std::string(kReturnAddressOff), EventKind::Click, [this](EventArgs&) { returnAddressOff(); }},
      {"reclist", EventKind::Click, [this](EventArgs&) { showRecordList(); }},
      {"cardview", EventKind::Click, [this](EventArgs&) { ui_.showModal(KivcardForm::kForm); }},
      {"setupmnu", EventKind::Click, [this](EventArgs&) { settings_.setupFieldNames(); }},
      {"helpmnu", EventKind::Click, [](EventArgs&) {}},
  };
  for (const HelpEntry& h : kHelpEntries)
    b.push_back(
        {std::string(h.entry), EventKind::Click, [this, topic = h.topic](EventArgs&) { showHelp(topic); }});
  return b;
}

void Kivmain::load() {
  state_.helpFile = "KIVORAN.HLP";
  for (std::string_view title : {"setupmnu", "printmnu", "helpmnu", "optmnu"})
    ui_.setVisible(kForm, title, false);
  ui_.show(AboutForm::kForm);
}

void Kivmain::exitProgram() {
  // The return-address form, if open, is left to the end of the program.
  for (std::string_view name : {AboutForm::kForm, KivsrchForm::kForm, KivlistForm::kForm, KivcardForm::kForm,
                                NamesForm::kForm, DocsForm::kForm, kForm})
    ui_.unload(name);
  ui_.clearScreen(kBlack, kLightGrey);
  ui_.endProgram(0);
}

// The check marks stay: only Quit on the form and Off move them.
void Kivmain::returnAddressOn() {
  ui_.show(DspinpForm::kForm);
  ui_.setFocus(DspinpForm::kForm, DspinpForm::kLineBox[0]);
}

void Kivmain::returnAddressOff() {
  ui_.unload(DspinpForm::kForm);
  ui_.setChecked(kForm, kReturnAddressOff, true);
  ui_.setChecked(kForm, kReturnAddressOn, false);
}

// The list opens over the record form; a data file it cannot read is
// reported, and the list goes.
void Kivmain::showRecordList() {
  try {
    ui_.showModal(KivlistForm::kForm);
  } catch (const Failure& failure) {
    ui_.unload(KivlistForm::kForm);
    ui_.messageBox("Error: " + records::userText(failure), MessageBoxStyle::OkOnly, "Error!");
  }
}

void Kivmain::showHelp(int topic) {
  const std::vector<std::filesystem::path> folders = helpFileFolders();
  if (locateHelpFile(state_.helpFile, folders)) {
    state_.helpTopic = topic;
    // An open viewer is opened afresh, so that the topic it shows is the
    // one its Print prints. A help file that is there but cannot be read
    // (no permission, a read error) is reported as a missing one is.
    ui_.unload(DocsForm::kForm);
    try {
      ui_.show(DocsForm::kForm);
    } catch (const Failure& failure) {
      ui_.unload(DocsForm::kForm);
      ui_.messageBox("Error: " + state_.helpFile + ": " + failure.reason(), MessageBoxStyle::OkOnly,
                     "Error!");
    }
    return;
  }
  // The places looked in follow, so that a user can put the file there.
  std::string looked = state_.helpFile + " not found\r\rLooked in:";
  for (const std::filesystem::path& folder : folders) looked += "\r" + folder.string();
  ui_.messageBox(looked, MessageBoxStyle::OkOnly, "Error!");
  ui_.unload(DocsForm::kForm);
}

}  // namespace kivoran
