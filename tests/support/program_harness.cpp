// SPDX-License-Identifier: MIT
#include "support/program_harness.h"

namespace kivoran::testing {

namespace fs = std::filesystem;

// Makes the test's folder current for a program run in it, builds program and terminal anew for
// each start, and turns the end of a run into a RunResult.
CurrentDirectory::CurrentDirectory(const fs::path& folder) : previous_(fs::current_path()) {
  fs::current_path(folder);
}

CurrentDirectory::~CurrentDirectory() {
  // The error_code overload keeps the destructor from throwing.
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

void ProgramHarness::start() {
  // The old program goes first because it was built on the old terminal, which the next line
  // destroys.
  program_.reset();
  terminal_ = std::make_unique<ui::HeadlessTerminal>(rows_);
  program_ = std::make_unique<Program>(*terminal_);
}

RunResult ProgramHarness::run() {
  // The terminal throws ScriptExhausted when the program wants a key and none is left; that is a
  // normal end for a test.
  try {
    return {false, program_->run()};
  } catch (const ui::ScriptExhausted&) {
    return {true, 0};
  }
}

ui::HeadlessTerminal& ProgramHarness::passStartScreen(int messageBoxes) {
  for (int i = 0; i < messageBoxes; ++i) terminal_->press(ui::Key::Enter);
  return terminal_->press(ui::Key::Enter);
}

}  // namespace kivoran::testing
