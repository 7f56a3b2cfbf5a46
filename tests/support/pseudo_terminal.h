// SPDX-License-Identifier: MIT
#pragma once
// Starting the built program on a new pseudo-terminal, as a user's
// terminal would run it: TERM=xterm-256color, LANG=C.UTF-8, in a folder of
// its own. The crash test and the key benchmark both drive it this way.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kivoran::testing {

struct PseudoTerminalChild {
  pid_t pid = -1;
  int master = -1;  // the terminal's other side: the program's output, its keyboard
};

// Throws std::runtime_error when no pseudo-terminal can be had. The child is
// killed with SIGKILL when the calling process ends, however it ends, so
// that no run is left behind.
PseudoTerminalChild startOnPseudoTerminal(const std::filesystem::path& program,
                                          const std::filesystem::path& folder, int rows, int columns,
                                          const std::vector<std::string>& arguments = {});

}  // namespace kivoran::testing
