// SPDX-License-Identifier: MIT
#include "crash/pty_program.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/pseudo_terminal.h"

namespace kivoran::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever". Fractions are cut off:
// 1.9 ms left gives 1, and 0.9 ms gives 0, which callers take as the deadline reached.
int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PtyProgram::PtyProgram(const std::filesystem::path& program, const std::filesystem::path& folder) {
  const PseudoTerminalChild child = startOnPseudoTerminal(program, folder, kRows, kColumns);
  pid_ = child.pid;
  master_ = child.master;
}

// The child is killed and reaped before the master side is closed.
PtyProgram::~PtyProgram() {
  kill();
  close(master_);
}

void PtyProgram::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    // write may take only part of the bytes, so the loop drops what went out and sends the rest;
    // an interrupted call is repeated with nothing dropped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write to the pseudo-terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// True means "go on", not "something was read": a timeout gives true as well, so callers keep
// their own deadline.
bool PtyProgram::readOutput(int timeoutMs) {
  pollfd fd{master_, POLLIN, 0};
  const int ready = poll(&fd, 1, timeoutMs);
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return true;
  char buffer[16384];
  // poll reports a hang-up even though only POLLIN was asked for, so a closed terminal gets as far
  // as this read.
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;  // EIO: the program closed its side
  screen_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  return true;
}

bool PtyProgram::waitUntil(const std::function<bool(const TerminalScreen&)>& shown,
                           std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  // The screen is tested before any read, so one that already fits returns at once, even with a
  // zero timeout.
  while (!shown(screen_)) {
    const int left = millisecondsUntil(deadline);
    if (left == 0 || !readOutput(left)) return shown(screen_);
  }
  return true;
}

void PtyProgram::reap(int options) {
  if (ended_) return;
  pid_t done = 0;
  do {
    done = waitpid(pid_, &status_, options);
  } while (done < 0 && errno == EINTR);
  // With WNOHANG, waitpid gives 0 while the child runs, so ended_ stays false; status_ means
  // something only once ended_ is set.
  if (done == pid_) ended_ = true;
}

void PtyProgram::kill() {
  // Once reaped, the process number may belong to another process, so no signal may go to it.
  if (ended_) return;
  ::kill(pid_, SIGKILL);
  reap(0);
}

std::optional<int> PtyProgram::waitForExit(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    reap(WNOHANG);
    // An end by signal is told the way shells do: SIGKILL, 9, gives 137.
    if (ended_) return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    // The wait below is cut into slices of at most 20 ms, so an exit is noticed soon even when no
    // output comes.
    const int left = millisecondsUntil(deadline);
    if (left == 0) return std::nullopt;
    // Keep reading, so that the program is never stuck writing its last screen.
    if (!readOutput(std::min(left, 20))) {
      // With the terminal closed, poll would return at once on every pass and the loop would spin;
      // waiting for the child here sets ended_ for the next pass.
      reap(0);
    }
  }
}

}  // namespace kivoran::testing
