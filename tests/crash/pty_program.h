// SPDX-License-Identifier: MIT
#pragma once
// The built program on the master side of a pseudo-terminal (80 x 25,
// TERM=xterm-256color, LANG=C.UTF-8) in a folder of its own, its output read
// into a TerminalScreen. The program is killed with SIGKILL when this test
// process ends in any way, so that no run is left behind.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "support/terminal_screen.h"

namespace kivoran::testing {

class PtyProgram {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  PtyProgram(const std::filesystem::path& program, const std::filesystem::path& folder);
  ~PtyProgram();  // SIGKILL if it still runs; reaps it
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Writes the bytes a key sends, all at once.
  void send(std::string_view bytes);

  // Reads the output until the screen satisfies `shown`; false when it does
  // not within `timeout` or the program ended first.
  bool waitUntil(const std::function<bool(const TerminalScreen&)>& shown, std::chrono::milliseconds timeout);

  // SIGKILL now, and reaps it.
  void kill();

  // Its exit status once it ended by itself within `timeout`, reading its
  // output meanwhile; nothing if it is still running.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);

  const TerminalScreen& screen() const { return screen_; }

 private:
  // Reads what is there within `timeoutMs`; false once the program closed the terminal.
  bool readOutput(int timeoutMs);
  void reap(int options);

  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  int status_ = 0;
  TerminalScreen screen_{kRows, kColumns};
};

}  // namespace kivoran::testing
