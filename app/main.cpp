// Kivoran: a full-screen contact card file for an 80-column terminal.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "app/program.h"
#include "base/failure.h"
#include "ui/ncurses_terminal.h"

namespace {

constexpr const char* kUsage =
    "Usage: kivoran [--help | --version]\n"
    "A full-screen contact card file. Run it in the folder that holds (or will hold)\n"
    "KIVORAN.MDB, KIVORAN.CFG and KIVORAN.HLP.\n";

int runOnTerminal() {
  std::string failure;
  int status = 0;
  {
    kivoran::ui::NcursesTerminal terminal;
    kivoran::Program program(terminal);
    status = program.run();
    failure = program.failureText();
  }  // the table is closed and the terminal restored here
  if (status == 1 && !failure.empty()) std::fprintf(stderr, "kivoran: %s\n", failure.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("kivoran %s\n", KIVORAN_VERSION);
    return 0;
  }
  if (argc != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("kivoran: needs a terminal: standard input and output must be a tty\n", stderr);
    return 1;
  }
  try {
    return runOnTerminal();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kivoran: %s\n", e.what());
    return 1;
  }
}
