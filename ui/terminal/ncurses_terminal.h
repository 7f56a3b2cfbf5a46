// SPDX-License-Identifier: MIT
#pragma once
// The real terminal: curses sets it up and names the keys of its
// description; the bytes it sends are read here and made keys and clicks by
// TerminalInput; the cell screen goes out through the screen writer, in one
// write per present. SIGTERM/SIGHUP become a TerminateEvent, a stop (SIGTSTP
// or Ctrl+Z, the suspend key) hands the terminal to the shell until the
// program continues, and the terminal is put back in order on every way out
// (destructor, fatal signal, std::terminate). Only one can exist at a time.
#include <memory>

#include "ui/screen/terminal.h"

namespace kivoran::ui {

class NcursesTerminal : public Terminal {
 public:
  // Takes over the terminal on stdin/stdout, which must be a tty. Throws
  // Failure when curses cannot start (an unknown TERM, for instance).
  NcursesTerminal();
  // Leaves the alternate screen and restores the terminal modes.
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  int rows() const override;
  void present(const CellScreen& screen) override;
  Event nextEvent() override;
  // A queued event, a terminate request, or input that is readable now and
  // makes an event (bytes that make none, such as a mouse release, do not count).
  bool inputPending() override;
  void tone(int hertz, double ticks) override;

  // Puts the terminal back as it was before the constructor, using only
  // async-signal-safe calls; for a fatal-signal or terminate handler. Does
  // nothing when no terminal is active or it was restored already.
  static void emergencyRestore();

  // The smallest terminal the screen fits in.
  static constexpr int kMinimumColumns = 80;
  static constexpr int kMinimumRows = 24;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kivoran::ui
