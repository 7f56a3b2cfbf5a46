// SPDX-License-Identifier: MIT
#pragma once
// The start screen: it loads the settings and, at its button, brings back
// the menu and shows the record form.
#include <string_view>

#include "forms/about_form.h"
#include "forms/form_module.h"
#include "forms/settings.h"

namespace kivoran {

class About : public FormModule, public AboutForm {
 public:
  About(ui::Toolkit& ui, ProgramState& state, Settings& settings)
      : FormModule(ui, state), settings_(settings) {}

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;

 private:
  void load();
  void pressEnter();

  Settings& settings_;
};

}  // namespace kivoran
