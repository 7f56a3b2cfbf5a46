// SPDX-License-Identifier: MIT
#pragma once
// The printer channel: the one output stream that every printout writes
// through. It remembers the port last selected and opens it lazily, at the
// first output after the selection; it then stays open, across the end of a
// printout, until the next selection or its own end. Lines end with CR LF;
// the channel never breaks a line of its own and never sends a form feed,
// so printouts follow one another on the paper.
//
// The column is the number of characters written since the last line end,
// counted one per UTF-8 code point (a byte that is not well-formed UTF-8 is
// one character); control characters (C0, DEL and C1) do not count, and
// only end line brings it back to 0. Print zones are 14 columns wide.
//
// Every output operation sends its bytes to the device at once, so a
// printout that fails part-way leaves the lines before the failure written.
// Failures are Failure with the printer error numbers (printer_device.h).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "services/printer_device.h"

namespace kivoran {

class PrinterChannel {
 public:
  static constexpr std::size_t kZoneWidth = 14;

  // Opens the ports of this system (openPrinterDevice in the current folder).
  PrinterChannel();
  // Opens ports through openDevice: an in-memory printer in tests.
  explicit PrinterChannel(PrinterDeviceFactory openDevice);
  // Closes an open port; a failure then is not reported.
  ~PrinterChannel();
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;

  const std::string& port() const { return port_; }
  bool isOpen() const { return device_ != nullptr; }
  std::size_t column() const { return column_; }

  // Later openings go through openDevice (tests: an in-memory printer, or
  // the port files of another folder). Closes the channel first, as a
  // selection does.
  void openPortsWith(PrinterDeviceFactory openDevice);

  // Closes the channel if it is open and keeps the name for the next
  // opening. The channel is closed and holds the new name even when closing
  // the old port fails (the failure is thrown after that).
  void selectPort(std::string_view name);

  // Each of these opens the channel first if it is closed (a failure to open
  // leaves it closed, to be tried again at the next output).
  void printText(std::string_view text);
  // Spaces up to the start of the next zone: 14 - column mod 14, so 1 to 14.
  void nextZone();
  void spaces(std::size_t count);
  // CR LF; the column becomes 0.
  void endLine();

  // The end of one printout: everything written has reached the device, and
  // a printer command has been given its whole job. Call it when a printout
  // ends, also when something else ended it early (ignoring what it throws
  // then), so that a command is not left waiting for more input until the
  // next selection. Does not open the channel, and leaves it open.
  void finishPrintout();

 private:
  PrinterDevice& device();
  void send(std::string_view bytes);

  PrinterDeviceFactory openDevice_;
  std::string port_;
  std::unique_ptr<PrinterDevice> device_;
  std::size_t column_ = 0;
};

// The number of columns a text takes on the printer (see the column above).
std::size_t printedWidth(std::string_view text);

}  // namespace kivoran
