// SPDX-License-Identifier: MIT
#include "services/printer_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/ascii.h"
#include "base/files.h"
#include "services/printer_command.h"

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

}  // namespace

std::unique_ptr<PrinterDevice> openPrinterDevice(std::string_view port, const PrinterPlaces& places) {
  const int number = portNumber(port);
  if (number == 0) throw unavailable("\"" + std::string(port) + "\"", "no such printer port");
  const std::string name = "LPT" + std::to_string(number);
  const char* command = std::getenv(("KIVORAN_" + name).c_str());
  if (command != nullptr && *command != '\0')
    return openPrinterCommand(command, name, printTimeoutFromEnvironment());
  const auto parallelPort = places.deviceFolder / ("lp" + std::to_string(number - 1));
  struct stat info {};
  if (::stat(parallelPort.c_str(), &info) == 0 && S_ISCHR(info.st_mode))
    return openCharacterDevice(parallelPort);
  return openPortFile(places.fileFolder / name);
}

}  // namespace kivoran
