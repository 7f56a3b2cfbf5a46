#include "printing/printer_device.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/ascii.h"
#include "base/files.h"

extern char** environ;

namespace kivoran {

namespace fs = std::filesystem;

namespace {

constexpr int kPortCount = 3;

// 1 to 3 for LPT1 to LPT3 in any letter case, 1 for an empty name, 0 for
// any other name.
int portNumber(std::string_view port) {
  if (port.empty()) return 1;
  if (port.size() != 4 || !equalsIgnoringCase(port.substr(0, 3), "LPT")) return 0;
  const int number = port[3] - '0';
  return number >= 1 && number <= kPortCount ? number : 0;
}

Failure unavailable(std::string_view what, std::string_view reason) {
  return Failure(error::kDeviceUnavailable, standardText(error::kDeviceUnavailable) + ": " +
                                                std::string(what) + ": " + std::string(reason));
}

// A file or a character device, written straight through: every byte has
// reached the system when write() returns, so a printout needs no flush.
class DescriptorPrinter : public PrinterDevice {
 public:
  DescriptorPrinter(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~DescriptorPrinter() override {
    if (fd_ >= 0) ::close(fd_);
  }
  DescriptorPrinter(const DescriptorPrinter&) = delete;
  DescriptorPrinter& operator=(const DescriptorPrinter&) = delete;

  void write(std::string_view bytes) override {
    if (fd_ < 0) throw unavailable(name_, "closed");
    if (!writeAll(fd_, bytes)) throw printerFailure(errno, name_);
  }
  void finishPrintout() override {}
  void close() override {
    const int fd = std::exchange(fd_, -1);
    // After EINTR the descriptor is gone all the same.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) throw printerFailure(errno, name_);
  }

 private:
  int fd_;
  std::string name_;
};

// The file of a port in the current folder. It is opened without following
// a symbolic link and without waiting for a FIFO's reader, and kept only
// when it turns out to be a regular file; anything else of that name is
// looked at with lstat first so that a device node is never opened.
std::unique_ptr<PrinterDevice> openPortFile(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    throw unavailable(path.string(), "not a regular file");
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) throw printerFailure(errno, path.string());
  auto printer = std::make_unique<DescriptorPrinter>(fd, path.string());
  if (::fstat(fd, &info) != 0) throw printerFailure(errno, path.string());
  if (!S_ISREG(info.st_mode)) throw unavailable(path.string(), "not a regular file");
  if (::fcntl(fd, F_SETFL, O_APPEND) != 0) throw printerFailure(errno, path.string());
  return printer;
}

std::unique_ptr<PrinterDevice> openCharacterDevice(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw printerFailure(errno, path.string());
  return std::make_unique<DescriptorPrinter>(fd, path.string());
}

// Writes to a pipe with SIGPIPE held back, so that a command that has
// stopped reading gives EPIPE instead of ending the program. A SIGPIPE this
// write raised is taken off again before the old mask comes back.
bool writeWithoutPipeSignal(int fd, std::string_view bytes) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t previousMask;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
  const bool written = writeAll(fd, bytes);
  const int writeError = errno;
  if (!written && writeError == EPIPE && !wasPending) {
    const timespec noWait{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  errno = writeError;
  return written;
}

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

// A printer command: each printout is one run of the command, fed through
// a pipe. The job starts at the printout's first byte and ends at
// finishPrintout() or close(), or at once when a write fails, so that no
// child is left behind.
class CommandPrinter : public PrinterDevice {
 public:
  CommandPrinter(std::string command, std::string port)
      : command_(std::move(command)), port_(std::move(port)) {}
  ~CommandPrinter() override { endJob(); }
  CommandPrinter(const CommandPrinter&) = delete;
  CommandPrinter& operator=(const CommandPrinter&) = delete;

  void write(std::string_view bytes) override {
    if (bytes.empty()) return;
    if (child_ < 0) startJob();
    if (!writeWithoutPipeSignal(input_, bytes)) {
      const int writeError = errno;
      endJob();
      throw printerFailure(writeError, what());
    }
  }

  void finishPrintout() override {
    if (child_ < 0) return;
    const int status = endJob();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                              : "ended by signal " + std::to_string(WTERMSIG(status));
    throw Failure(error::kDeviceIoError, standardText(error::kDeviceIoError) + ": " + what() + ": " + how);
  }

  void close() override { finishPrintout(); }

 private:
  std::string what() const { return port_ + " command \"" + command_ + "\""; }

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
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string shell = "sh", option = "-c";
    char* arguments[] = {shell.data(), option.data(), command_.data(), nullptr};
    pid_t child = -1;
    const int result =
        ::posix_spawn(&child, "/bin/sh", &setup.actions, &setup.attributes, arguments, environ);
    ::close(ends[0]);
    if (result != 0) {
      ::close(ends[1]);
      throw Failure(error::kDeviceIoError,
                    standardText(error::kDeviceIoError) + ": " + what() + ": " + std::strerror(result));
    }
    child_ = child;
    input_ = ends[1];
  }

  // Closes the command's input and waits for it; its wait status, or 0 when
  // no job was running or the child was already reaped elsewhere.
  int endJob() {
    if (input_ >= 0) ::close(std::exchange(input_, -1));
    if (child_ < 0) return 0;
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

  std::string command_;
  std::string port_;
  pid_t child_ = -1;
  int input_ = -1;
};

}  // namespace

std::unique_ptr<PrinterDevice> openPrinterDevice(std::string_view port, const PrinterPlaces& places) {
  const int number = portNumber(port);
  if (number == 0) throw unavailable("\"" + std::string(port) + "\"", "no such printer port");
  const std::string name = "LPT" + std::to_string(number);
  const char* command = std::getenv(("KIVORAN_" + name).c_str());
  if (command != nullptr && *command != '\0') return std::make_unique<CommandPrinter>(command, name);
  const auto parallelPort = places.deviceFolder / ("lp" + std::to_string(number - 1));
  struct stat info {};
  if (::stat(parallelPort.c_str(), &info) == 0 && S_ISCHR(info.st_mode))
    return openCharacterDevice(parallelPort);
  return openPortFile(places.fileFolder / name);
}

int printerErrorNumber(int errnoValue) {
  switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::kOutOfPaper;
    case EBUSY: return error::kDeviceFault;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETIMEDOUT: return error::kDeviceTimeout;
    case ENXIO:
    case ENODEV:
    case ENOENT:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ETXTBSY:
    case EMFILE:
    case ENFILE: return error::kDeviceUnavailable;
    default: return error::kDeviceIoError;
  }
}

Failure printerFailure(int errnoValue, std::string_view what) {
  const int number = printerErrorNumber(errnoValue);
  return Failure(number, standardText(number) + ": " + std::string(what) + ": " + std::strerror(errnoValue));
}

}  // namespace kivoran
