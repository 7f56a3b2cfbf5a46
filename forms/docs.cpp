// SPDX-License-Identifier: MIT
#include "forms/docs.h"

#include <filesystem>
#include <string>

#include "base/control_characters.h"
#include "forms/printouts.h"
#include "services/help_file.h"
#include "services/help_topic.h"

namespace kivoran {

using namespace ui;

namespace {

constexpr ControlDesign kControls[] = {
    {"Text1", ControlKind::TextBox, 0, 0, 18, 69, 0, "", kLightBlue, kWhite,
     kMultiLine | kBordered | kHScroll | kVScroll},
};

static_assert(hasControl(kControls, Docs::kTopicBox));

const MenuDesign kMenu[] = {
    {"fileinfo", 0, "&Help Options"},
    {"printfile", 1, "&Print"},
    {"quit", 1, "E&xit"},
};

const FormDesign kDesign{Docs::kForm,
                         "Information",
                         4,
                         3,
                         21,
                         71,
                         BorderStyle::SingleSizable,
                         WindowState::Normal,
                         kLightGrey,
                         kBlack,
                         kCloseAllowed | kMinButton | kMaxButton,
                         kControls,
                         kMenu};

// The help file where it is found; else its bare name, which then fails to
// open with the system's error.
std::filesystem::path helpFilePath(const std::string& name) {
  return locateHelpFile(name).value_or(std::filesystem::path(name));
}

}  // namespace

const FormDesign& Docs::design() const { return kDesign; }

std::vector<Binding> Docs::bindings() {
  return {
      {"", EventKind::Load, [this](EventArgs&) { load(); }},
      {"printfile", EventKind::Click, [this](EventArgs&) { printTopic(); }},
      {"quit", EventKind::Click, [this](EventArgs&) { quit(); }},
      {std::string(kTopicBox), EventKind::KeyPress, [this](EventArgs& args) { topicBoxKeyPress(args); }},
  };
}

// The box shows the topic only when its end line was read: a topic that is
// missing or runs to the end of the file leaves it empty. A failure to read
// the file goes to the help entry that opened the viewer.
void Docs::load() {
  std::string text;
  const TopicEnd end =
      readHelpTopicFile(helpFilePath(state_.helpFile), state_.helpTopic, [&](std::string_view line) {
        text.append(line);
        text += '\r';
      });
  if (end == TopicEnd::complete) ui_.setText(kForm, kTopicBox, text);
}

// The topic as the file holds it, read again: what was typed into the box is
// not printed. A help file that cannot be read ends the printout silently.
void Docs::printTopic() {
  if (state_.helpTopic == kInvoiceTopic &&
      ui_.messageBox("Print Blank Invoice?", MessageBoxStyle::OkCancel, "Print? ") != MessageBoxAnswer::Ok)
    return;
  PrinterChannel& printer = state_.printer;
  runPrintout(ui_, printer, [&] {
    printer.selectPort(state_.printerPort);
    readHelpTopicFile(helpFilePath(state_.helpFile), state_.helpTopic, [&](std::string_view line) {
      printer.printText(line);
      printer.endLine();
    });
  });
}

void Docs::quit() {
  ui_.setText(kForm, kTopicBox, "");
  ui_.unload(kForm);
}

// Every other key reaches the box: the user may scroll and type, and what is
// typed is lost with the viewer.
void Docs::topicBoxKeyPress(const EventArgs& args) {
  if (args.charCode == kEsc) ui_.unload(kForm);
}

}  // namespace kivoran
