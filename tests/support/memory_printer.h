// SPDX-License-Identifier: MIT
#pragma once
// The printer channel's in-memory twin of a printer. Every printer it opens
// records into one shared log: the bytes written (across openings and
// ports) and what happened, in order ("open LPT1", "write LPT1", "finish
// LPT1", "close LPT1"). The log can make the Nth write of its whole life
// fail with a given system error, the way a real port fails, and can refuse
// to open.
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/printer_device.h"

namespace kivoran::testing {

struct MemoryPrinterLog {
  std::string bytes;                // every byte written, in order
  std::vector<std::string> pieces;  // the same, one piece per write
  std::vector<std::string> events;
  int writes = 0;        // write calls so far, the failed one included
  int failingWrite = 0;  // 1 for the first write; 0 for none
  int failingErrno = EIO;
  int openErrno = 0;  // not 0: opening fails with it

  // Events of one kind ("open"), in order, with their ports.
  std::vector<std::string> eventsOf(std::string_view kind) const {
    std::vector<std::string> found;
    for (const auto& event : events)
      if (event.compare(0, kind.size(), kind) == 0 && event.size() > kind.size() && event[kind.size()] == ' ')
        found.push_back(event);
    return found;
  }
};

class MemoryPrinter : public PrinterDevice {
 public:
  MemoryPrinter(std::shared_ptr<MemoryPrinterLog> log, std::string port)
      : log_(std::move(log)), port_(std::move(port)) {
    log_->events.push_back("open " + port_);
  }

  void write(std::string_view bytes) override {
    ++log_->writes;
    if (log_->writes == log_->failingWrite)
      throw printerFailure(log_->failingErrno, "memory printer " + port_);
    log_->bytes += bytes;
    log_->pieces.emplace_back(bytes);
    log_->events.push_back("write " + port_);
  }
  void finishPrintout() override { log_->events.push_back("finish " + port_); }
  void close() override { log_->events.push_back("close " + port_); }

 private:
  std::shared_ptr<MemoryPrinterLog> log_;
  std::string port_;
};

// A factory for the channel whose printers all record into log.
inline PrinterDeviceFactory memoryPrinters(std::shared_ptr<MemoryPrinterLog> log) {
  return [log](std::string_view port) -> std::unique_ptr<PrinterDevice> {
    if (log->openErrno != 0) throw printerFailure(log->openErrno, "memory printer " + std::string(port));
    return std::make_unique<MemoryPrinter>(log, std::string(port));
  };
}

}  // namespace kivoran::testing
