// SPDX-License-Identifier: MIT
#pragma once
// A form module: the design of one form and the handlers bound to it.
#include <vector>

#include "forms/program_state.h"
#include "ui/toolkit/toolkit.h"

namespace kivoran {

class FormModule {
 public:
  FormModule(ui::Toolkit& ui, ProgramState& state) : ui_(ui), state_(state) {}
  virtual ~FormModule() = default;
  FormModule(const FormModule&) = delete;
  FormModule& operator=(const FormModule&) = delete;

  virtual const ui::FormDesign& design() const = 0;
  virtual std::vector<ui::Binding> bindings() = 0;

 protected:
  // The command, with a failure of the table engine or of a file reported
  // in an "Error: " box titled "Error!" instead of ending the program: the
  // forms stay as they are, with what the user typed, to try again.
  ui::Handler reporting(ui::Handler command);

  ui::Toolkit& ui_;
  ProgramState& state_;
};

}  // namespace kivoran
