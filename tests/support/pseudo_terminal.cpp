// SPDX-License-Identifier: MIT
#include "support/pseudo_terminal.h"

#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace kivoran::testing {

// Forks a child onto a new pseudo-terminal of the given size and executes the program there, while
// the parent gets the child's id and the master side.
PseudoTerminalChild startOnPseudoTerminal(const std::filesystem::path& program,
                                          const std::filesystem::path& folder, int rows, int columns,
                                          const std::vector<std::string>& arguments) {
  // Made before the fork: the child only executes.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // Taken before the fork so that the child can tell whether its parent is still the same.
  const pid_t parent = getpid();
  PseudoTerminalChild child;
  child.pid = forkpty(&child.master, nullptr, nullptr, &size);
  if (child.pid < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (child.pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent ended before prctl took effect, the death signal would never come, so the
    // child leaves by itself. The statuses 125, 126 and 127 tell a lost parent, a failed chdir and
    // a failed exec apart.
    if (getppid() != parent) _exit(125);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    // LC_ALL and LC_CTYPE would override the LANG set above.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    // This runs after chdir, so a relative program path is looked up from folder.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

}  // namespace kivoran::testing
