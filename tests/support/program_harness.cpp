#include "support/program_harness.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kivoran::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() : previous_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "kivoran-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
  fs::current_path(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

void TempFolder::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempFolder::has(std::string_view name) const { return fs::exists(path_ / name); }

void ProgramHarness::start() {
  program_.reset();
  terminal_ = std::make_unique<ui::HeadlessTerminal>();
  program_ = std::make_unique<Program>(*terminal_);
}

RunResult ProgramHarness::run() {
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
