// SPDX-License-Identifier: MIT
#pragma once
// Runs the whole program on the headless terminal in a fresh temporary
// folder that is the current directory for the test's lifetime.
#include <filesystem>
#include <memory>

#include "app/program.h"
#include "support/temp_folder.h"
#include "ui/testing/headless_terminal.h"

namespace kivoran::testing {

// While it lives, `folder` is the current directory.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& folder);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// What a run of the program came to.
struct RunResult {
  bool scriptRanOut = false;  // the program still runs, waiting for a key
  int status = 0;             // exit status when it ended
};

class ProgramHarness {
 public:
  // The terminal has `rows` rows (80 columns).
  explicit ProgramHarness(int rows = 25) : rows_(rows) { start(); }

  // A new program (and terminal) in the same folder: the next start.
  void start();
  RunResult run();

  ui::HeadlessTerminal& terminal() { return *terminal_; }
  Program& program() { return *program_; }
  ui::Toolkit& ui() { return program_->toolkit(); }
  ProgramState& state() { return program_->state(); }
  const TempFolder& folder() const { return folder_; }

  // Script steps for the usual start: answer the start-up message boxes
  // (their number depends on the files present), then press the start
  // screen's button.
  ui::HeadlessTerminal& passStartScreen(int messageBoxes);

 private:
  int rows_;
  TempFolder folder_;
  CurrentDirectory inFolder_{folder_.path()};
  std::unique_ptr<ui::HeadlessTerminal> terminal_;
  std::unique_ptr<Program> program_;
};

}  // namespace kivoran::testing
