// SPDX-License-Identifier: MIT
#pragma once
// The program's printer in scenario tests: the port files LPT1 to LPT3 of
// the test's folder, never a device or a printer command of the machine
// that runs the tests.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "services/printer_channel.h"
#include "services/printer_device.h"

namespace kivoran::testing {

// While it lives, KIVORAN_LPT1 to KIVORAN_LPT3 are unset (a test may set
// them); they get back their values at its end.
class NoPrinterCommands {
 public:
  NoPrinterCommands() {
    for (const char* variable : kVariables) {
      if (const char* value = std::getenv(variable)) saved_.emplace_back(variable, value);
      ::unsetenv(variable);
    }
  }
  ~NoPrinterCommands() {
    for (const char* variable : kVariables) ::unsetenv(variable);
    for (const auto& [variable, value] : saved_) ::setenv(variable.c_str(), value.c_str(), 1);
  }
  NoPrinterCommands(const NoPrinterCommands&) = delete;
  NoPrinterCommands& operator=(const NoPrinterCommands&) = delete;

 private:
  static constexpr const char* kVariables[] = {"KIVORAN_LPT1", "KIVORAN_LPT2", "KIVORAN_LPT3"};
  std::vector<std::pair<std::string, std::string>> saved_;
};

// Makes the channel open the port files of `folder`, with a device folder
// that holds no parallel port.
inline void printIntoPortFiles(PrinterChannel& channel, const std::filesystem::path& folder) {
  channel.openPortsWith([folder](std::string_view port) {
    return openPrinterDevice(port, {folder, folder / "no-devices"});
  });
}

}  // namespace kivoran::testing
