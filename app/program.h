// SPDX-License-Identifier: MIT
#pragma once
// The whole program on a terminal: the toolkit, the program-wide state and
// every form module, declared to the toolkit with `Kivmain` as start form.
#include <memory>
#include <vector>

#include "forms/form_module.h"
#include "forms/program_state.h"
#include "forms/settings.h"
#include "ui/screen/terminal.h"
#include "ui/toolkit/toolkit.h"

namespace kivoran {

class Kivmain;
class Names;

class Program {
 public:
  explicit Program(ui::Terminal& terminal);
  ~Program();

  // Runs until Exit, the last form closing, or a failure nobody caught.
  // Returns the exit status; after status 1, failureText() says why.
  int run();
  const std::string& failureText() const { return toolkit_.failureText(); }

  ui::Toolkit& toolkit() { return toolkit_; }
  ProgramState& state() { return state_; }
  Names& names() { return *names_; }

 private:
  ui::Toolkit toolkit_;
  ProgramState state_;
  Settings settings_;
  std::vector<std::unique_ptr<FormModule>> modules_;
  Kivmain* kivmain_ = nullptr;
  Names* names_ = nullptr;
};

}  // namespace kivoran
