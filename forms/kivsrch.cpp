// SPDX-License-Identifier: MIT
#include "forms/kivsrch.h"

#include <algorithm>

#include "base/failure.h"

namespace kivoran {

using namespace ui;

namespace {

constexpr std::string_view kPrompt = "Label1";
constexpr std::string_view kKeyBox = "txtSearch";
constexpr std::string_view kCriteria = "optCriteria";

constexpr ControlDesign kControls[] = {
    // name, kind, top, left, height, width, tab index, caption, back, fore, flags, index, container
    {"Label1", ControlKind::Label, 1, 0, 1, 56, 9, "Label1", kLightGrey, kBlack, kAlignCentre},
    {"txtSearch", ControlKind::TextBox, 2, 5, 3, 36, 0, "", kLightGrey, kBlack, kBordered},
    {"cmdOK", ControlKind::CommandButton, 2, 46, 3, 10, 7, "OK", kLightGrey, kBlack, kEnterButton},
    {"cmdCancel", ControlKind::CommandButton, 5, 46, 3, 10, 8, "Cancel", kLightGrey, kBlack, kEscButton},
    {"fraCriteria", ControlKind::Frame, 5, 3, 5, 41, 1, "Criteria", kLightGrey, kBlack},
    {"optCriteria", ControlKind::OptionButton, 0, 1, 1, 6, 2, "=", kLightGrey, kBlack, 0, 0, "fraCriteria"},
    {"optCriteria", ControlKind::OptionButton, 1, 1, 1, 6, 3, ">", kLightGrey, kBlack, 0, 1, "fraCriteria"},
    {"optCriteria", ControlKind::OptionButton, 2, 1, 1, 6, 4, "<", kLightGrey, kBlack, 0, 2, "fraCriteria"},
    {"optCriteria", ControlKind::OptionButton, 0, 17, 1, 7, 5, ">=", kLightGrey, kBlack, 0, 3, "fraCriteria"},
    {"optCriteria", ControlKind::OptionButton, 1, 17, 1, 7, 6, "<=", kLightGrey, kBlack, kSelected, 4,
     "fraCriteria"},
    {"Label3", ControlKind::Label, 6, 11, 1, 10, 10, "Equal", kLightGrey, kBlack},
    {"label2", ControlKind::Label, 7, 11, 1, 10, 11, "Greater", kLightGrey, kBlack},
    {"Label4", ControlKind::Label, 8, 11, 1, 12, 12, "Less", kLightGrey, kBlack},
    {"Label5", ControlKind::Label, 6, 28, 1, 15, 13, "Greater/Equal", kLightGrey, kBlack},
    {"Label6", ControlKind::Label, 7, 28, 1, 15, 14, "Less/Equal", kLightGrey, kBlack},
};

static_assert(hasControl(kControls, kPrompt) && hasControl(kControls, kKeyBox) &&
              hasControl(kControls, kCriteria));

const FormDesign kDesign{Kivsrch::kForm,
                         "Record Search",
                         5,
                         12,
                         12,
                         58,
                         BorderStyle::SingleSizable,
                         WindowState::Normal,
                         kLightGrey,
                         kBlack,
                         kCloseAllowed | kMinButton | kMaxButton,
                         kControls};

// How each operator positions the table: a seek through the current index,
// and for "<" and "<=" a step back from where it landed. A seek that finds
// nothing leaves the handle at end, from where the step back reaches the
// last record; a seek that lands on the first record steps back to at start.
struct OperatorSteps {
  std::string_view searchOperator;
  bool (records::PeopleTable::*seek)(std::string_view key);
  bool thenPrevious;
};

constexpr OperatorSteps kOperatorSteps[] = {
    {"=", &records::PeopleTable::seekEqual, false},     // the first equal to the key
    {">", &records::PeopleTable::seekGreater, false},   // the first greater
    {">=", &records::PeopleTable::seekAtLeast, false},  // the first equal or greater
    {"<", &records::PeopleTable::seekAtLeast, true},    // the last less
    {"<=", &records::PeopleTable::seekGreater, true},   // the last less or equal
};

// The key as a field holds it: Save cuts a box's text at the field's width,
// so a key typed as long as the text once saved still finds its record.
std::string keyAsAFieldHoldsIt(std::string_view typed) {
  records::PeopleRecord field;
  field.setField(1, typed);
  return field.field(1);
}

}  // namespace

const FormDesign& Kivsrch::design() const { return kDesign; }

std::vector<Binding> Kivsrch::bindings() {
  return {
      {"", EventKind::Load, [this](EventArgs&) { load(); }},
      {std::string(kCriteria), EventKind::Click, [this](EventArgs& args) { chooseOperator(args.index); }},
      // A locked or damaged data file ends this search only: the dialog
      // stays open with the key for another try.
      {"cmdOK", EventKind::Click, reporting([this](EventArgs&) { search(); })},
      {"cmdCancel", EventKind::Click, [this](EventArgs&) { ui_.unload(kForm); }},
  };
}

void Kivsrch::load() {
  // The design selects "<=", so this raises the Click that sets the operator.
  ui_.setValue(kForm, kCriteria, true, 0);
  ui_.setCaption(kForm, kPrompt, "Please enter the " + sortFieldName() + " data to search for...");
}

// The caption of the record form's selected sort option: the name of the
// field the current index orders by.
std::string Kivsrch::sortFieldName() {
  const int field = recordForm_.sortField();
  return field == 0 ? std::string() : recordForm_.fieldName(field);
}

void Kivsrch::chooseOperator(int index) { state_.searchOperator = ui_.caption(kForm, kCriteria, index); }

void Kivsrch::search() {
  if (positionOnKey(keyAsAFieldHoldsIt(ui_.text(kForm, kKeyBox)))) {
    showFound();
    return;
  }
  ui_.messageBox(kNotFound, MessageBoxStyle::OkOnly, ui_.caption(kForm, {}));
  // The record form shows the table's current record again; the dialog
  // stays open with its key and operator.
  recordForm_.showFirstRecord();
}

// Moves the handle by the steps of the chosen operator. Returns whether a
// record is current, that is whether one was found.
bool Kivsrch::positionOnKey(std::string_view key) {
  records::PeopleTable& people = state_.people;
  const auto steps = std::ranges::find(kOperatorSteps, std::string_view(state_.searchOperator),
                                       &OperatorSteps::searchOperator);
  if (steps != std::ranges::end(kOperatorSteps)) {
    (people.*steps->seek)(key);
    if (steps->thenPrevious) stepBackAfterSeek();
  }
  return people.hasCurrent();
}

void Kivsrch::stepBackAfterSeek() {
  try {
    state_.people.previous();
  } catch (const Failure&) {
    // The seek has moved the handle. The record form shows where it stands
    // now, or a Save would write the shown texts over that record.
    if (state_.people.hasCurrent()) recordForm_.showCurrentRecord();
    throw;
  }
}

// The found record goes onto the record form; the record form's own buffer
// and its adding flag stay as they were.
void Kivsrch::showFound() {
  ui_.unload(kForm);
  state_.people.read(state_.foundRecord);
  recordForm_.show(state_.foundRecord);
}

}  // namespace kivoran
