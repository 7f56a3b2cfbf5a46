// SPDX-License-Identifier: MIT
#pragma once
// A failure of a file, the printer or the table engine. Handlers that expect
// failures catch this type only; one that nobody catches ends the program
// with its standard text on stderr.
#include <stdexcept>
#include <string>

namespace kivoran {

// Error numbers of the failures the program tells apart.
namespace error {
inline constexpr int kIllegalFunctionCall = 5;  // a handler or design misused the toolkit
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileName = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kDatabase = 3000;  // the table engine's own failures
}  // namespace error

// The standard text of an error number ("Input past end of file").
std::string standardText(int number);

class Failure : public std::runtime_error {
 public:
  explicit Failure(int number) : Failure(number, standardText(number)) {}
  Failure(int number, const std::string& text) : Failure(number, text, text) {}
  // A text that names what failed, followed by the reason alone.
  Failure(int number, const std::string& text, std::string reason)
      : std::runtime_error(text), number_(number), reason_(std::move(reason)) {}

  int number() const { return number_; }
  // Why it failed, without the name of what failed ("Permission denied").
  const std::string& reason() const { return reason_; }

 private:
  int number_;
  std::string reason_;
};

// A failure from a failed system call: the error number is chosen from errno,
// the text is the system's own.
Failure systemFailure(int errnoValue, const std::string& what);

}  // namespace kivoran
