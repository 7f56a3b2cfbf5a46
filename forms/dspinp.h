// SPDX-License-Identifier: MIT
#pragma once
// The return-address form: five lines printed at the top of envelopes.
#include <array>
#include <string_view>

#include "forms/dspinp_form.h"
#include "forms/form_module.h"

namespace kivoran {

class Dspinp : public FormModule, public DspinpForm {
 public:
  using FormModule::FormModule;

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;

 private:
  void quit();
  // Enter, Esc and the length limit in return-address line `line` (0 to 4).
  void lineKeyPress(std::size_t line, ui::EventArgs& args);
};

}  // namespace kivoran
