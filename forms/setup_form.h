// SPDX-License-Identifier: MIT
#pragma once
// The names by which other modules reach the printer setup dialog.
#include <string_view>

namespace kivoran {

struct SetupForm {
  static constexpr std::string_view kForm = "Setup";
  // The three port options and the port each stands for.
  struct PortOption {
    std::string_view option, port;
  };
  static constexpr PortOption kPortOptions[] = {
      {"lpt1choice", "LPT1"}, {"LPT2choice", "LPT2"}, {"LPT3choice", "LPT3"}};
};

}  // namespace kivoran
