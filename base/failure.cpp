// SPDX-License-Identifier: MIT
#include "base/failure.h"

#include <cerrno>
#include <cstring>

namespace kivoran {

// Maps error numbers to texts and errno values to Failure objects. standardText also supplies the
// text when a Failure is built from a number alone, and a number it does not list still gets one:
// 9 gives "Error 9". systemFailure goes the other way, choosing a number for an errno value but
// keeping the system's wording.
std::string standardText(int number) {
  switch (number) {
    case error::kIllegalFunctionCall: return "Illegal function call";
    case error::kOutOfMemory: return "Out of memory";
    case error::kDeviceTimeout: return "Device timeout";
    case error::kDeviceFault: return "Device fault";
    case error::kOutOfPaper: return "Out of paper";
    case error::kBadFileName: return "Bad file name or number";
    case error::kFileNotFound: return "File not found";
    case error::kDeviceIoError: return "Device I/O error";
    case error::kDiskFull: return "Disk full";
    case error::kInputPastEnd: return "Input past end of file";
    case error::kDeviceUnavailable: return "Device unavailable";
    case error::kPermissionDenied: return "Permission denied";
    case error::kPathFileAccess: return "Path/File access error";
    case error::kPathNotFound: return "Path not found";
    case error::kDatabase: return "Database error";
    default: return "Error " + std::to_string(number);
  }
}

// Several errno values share a number, and one not listed stays at kPathFileAccess. For ENOSPC and
// "a.txt" the number is 61, the text is "a.txt: " and the system's reason, and reason() is that
// reason alone.
Failure systemFailure(int errnoValue, const std::string& what) {
  int number = error::kPathFileAccess;
  switch (errnoValue) {
    case ENOENT: number = error::kFileNotFound; break;
    case ENOSPC:
    case EDQUOT: number = error::kDiskFull; break;
    case EACCES:
    case EPERM:
    case EROFS: number = error::kPermissionDenied; break;
    case EIO: number = error::kDeviceIoError; break;
    case ENODEV:
    case ENXIO: number = error::kDeviceUnavailable; break;
    case ENOTDIR: number = error::kPathNotFound; break;
    default: break;
  }
  std::string reason = std::strerror(errnoValue);
  return Failure(number, what.empty() ? reason : what + ": " + reason, reason);
}

}  // namespace kivoran
