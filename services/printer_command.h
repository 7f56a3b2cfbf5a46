// SPDX-License-Identifier: MIT
#pragma once
// A printer command (KIVORAN_LPT1 .. KIVORAN_LPT3): each printout is one
// run of the command through /bin/sh -c, fed through a pipe, started at the
// printout's first byte and ended at finishPrintout() or close().
//
// A command never holds the card file up for long: a write that the
// command does not take, and the end of a job that the command does not
// reach, wait at most the print time-out (KIVORAN_PRINT_TIMEOUT seconds, 10
// by default); then the job is ended (SIGTERM to the command's process
// group, SIGKILL a second later), reaped, and the printout fails with the
// device time-out. A command that ends without reading the whole printout,
// that exits other than with status 0, or that cannot be started is a
// device input/output error, so a printout is never lost without a word.
//
// The command's own output and error output are discarded, so that they
// cannot spoil the screen; it inherits no open file but its input, and runs
// in a process group of its own. The variable is the user's own setting,
// like PAGER: nothing read from a file reaches the shell.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/printer_output.h"

namespace kivoran {

inline constexpr std::chrono::milliseconds kDefaultPrintTimeout{10000};
inline constexpr std::string_view kPrintTimeoutVariable = "KIVORAN_PRINT_TIMEOUT";

// The print time-out a setting gives: a positive number of seconds, with a
// fraction if wanted ("2", "0.5"), of at most a day; nothing for any other
// text. Pure.
std::optional<std::chrono::milliseconds> parsePrintTimeout(std::string_view text);

// The print time-out of the environment, or the default.
std::chrono::milliseconds printTimeoutFromEnvironment();

std::unique_ptr<PrinterDevice> openPrinterCommand(std::string command, std::string port,
                                                  std::chrono::milliseconds timeout);

}  // namespace kivoran
