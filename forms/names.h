// SPDX-License-Identifier: MIT
#pragma once
// The record form: shows one contact of the People table in six boxes and
// browses, adds, saves and deletes records in one of six sort orders.
#include "forms/form_module.h"
#include "forms/names_form.h"
#include "forms/record_form_view.h"

namespace kivoran {

class Names : public FormModule, public NamesForm {
 public:
  Names(ui::Toolkit& ui, ProgramState& state) : FormModule(ui, state), view_(ui, state) {}

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;

  void ShowCurrentRecord();
  void ShowFirstRecord();

 private:
  void load();
  void openOrCreate();
  void save();
  bool saveOverShownRecord();
  void add();
  void remove();
  bool removeShownRecord();
  void next();
  void previous();
  void sortBy(int field);
  void enterToNextBox(int field, ui::EventArgs& args);
  void enterAsksToSave(ui::EventArgs& args);
  void RecordKeyDown(ui::EventArgs& args);

  RecordFormView view_;
};

}  // namespace kivoran
