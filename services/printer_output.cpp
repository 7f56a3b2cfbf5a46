// SPDX-License-Identifier: MIT
#include "services/printer_output.h"

#include <cerrno>
#include <cstring>

namespace kivoran {

int printerErrorNumber(int errnoValue) {
  switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::kOutOfPaper;
    case EBUSY: return error::kDeviceFault;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled only where its value differs from EAGAIN, since two equal case labels would be an
    // error.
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
    // Even 0 lands here, so the caller gets a printer error number for whatever it passes.
    default: return error::kDeviceIoError;
  }
}

Failure printerFailure(int errnoValue, std::string_view what) {
  const int number = printerErrorNumber(errnoValue);
  // The system text comes from the argument, so errno may change once the caller has passed it.
  return Failure(number, standardText(number) + ": " + std::string(what) + ": " + std::strerror(errnoValue));
}

}  // namespace kivoran
