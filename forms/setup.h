// SPDX-License-Identifier: MIT
#pragma once
// The printer setup dialog: chooses LPT1, LPT2 or LPT3 and stores it.
#include <string_view>

#include "forms/form_module.h"
#include "forms/settings.h"
#include "forms/setup_form.h"

namespace kivoran {

class Setup : public FormModule, public SetupForm {
 public:
  Setup(ui::Toolkit& ui, ProgramState& state, Settings& settings)
      : FormModule(ui, state), settings_(settings) {}

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;

 private:
  void load();
  void save();

  Settings& settings_;
};

}  // namespace kivoran
