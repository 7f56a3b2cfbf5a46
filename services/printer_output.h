// SPDX-License-Identifier: MIT
#pragma once
// What every printer device is to the printer channel: a byte stream with
// an end of printout, whose failures carry the printer's error numbers.
//
// System errors, as printer errors (printerErrorNumber):
//   ENOSPC, EDQUOT, EFBIG                 27 out of paper (nothing more fits)
//   EBUSY                                 25 device fault
//   EAGAIN, EWOULDBLOCK, ETIMEDOUT        24 device time-out
//   ENXIO, ENODEV, ENOENT, EACCES, EPERM,
//   EROFS, EISDIR, ELOOP, ENOTDIR,
//   ENAMETOOLONG, ETXTBSY, EMFILE, ENFILE 68 device unavailable (cannot be
//                                            opened or written at all)
//   EIO, EPIPE and every other error      57 device input/output error
// A printer command that cannot be started, that exits other than with
// status 0 or that ends without reading the whole printout is 57 as well;
// one that does not take the printout or end within the print time-out is
// 24.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace kivoran {

// One open printer. Every failure is a Failure with a printer error number.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;

  // Sends every byte, or throws; bytes sent before a failure stay sent.
  virtual void write(std::string_view bytes) = 0;
  // The end of one printout: what was written has reached the device (or,
  // for a command, the job has been handed over and the command has ended).
  virtual void finishPrintout() = 0;
  // Releases the device, finishing a printout that is under way. Nothing
  // may be written after it. The destructor closes too, but swallows errors.
  virtual void close() = 0;
};

// Opens the device for a port name; the channel calls it at its first output.
using PrinterDeviceFactory = std::function<std::unique_ptr<PrinterDevice>(std::string_view port)>;

// The printer error number of a system error (the table above).
int printerErrorNumber(int errnoValue);

// A Failure with that number; its text is the standard one, followed by
// what failed and the system's text.
Failure printerFailure(int errnoValue, std::string_view what);

}  // namespace kivoran
