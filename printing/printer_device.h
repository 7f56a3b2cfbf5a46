#pragma once
// The printer devices behind the port names LPT1, LPT2 and LPT3, and how the
// system's errors become the printer's error numbers.
//
// A port name, in any letter case (an empty name is LPT1), stands for:
//   1. the command in the environment variable KIVORAN_LPT1 (KIVORAN_LPT2,
//      KIVORAN_LPT3) when it holds one, e.g. "lp -d office": each printout
//      is piped to it as one job, with waits bounded by the print time-out
//      (printing/printer_command.h);
//   2. else the parallel port /dev/lp0 (lp1, lp2) where that character
//      device exists; a port that exists but cannot be opened is
//      unavailable, not replaced by a file;
//   3. else the file LPT1 (LPT2, LPT3), in upper case, in the current
//      folder, opened for appending and created when missing (mode 0666
//      less the umask). It must be a regular file: a symbolic link (even to
//      a regular file), a folder, a device node or a FIFO of that name is
//      refused as device unavailable and left as it is.
// Any other name is device unavailable: a port name never names a path.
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
#include <filesystem>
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

// Where the devices of a port are looked for: the current folder and the
// system's device folder, unless a test says otherwise.
struct PrinterPlaces {
  std::filesystem::path fileFolder = ".";
  std::filesystem::path deviceFolder = "/dev";
};

// The device a port name stands for, opened (a command is started only at
// the first byte of each printout). Throws Failure as in the table above.
std::unique_ptr<PrinterDevice> openPrinterDevice(std::string_view port, const PrinterPlaces& places = {});

// The printer error number of a system error (the table above).
int printerErrorNumber(int errnoValue);

// A Failure with that number; its text is the standard one, followed by
// what failed and the system's text.
Failure printerFailure(int errnoValue, std::string_view what);

}  // namespace kivoran
