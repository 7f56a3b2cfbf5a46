// SPDX-License-Identifier: MIT
#pragma once
// The card view: every value of the record the record form shows, one a
// line and labelled in words, the six fields first and then what else the
// card kept for it holds; read only, closed by Esc or Enter.
#include <string>
#include <vector>

#include "forms/form_module.h"
#include "forms/kivcard_form.h"
#include "forms/record_form_view.h"

namespace kivoran {

class Kivcard : public FormModule, public KivcardForm {
 public:
  Kivcard(ui::Toolkit& ui, ProgramState& state) : FormModule(ui, state), recordForm_(ui, state) {}

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;

 private:
  void load();
  std::vector<std::string> fieldLines() const;
  std::vector<std::string> keptCardLines();
  void valuesKeyDown(ui::EventArgs& args);
  void valuesKeyPress(ui::EventArgs& args);

  RecordFormView recordForm_;
};

}  // namespace kivoran
