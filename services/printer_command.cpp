// SPDX-License-Identifier: MIT
#include "services/printer_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/failure.h"
#include "base/stop_request.h"

extern char** environ;

namespace kivoran {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a command has between SIGTERM and SIGKILL.
constexpr milliseconds kGraceAfterTerm{1000};
// Without a pidfd, how often the command's end is looked for.
constexpr milliseconds kEndPollInterval{20};

// Actions and attributes of posix_spawn, released on every path.
struct SpawnSetup {
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

void closeFd(int& fd) {
  if (fd >= 0) ::close(std::exchange(fd, -1));
}

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

class CommandPrinter : public PrinterDevice {
 public:
  CommandPrinter(std::string command, std::string port, milliseconds timeout)
      : command_(std::move(command)), port_(std::move(port)), timeout_(timeout) {}
  ~CommandPrinter() override {
    if (child_ >= 0) endJob();
  }
  CommandPrinter(const CommandPrinter&) = delete;
  CommandPrinter& operator=(const CommandPrinter&) = delete;

  void write(std::string_view bytes) override {
    if (bytes.empty()) return;
    if (child_ < 0) startJob();
    // The time-out counts from the last byte the command took.
    Clock::time_point deadline = Clock::now() + timeout_;
    while (!bytes.empty()) {
      const ssize_t written = ::write(input_, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
        deadline = Clock::now() + timeout_;
        continue;
      }
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno != EAGAIN) {
        const int writeError = errno;
        stopJob();
        throw printerFailure(writeError, what());
      }
      switch (waitUntil(input_, deadline)) {
        case Wait::kReady: break;
        case Wait::kEnded: stopJob(); throw deviceError("ended without reading the whole printout");
        case Wait::kTimedOut: stopJob(); throw timedOut();
      }
    }
  }

  void finishPrintout() override {
    if (child_ < 0) return;
    const JobEnd end = endJob();
    if (end.timedOut) throw timedOut();
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) {
      throw deviceError(WIFEXITED(end.status) ? "exit status " + std::to_string(WEXITSTATUS(end.status))
                                              : "ended by signal " + std::to_string(WTERMSIG(end.status)));
    }
    if (end.unread > 0) throw deviceError("ended without reading the whole printout");
  }

  void close() override { finishPrintout(); }

 private:
  enum class Wait { kReady, kEnded, kTimedOut };
  struct JobEnd {
    int status = 0;
    bool timedOut = false;
    int unread = 0;  // bytes of the printout the command left in the pipe
  };

  std::string what() const { return port_ + " command \"" + command_ + "\""; }
  Failure deviceError(const std::string& how) const {
    return Failure(error::kDeviceIoError, standardText(error::kDeviceIoError) + ": " + what() + ": " + how);
  }
  Failure timedOut() const {
    return Failure(error::kDeviceTimeout, standardText(error::kDeviceTimeout) + ": " + what() +
                                              ": no answer within " + std::to_string(timeout_.count()) +
                                              " ms");
  }

  void startJob() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw printerFailure(errno, what());
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors opened without O_CLOEXEC, by a library for instance.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
#endif
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&setup.attributes, &signals);
    for (const int reset : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&signals, reset);
    posix_spawnattr_setsigdefault(&setup.attributes, &signals);
    // A group of its own, so that ending the job ends what the shell started.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::string shell = "sh", option = "-c";
    char* arguments[] = {shell.data(), option.data(), command_.data(), nullptr};
    pid_t child = -1;
    const int result =
        ::posix_spawn(&child, "/bin/sh", &setup.actions, &setup.attributes, arguments, environ);
    if (result != 0) {
      ::close(ends[0]);
      ::close(ends[1]);
      throw deviceError(std::strerror(result));
    }
    child_ = child;
    // The read end stays open here as well: what the command leaves unread
    // can be counted after it ends, and a command that ends early never
    // raises SIGPIPE.
    unread_ = ends[0];
    input_ = ends[1];
    ::fcntl(input_, F_SETFL, O_NONBLOCK);
    exitFd_ = static_cast<int>(::syscall(SYS_pidfd_open, child_, 0));
  }

  // Whether the command has ended; it is not reaped.
  bool ended() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == child_;
  }

  // Until fd (when not -1) can be written, the command ends, the deadline
  // passes or the program is asked to end (which counts as the time-out).
  Wait waitUntil(int fd, Clock::time_point deadline) const {
    for (;;) {
      if (ended()) return Wait::kEnded;
      const int left = millisecondsUntil(deadline);
      if (left == 0 || stopRequested()) return Wait::kTimedOut;
      pollfd watched[2];
      nfds_t count = 0;
      if (fd >= 0) watched[count++] = {fd, POLLOUT, 0};
      if (exitFd_ >= 0) watched[count++] = {exitFd_, POLLIN, 0};
      const int wait = exitFd_ >= 0 ? left : std::min(left, static_cast<int>(kEndPollInterval.count()));
      if (::poll(watched, count, wait) > 0 && fd >= 0 && (watched[0].revents & (POLLOUT | POLLERR)) != 0)
        return Wait::kReady;
    }
  }

  int reap() {
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0) {
      if (errno != EINTR) {
        status = 0;
        break;
      }
    }
    child_ = -1;
    return status;
  }

  void closeJobFds() {
    closeFd(input_);
    closeFd(unread_);
    closeFd(exitFd_);
  }

  // Ends the command now: SIGTERM, SIGKILL after the grace time, reaped.
  void stopJob() {
    closeFd(input_);
    const pid_t group = child_;
    if (!ended()) {
      ::kill(-group, SIGTERM);
      if (waitUntil(-1, Clock::now() + kGraceAfterTerm) != Wait::kEnded) ::kill(-group, SIGKILL);
    }
    reap();
    // What the shell started may outlive it, and may ignore SIGTERM.
    ::kill(-group, SIGKILL);
    closeJobFds();
  }

  // Closes the command's input and waits, up to the time-out, for it to end.
  JobEnd endJob() {
    closeFd(input_);
    JobEnd end;
    if (waitUntil(-1, Clock::now() + timeout_) != Wait::kEnded) {
      stopJob();
      end.timedOut = true;
      return end;
    }
    end.status = reap();
    if (::ioctl(unread_, FIONREAD, &end.unread) != 0) end.unread = 0;
    closeJobFds();
    return end;
  }

  std::string command_;
  std::string port_;
  milliseconds timeout_;
  pid_t child_ = -1;
  int input_ = -1;   // the pipe's write end, not blocking
  int unread_ = -1;  // the pipe's read end, kept open here too
  int exitFd_ = -1;  // readable once the command has ended; -1 where the system has none
};

}  // namespace

std::optional<milliseconds> parsePrintTimeout(std::string_view text) {
  double seconds = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (problem != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(seconds) || seconds <= 0 || seconds > 86400) return std::nullopt;
  return milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

milliseconds printTimeoutFromEnvironment() {
  const char* setting = std::getenv(std::string(kPrintTimeoutVariable).c_str());
  return setting ? parsePrintTimeout(setting).value_or(kDefaultPrintTimeout) : kDefaultPrintTimeout;
}

std::unique_ptr<PrinterDevice> openPrinterCommand(std::string command, std::string port,
                                                  milliseconds timeout) {
  return std::make_unique<CommandPrinter>(std::move(command), std::move(port), timeout);
}

}  // namespace kivoran
