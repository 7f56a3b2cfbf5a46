#pragma once
// The search dialog: finds a record by the field of the current sort order
// with one of the operators =, >, <, >= and <=, and shows it on the record
// form.
#include <string>
#include <string_view>

#include "app/form_module.h"

namespace kivoran {

class Names;

class Kivsrch : public FormModule {
 public:
  static constexpr std::string_view kForm = "frmSearch";
  static constexpr std::string_view kNotFound = "No record found matching search criteria";

  Kivsrch(ui::Toolkit& ui, ProgramState& state, Names& names) : FormModule(ui, state), names_(names) {}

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

  Names& names_;
};

}  // namespace kivoran
