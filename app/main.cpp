// SPDX-License-Identifier: MIT
// Kivoran: a full-screen contact card file for an 80-column terminal.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>

#include "app/program.h"
#include "base/failure.h"
#include "commands/command_line.h"
#include "ui/terminal/ncurses_terminal.h"

namespace {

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

// The card file, in the folder given: its files are named without a folder.
int startForm(const std::filesystem::path& folder) {
  if (folder != "." && chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "kivoran: %s: %s\n", folder.c_str(), std::strerror(errno));
    return 1;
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

}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit fails with EFBIG and is reported like
  // any other failed write, instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const kivoran::commands::CommandStreams streams{std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1,
                                                  STDOUT_FILENO};
  return kivoran::commands::runCommandLine(argc, argv, streams, KIVORAN_VERSION, startForm);
}
