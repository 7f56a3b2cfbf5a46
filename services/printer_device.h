// SPDX-License-Identifier: MIT
#pragma once
// The printer devices behind the port names LPT1, LPT2 and LPT3.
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
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "services/printer_output.h"

namespace kivoran {

// Where the devices of a port are looked for: the current folder and the
// system's device folder, unless a test says otherwise.
struct PrinterPlaces {
  std::filesystem::path fileFolder = ".";
  std::filesystem::path deviceFolder = "/dev";
};

// The device a port name stands for, opened (a command is started only at
// the first byte of each printout). Throws Failure with a printer error
// number (printing/printer_output.h).
std::unique_ptr<PrinterDevice> openPrinterDevice(std::string_view port, const PrinterPlaces& places = {});

}  // namespace kivoran
