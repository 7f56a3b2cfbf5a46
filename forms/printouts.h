// SPDX-License-Identifier: MIT
#pragma once
// The printouts of the menu-bar form, and the printer-error handling that
// every printout shares (the help viewer's too).
#include <functional>
#include <string_view>

#include "forms/program_state.h"
#include "ui/toolkit/toolkit.h"

namespace kivoran {

// What a printer that cannot take the printout shows, after a tone.
inline constexpr std::string_view kPrinterNotReady = " Printer is not Ready - Check and try again.  ";
inline constexpr std::string_view kPrinterErrorTitle = "Error!";
inline constexpr int kPrinterFaultHertz = 175;

// Runs one printout: `body` selects the port on the channel and writes.
// A Failure ends it at once; what was written stays written and nothing is
// retried. Out of paper, a device fault, a device input/output error or an
// unavailable device then gives the tone and the "not Ready" message; any
// other failure (a device time-out among them) ends it silently. Either
// way the printout is finished on the channel (a printer command gets the
// end of its job) before the message shows.
void runPrintout(ui::Toolkit& ui, PrinterChannel& channel, const std::function<void()>& body);

// Print Record: two empty lines, then for each of the six fields of the
// record form two spaces, its name, spaces to the next print zone, ": " and
// the text its box shows, saved or not.
void printRecord(ui::Toolkit& ui, ProgramState& state);

// Print Envelope: the five return-address lines from column 1 (empty while
// the return-address form is not loaded), five empty lines, fields 1 to 5 of
// the record form from column 37, five empty lines. Field 6 is not printed.
void printEnvelope(ui::Toolkit& ui, ProgramState& state);

}  // namespace kivoran
