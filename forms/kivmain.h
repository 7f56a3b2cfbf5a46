// SPDX-License-Identifier: MIT
#pragma once
// The menu-bar form: start-up, the menu commands and Exit.
#include <string_view>

#include "forms/form_module.h"
#include "forms/kivmain_form.h"
#include "forms/settings.h"

namespace kivoran {

class Kivmain : public FormModule, public KivmainForm {
 public:
  Kivmain(ui::Toolkit& ui, ProgramState& state, Settings& settings)
      : FormModule(ui, state), settings_(settings) {}

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;

  // Exit: unloads the forms, clears the screen and ends the program.
  [[noreturn]] void exitProgram();

 private:
  void load();
  void returnAddressOn();
  void returnAddressOff();
  void showRecordList();
  void showHelp(int topic);

  Settings& settings_;
};

}  // namespace kivoran
