// SPDX-License-Identifier: MIT
#include "ui/terminal/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "base/failure.h"
#include "base/stop_request.h"

namespace kivoran::ui::terminal_signals {

namespace {

// ---------------------------------------------------------------------------
// State the signal handlers may touch: plain data only.

std::atomic<bool> gRestoreArmed{false};
volatile std::sig_atomic_t gTerminateRequested = 0;
volatile std::sig_atomic_t gContinued = 0;
volatile std::sig_atomic_t gResized = 0;
// While the screen is being written a stop waits for the write to end, so
// that the restore bytes never land inside a control sequence.
volatile std::sig_atomic_t gWriting = 0;
volatile std::sig_atomic_t gStopDeferred = 0;
int gWakeRead = -1;
int gWakeWrite = -1;

// What emergencyRestore() writes and sets, prepared while curses is running.
int gTtyFd = -1;
termios gShellModes{};
termios gProgramModes{};
bool gProgramModesSaved = false;
char gRestoreBytes[kRestoreBytesCapacity];
std::size_t gRestoreLength = 0;
char gResumeBytes[kRestoreBytesCapacity];
std::size_t gResumeLength = 0;

constexpr int kTerminateSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Every signal whose default ends the program: the terminal is put back
// first. (SIGXFSZ is ignored, so that a write past the file-size limit
// fails with EFBIG and is reported like any other failed write.)
constexpr int kFatalSignals[] = {SIGSEGV,   SIGABRT, SIGBUS,  SIGFPE,  SIGILL,   SIGSYS,
                                 SIGTRAP,   SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2,  SIGPIPE,
                                 SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

struct SavedAction {
  int signal = 0;
  struct sigaction action {};
};
std::array<SavedAction, 32> gSavedActions{};
std::size_t gSavedActionCount = 0;
struct sigaction gCursesWinch {};
bool gAfterStartInstalled = false;
std::terminate_handler gPreviousTerminate = nullptr;

void wakeEventLoop() {
  if (gWakeWrite < 0) return;
  int savedErrno = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(gWakeWrite, &byte, 1);
  errno = savedErrno;
}

// write() until done or failed; async-signal-safe.
void writeAll(const char* bytes, std::size_t length) {
  std::size_t written = 0;
  while (written < length) {
    ssize_t n = write(STDOUT_FILENO, bytes + written, length - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
}

void onTerminateSignal(int) {
  gTerminateRequested = 1;
  noteStopRequest();  // a long statement of the table gives up
  wakeEventLoop();
}

// Back from a stop: the shell may have changed the tty modes and the screen.
void onContinue(int) {
  gContinued = 1;
  wakeEventLoop();
}

void onStop(int sig);

// The shell gets the terminal back while the program is stopped; on
// continuing, the program takes it again and redraws.
void stopAndContinue(int sig) {
  bool armed = gRestoreArmed.load();
  if (armed) {
    writeAll(gRestoreBytes, gRestoreLength);
    tcsetattr(gTtyFd, TCSADRAIN, &gShellModes);
  }
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);  // stops here until continued
  stop.sa_handler = onStop;
  stop.sa_flags = SA_RESTART;
  sigaction(sig, &stop, nullptr);
  if (armed && gRestoreArmed.load()) {
    if (gProgramModesSaved) tcsetattr(gTtyFd, TCSADRAIN, &gProgramModes);
    writeAll(gResumeBytes, gResumeLength);
  }
  gContinued = 1;
}

void onStop(int sig) {
  if (gWriting) {
    gStopDeferred = 1;
    return;
  }
  int savedErrno = errno;
  stopAndContinue(sig);
  wakeEventLoop();
  errno = savedErrno;
}

// ncurses notes the new size in its own handler; ours runs it and then wakes the poll.
void onWindowChange(int sig, siginfo_t* info, void* context) {
  if (gCursesWinch.sa_flags & SA_SIGINFO) {
    if (gCursesWinch.sa_sigaction != nullptr) gCursesWinch.sa_sigaction(sig, info, context);
  } else if (gCursesWinch.sa_handler != SIG_DFL && gCursesWinch.sa_handler != SIG_IGN) {
    gCursesWinch.sa_handler(sig);
  }
  gResized = 1;
  wakeEventLoop();
}

const struct sigaction* savedActionOf(int sig) {
  for (std::size_t i = 0; i < gSavedActionCount; ++i) {
    if (gSavedActions[i].signal == sig) return &gSavedActions[i].action;
  }
  return nullptr;
}

// Put the terminal back, then let the signal take its previous course: a
// signal that was sent is raised again; a fault recurs when the handler returns.
void onFatalSignal(int sig, siginfo_t* info, void*) {
  emergencyRestore();
  const struct sigaction* previous = savedActionOf(sig);
  if (previous != nullptr) {
    sigaction(sig, previous, nullptr);
  } else {
    signal(sig, SIG_DFL);
  }
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

void onTerminate() {
  emergencyRestore();
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

void restoreAtExit() { emergencyRestore(); }

void saveAction(int sig, const struct sigaction& previous) {
  if (gSavedActionCount < gSavedActions.size()) gSavedActions[gSavedActionCount++] = {sig, previous};
}

void installHandler(int sig, void (*handler)(int, siginfo_t*, void*), int flags) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | flags;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  sigaction(sig, &action, &previous);
  saveAction(sig, previous);
}

void installPlainHandler(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;  // the wake pipe interrupts the poll; other calls carry on
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  sigaction(sig, &action, &previous);
  saveAction(sig, previous);
}

void restoreSavedActions() {
  for (std::size_t i = gSavedActionCount; i-- > 0;) {
    sigaction(gSavedActions[i].signal, &gSavedActions[i].action, nullptr);
  }
  gSavedActionCount = 0;
}

void openWakePipe() {
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) throw systemFailure(errno, "Cannot start the terminal");
  gWakeRead = wake[0];
  gWakeWrite = wake[1];
}

void closeWakePipe() {
  close(gWakeRead);
  close(gWakeWrite);
  gWakeRead = gWakeWrite = -1;
}

}  // namespace

void installBeforeStart() {
  openWakePipe();
  gTerminateRequested = 0;
  clearStopRequest();
  gContinued = 0;
  gResized = 0;
  gSavedActionCount = 0;
  for (int sig : kTerminateSignals) installPlainHandler(sig, onTerminateSignal);
  installPlainHandler(SIGTSTP, onStop);
}

void installAfterStart() {
  struct sigaction chained {};
  chained.sa_sigaction = onWindowChange;
  chained.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&chained.sa_mask);
  sigaction(SIGWINCH, &chained, &gCursesWinch);
  for (int sig : kFatalSignals) installHandler(sig, onFatalSignal, SA_NODEFER);
  installPlainHandler(SIGCONT, onContinue);
  gPreviousTerminate = std::set_terminate(onTerminate);
  gAfterStartInstalled = true;
  static bool exitHookRegistered = false;
  if (!exitHookRegistered) exitHookRegistered = std::atexit(restoreAtExit) == 0;
}

void uninstall() {
  if (gAfterStartInstalled) {
    std::set_terminate(gPreviousTerminate);
    sigaction(SIGWINCH, &gCursesWinch, nullptr);
    gAfterStartInstalled = false;
  }
  restoreSavedActions();
  closeWakePipe();
}

int wakeFd() { return gWakeRead; }

void drainWakeups() {
  char drained[64];
  while (read(gWakeRead, drained, sizeof drained) > 0) {
  }
}

void suspend() { raise(SIGTSTP); }

bool terminateRequested() { return gTerminateRequested != 0; }

bool takeResized() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

bool takeContinued() {
  if (!gContinued) return false;
  gContinued = 0;
  return true;
}

void saveShellModes(int ttyFd) {
  gTtyFd = ttyFd;
  tcgetattr(gTtyFd, &gShellModes);
}

void saveProgramModes() { gProgramModesSaved = tcgetattr(gTtyFd, &gProgramModes) == 0; }

void setRestoreBytes(std::string_view bytes) {
  gRestoreLength = std::min(bytes.size(), sizeof gRestoreBytes);
  std::memcpy(gRestoreBytes, bytes.data(), gRestoreLength);
}

void setResumeBytes(std::string_view bytes) {
  gResumeLength = std::min(bytes.size(), sizeof gResumeBytes);
  std::memcpy(gResumeBytes, bytes.data(), gResumeLength);
}

void armRestore() { gRestoreArmed = true; }
void disarmRestore() { gRestoreArmed = false; }

void emergencyRestore() {
  if (!gRestoreArmed.exchange(false)) return;
  writeAll(gRestoreBytes, gRestoreLength);
  tcsetattr(gTtyFd, TCSANOW, &gShellModes);
}

bool writeToTerminal(std::string_view bytes) {
  if (bytes.empty()) return true;
  gWriting = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  bool ok = true;
  while (!bytes.empty()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, 1000);
      continue;
    }
    if (n <= 0) {
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gWriting = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (gStopDeferred) {
    gStopDeferred = 0;
    raise(SIGTSTP);
  }
  return ok;
}

}  // namespace kivoran::ui::terminal_signals
