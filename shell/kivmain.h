#pragma once
// The menu-bar form: start-up, the menu commands and Exit.
#include <string_view>

#include "app/form_module.h"
#include "shell/settings.h"

namespace kivoran {

class Kivmain : public FormModule {
 public:
  static constexpr std::string_view kForm = "Kivmain";
  // The entries under Options > Return Address, whose check marks the
  // return-address form moves too.
  static constexpr std::string_view kReturnAddressOn = "reton";
  static constexpr std::string_view kReturnAddressOff = "retoff";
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
  void showHelp(int topic);

  Settings& settings_;
};

}  // namespace kivoran
