// SPDX-License-Identifier: MIT
#include "forms/names.h"

#include <algorithm>
#include <filesystem>

#include "base/ascii.h"
#include "base/control_characters.h"
#include "base/failure.h"
#include "base/file_lookup.h"
#include "forms/kivsrch_form.h"
#include "store/data_file_failure.h"

namespace kivoran {

using namespace ui;

namespace {

constexpr int kText = kBlack, kTextFore = kYellow;

constexpr ControlDesign kControls[] = {
    // name, kind, top, left, height, width, tab index, caption, back, fore, flags
    {"Text1", ControlKind::TextBox, 2, 12, 1, 36, 0, "Text1", kText, kTextFore},
    {"Text2", ControlKind::TextBox, 3, 12, 1, 36, 1, "Text2", kText, kTextFore},
    {"Text3", ControlKind::TextBox, 4, 12, 1, 36, 25, "Text3", kText, kTextFore},
    {"Text4", ControlKind::TextBox, 5, 12, 1, 36, 2, "Text4", kText, kTextFore},
    {"Text5", ControlKind::TextBox, 6, 12, 1, 36, 3, "Text5", kText, kTextFore},
    {"Text6", ControlKind::TextBox, 7, 12, 1, 36, 4, "Text6", kText, kTextFore},
    {"Label1", ControlKind::Label, 2, 0, 1, 11, 5, "Name:", kLightGrey, kBlack, kAlignRight},
    {"Label2", ControlKind::Label, 3, 0, 1, 11, 6, "Phone:", kLightGrey, kBlack, kAlignRight},
    {"Label3", ControlKind::Label, 4, 0, 1, 11, 7, "Notes:", kLightGrey, kBlack, kAlignRight},
    {"Label4", ControlKind::Label, 5, 0, 1, 11, 9, "Label4:", kLightGrey, kBlack, kAlignRight},
    {"Label5", ControlKind::Label, 6, 0, 1, 11, 10, "Label5:", kLightGrey, kBlack, kAlignRight},
    {"Label6", ControlKind::Label, 7, 0, 1, 11, 11, "Label6:", kLightGrey, kBlack, kAlignRight},
    {"Frame1", ControlKind::Frame, 0, 49, 9, 17, 8, "Sort by...", kLightGrey, kBlack},
    {"Option1", ControlKind::OptionButton, 2, 50, 1, 15, 12, "", kLightGrey, kBlack, kSelected},
    {"Option2", ControlKind::OptionButton, 3, 50, 1, 15, 13, "", kLightGrey, kBlack},
    {"Option3", ControlKind::OptionButton, 4, 50, 1, 15, 14, "", kLightGrey, kBlack},
    {"Option4", ControlKind::OptionButton, 5, 50, 1, 15, 15, "", kLightGrey, kBlack},
    {"Option5", ControlKind::OptionButton, 6, 50, 1, 15, 16, "", kLightGrey, kBlack},
    {"Option6", ControlKind::OptionButton, 7, 50, 1, 15, 17, "", kLightGrey, kBlack},
    {"Frame2", ControlKind::Frame, 9, 3, 8, 63, 18, "Search/Edit", kLightGrey, kBlue},
    {"UpdateBtn", ControlKind::CommandButton, 10, 6, 3, 13, 19, "&Save", kLightGrey, kBlack},
    {"CreateBtn", ControlKind::CommandButton, 13, 6, 3, 13, 20, "&Add", kLightGrey, kBlack},
    {"FindBtn", ControlKind::CommandButton, 10, 28, 3, 13, 21, "&Find", kLightGrey, kBlack},
    {"DeleteBtn", ControlKind::CommandButton, 13, 28, 3, 13, 22, "&Delete", kRed, kBlack},
    {"NextBtn", ControlKind::CommandButton, 10, 50, 3, 13, 23, "&Next   >>", kLightGrey, kBlack},
    {"PreviousBtn", ControlKind::CommandButton, 13, 50, 3, 13, 24, "&Last   <<", kLightGrey, kBlack},
};

static_assert(std::ranges::all_of(Names::kFieldBox, [](auto n) { return hasControl(kControls, n); }));
static_assert(std::ranges::all_of(Names::kFieldLabel, [](auto n) { return hasControl(kControls, n); }));
static_assert(std::ranges::all_of(Names::kSortOption, [](auto n) { return hasControl(kControls, n); }));

const FormDesign kDesign{Names::kForm,       "Kivoran v1.3",      4,          5,     19, 70,
                         BorderStyle::Blank, WindowState::Normal, kLightGrey, kBlue, 0,  kControls};

// Broken into two lines, so that the box is not as wide as the screen.
constexpr const char* kChangedMeanwhile = "This record was changed by another program\rafter it was shown.";
constexpr const char* kDeletedMeanwhile = "This record was deleted by another program.";

// The index each sort option selects, spelt as the form names them; the
// table's names differ in letter case only ("F4index").
constexpr std::string_view kSortIndexes[] = {"NamIndex", "TelIndex", "NotesIndex",
                                             "F4Index",  "F5Index",  "F6Index"};
static_assert([] {
  for (int n = 1; n <= 6; ++n) {
    if (!equalsIgnoringCase(kSortIndexes[n - 1], records::indexOfField(n))) return false;
  }
  return true;
}());

}  // namespace

const FormDesign& Names::design() const { return kDesign; }

std::vector<Binding> Names::bindings() {
  std::vector<Binding> b{
      {"", EventKind::Load, [this](EventArgs&) { load(); }},
      {"UpdateBtn", EventKind::Click, reporting([this](EventArgs&) { save(); })},
      {"CreateBtn", EventKind::Click, [this](EventArgs&) { add(); }},
      {"DeleteBtn", EventKind::Click, reporting([this](EventArgs&) { remove(); })},
      {"NextBtn", EventKind::Click, reporting([this](EventArgs&) { next(); })},
      {"PreviousBtn", EventKind::Click, reporting([this](EventArgs&) { previous(); })},
      {"FindBtn", EventKind::Click, [this](EventArgs&) { ui_.showModal(KivsrchForm::kForm); }},
  };
  for (int n = 1; n <= 6; ++n) {
    b.push_back(
        {std::string(sortOption(n)), EventKind::Click, reporting([this, n](EventArgs&) { sortBy(n); })});
    b.push_back({std::string(fieldBox(n)), EventKind::KeyDown,
                 reporting([this](EventArgs& args) { RecordKeyDown(args); })});
    if (n < 6) {
      b.push_back({std::string(fieldBox(n)), EventKind::KeyPress,
                   [this, n](EventArgs& args) { enterToNextBox(n, args); }});
    }
  }
  b.push_back({std::string(fieldBox(6)), EventKind::KeyPress,
               reporting([this](EventArgs& args) { enterAsksToSave(args); })});
  return b;
}

void Names::load() {
  try {
    openOrCreate();
    // Option1 is selected by the design, so selecting it raises no Click:
    // the first sort order is set up here.
    state_.people.selectIndex(kSortIndexes[0]);
    // The form shows a record at all times: a table emptied by another
    // program gets the blank record a new file starts with.
    if (!state_.people.first()) state_.people.insert(records::PeopleRecord{});
    ShowFirstRecord();
  } catch (const Failure& failure) {
    ui_.messageBox("Error: " + records::userText(failure), MessageBoxStyle::OkOnly);
    ui_.unload(kForm);
    ui_.endProgram(1);
  }
}

void Names::openOrCreate() {
  records::PeopleTable& people = state_.people;
  if (people.isOpen()) people.close();
  if (auto existing = findFileIgnoringCase(records::kDataFileName)) {
    people.open(*existing);
    return;
  }
  // The new file's full path, joined with this system's separator (a
  // folder at the root gets no doubled one).
  std::error_code ignored;
  std::string newFile = (std::filesystem::current_path(ignored) / records::kDataFileName).string();
  ui_.setAppearance(AppearanceSetting::DesktopFillCharacter, 0);
  ui_.messageBox("'KIVORAN.MDB' data file not found\r\rCreating new file:\r" + newFile +
                     ".\r\r  This will take a moment. . .",
                 MessageBoxStyle::OkOnly, "Creating New Data File");
  people.create(fileForName(records::kDataFileName));
}

void Names::ShowCurrentRecord() { view_.showCurrentRecord(); }

void Names::ShowFirstRecord() { view_.showFirstRecord(); }

void Names::save() {
  for (int n = 1; n <= 6; ++n) state_.peopleRecord.setField(n, ui_.text(kForm, fieldBox(n)));
  if (state_.addingRecord == 0) {
    if (!saveOverShownRecord()) return;
  } else {
    state_.people.insert(state_.peopleRecord);
  }
  state_.addingRecord = 0;
  ShowFirstRecord();
}

// Another program (an import, a sync, a second form) may have changed or
// deleted the record since it was shown: its change is not written over
// unless the user says so. False when nothing was written; what was typed
// stays in the boxes.
bool Names::saveOverShownRecord() {
  using Meanwhile = records::PeopleTable::Meanwhile;
  Meanwhile found = state_.people.updateCurrentChecked(state_.peopleRecord);
  if (found == Meanwhile::kChanged) {
    if (ui_.messageBox(kChangedMeanwhile + std::string(" Save over it?"), MessageBoxStyle::OkCancel,
                       "SAVE?") == MessageBoxAnswer::Cancel)
      return false;
    found = state_.people.updateCurrentChecked(state_.peopleRecord, true);
  }
  if (found == Meanwhile::kDeleted) {
    ui_.messageBox(kDeletedMeanwhile, MessageBoxStyle::OkOnly, "Error!");
    return false;
  }
  return true;
}

void Names::add() {
  for (int n = 1; n <= 6; ++n) ui_.setText(kForm, fieldBox(n), " ");
  state_.addingRecord = 1;
  ui_.setFocus(kForm, fieldBox(1));
}

void Names::remove() {
  if (state_.people.holdsMoreThanOneRecord()) {
    if (ui_.messageBox("Remove Current Record?", MessageBoxStyle::OkCancel, "Delete Record") ==
        MessageBoxAnswer::Cancel)
      return;
    if (!removeShownRecord()) return;
  } else if (state_.people.hasCurrent() &&
             state_.people.currentMeanwhile() == records::PeopleTable::Meanwhile::kDeleted) {
    ui_.messageBox(kDeletedMeanwhile, MessageBoxStyle::OkOnly, "Error!");
  }
  ShowFirstRecord();
  ui_.setFocus(kForm, fieldBox(1));
}

// As saveOverShownRecord: a record changed since it was shown is deleted
// only when the user says so again. False when the user kept it.
bool Names::removeShownRecord() {
  using Meanwhile = records::PeopleTable::Meanwhile;
  Meanwhile found = state_.people.deleteCurrentChecked();
  if (found == Meanwhile::kChanged) {
    if (ui_.messageBox(kChangedMeanwhile + std::string(" Delete it?"), MessageBoxStyle::OkCancel,
                       "Delete Record") == MessageBoxAnswer::Cancel)
      return false;
    found = state_.people.deleteCurrentChecked(true);
  }
  if (found == Meanwhile::kDeleted) ui_.messageBox(kDeletedMeanwhile, MessageBoxStyle::OkOnly, "Error!");
  return true;
}

void Names::next() {
  state_.people.next();
  if (state_.people.atEnd()) {
    state_.people.last();
    ui_.messageBox("No more Records", MessageBoxStyle::OkOnly, "End of File");
  }
  ShowCurrentRecord();
}

void Names::previous() {
  state_.people.previous();
  if (state_.people.atStart()) {
    state_.people.first();
    ui_.messageBox("No more Records", MessageBoxStyle::OkOnly, "Start of File");
  }
  ShowCurrentRecord();
}

void Names::sortBy(int field) {
  state_.people.selectIndex(kSortIndexes[field - 1]);
  ShowFirstRecord();
}

void Names::enterToNextBox(int field, EventArgs& args) {
  if (args.charCode != kCr) return;
  args.charCode = kTab;
  ui_.setFocus(kForm, fieldBox(field + 1));
}

void Names::enterAsksToSave(EventArgs& args) {
  if (args.charCode != kCr) return;
  args.charCode = kTab;
  if (ui_.messageBox("Save record?", MessageBoxStyle::OkCancel, "SAVE?") == MessageBoxAnswer::Ok) save();
}

void Names::RecordKeyDown(EventArgs& args) {
  switch (args.keyCode) {
    case KeyCode::Up: next(); break;  // Up steps forward
    case KeyCode::Down:
      previous();
      break;  // Down steps back
    // Home and End move to a record, not the caret: the box shows the new
    // record from its first character, as after Up and Down.
    case KeyCode::End:
      state_.people.last();
      ShowCurrentRecord();
      args.keyCode = KeyCode::None;
      break;
    case KeyCode::Home:
      ShowFirstRecord();
      args.keyCode = KeyCode::None;
      break;
    default: break;
  }
}

}  // namespace kivoran
