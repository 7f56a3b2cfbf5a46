// SPDX-License-Identifier: MIT
#pragma once
// The search dialog: finds a record by the field of the current sort order
// with one of the operators =, >, <, >= and <=, and shows it on the record
// form.
#include <string>
#include <string_view>

#include "forms/form_module.h"
#include "forms/kivsrch_form.h"
#include "forms/record_form_view.h"

namespace kivoran {

class Kivsrch : public FormModule, public KivsrchForm {
 public:
  Kivsrch(ui::Toolkit& ui, ProgramState& state) : FormModule(ui, state), recordForm_(ui, state) {}

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;

 private:
  void load();
  std::string sortFieldName();
  void chooseOperator(int index);
  void search();
  bool positionOnKey(std::string_view key);
  void stepBackAfterSeek();
  void showFound();

  RecordFormView recordForm_;
};

}  // namespace kivoran
