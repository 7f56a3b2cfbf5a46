// SPDX-License-Identifier: MIT
#include "services/printer_channel.h"

#include <utility>

#include "base/utf8.h"

namespace kivoran {

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

std::size_t printedWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto character = decodeCharacter(text, pos);
    if (!isControl(character.codePoint)) ++width;  // a byte that is not UTF-8 counts as one
    pos += character.length;
  }
  return width;
}

PrinterChannel::PrinterChannel()
    : PrinterChannel([](std::string_view port) { return openPrinterDevice(port); }) {}

PrinterChannel::PrinterChannel(PrinterDeviceFactory openDevice) : openDevice_(std::move(openDevice)) {}

PrinterChannel::~PrinterChannel() {
  if (!device_) return;
  try {
    device_->close();
  } catch (const Failure&) {
    // The program is ending; there is no one left to tell.
  }
}

void PrinterChannel::openPortsWith(PrinterDeviceFactory openDevice) {
  openDevice_ = std::move(openDevice);
  column_ = 0;
  if (auto old = std::move(device_)) old->close();
}

void PrinterChannel::selectPort(std::string_view name) {
  port_ = name;
  column_ = 0;
  if (auto old = std::move(device_)) old->close();
}

PrinterDevice& PrinterChannel::device() {
  if (!device_) {
    device_ = openDevice_(port_);
    column_ = 0;
  }
  return *device_;
}

void PrinterChannel::send(std::string_view bytes) {
  auto& open = device();
  if (!bytes.empty()) open.write(bytes);
}

void PrinterChannel::printText(std::string_view text) {
  send(text);
  column_ += printedWidth(text);
}

void PrinterChannel::nextZone() { spaces(kZoneWidth - column_ % kZoneWidth); }

void PrinterChannel::spaces(std::size_t count) {
  send(std::string(count, ' '));
  column_ += count;
}

void PrinterChannel::endLine() {
  send("\r\n");
  column_ = 0;
}

void PrinterChannel::finishPrintout() {
  if (device_) device_->finishPrintout();
}

}  // namespace kivoran
