// SPDX-License-Identifier: MIT
#include "forms/record_form_view.h"

#include "forms/names_form.h"
#include "forms/program_state.h"
#include "ui/toolkit/toolkit.h"

namespace kivoran {

std::string RecordFormView::fieldName(int n) const {
  return ui_.caption(NamesForm::kForm, NamesForm::sortOption(n));
}

void RecordFormView::nameField(int n, std::string_view name) {
  ui_.setCaption(NamesForm::kForm, NamesForm::fieldLabel(n), std::string(name) + ":");
  ui_.setCaption(NamesForm::kForm, NamesForm::sortOption(n), name);
}

int RecordFormView::sortField() const {
  for (int n = 1; n <= 6; ++n) {
    if (ui_.value(NamesForm::kForm, NamesForm::sortOption(n))) return n;
  }
  return 0;
}

std::string RecordFormView::shownText(int n) const {
  return ui_.text(NamesForm::kForm, NamesForm::fieldBox(n));
}

void RecordFormView::show(const records::PeopleRecord& record) {
  for (int n = 1; n <= 6; ++n) ui_.setText(NamesForm::kForm, NamesForm::fieldBox(n), record.field(n));
}

void RecordFormView::showCurrentRecord() {
  state_.people.read(state_.peopleRecord);
  show(state_.peopleRecord);
}

// The form shows a record at all times: a table emptied by another program
// gets the blank record a new file starts with.
void RecordFormView::showFirstRecord() {
  if (!state_.people.first()) {
    state_.people.insert(records::PeopleRecord{});
    state_.people.first();
  }
  showCurrentRecord();
}

}  // namespace kivoran
