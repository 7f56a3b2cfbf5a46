// SPDX-License-Identifier: MIT
#pragma once
// The names by which other modules reach the start screen.
#include <string_view>

namespace kivoran {

struct AboutForm {
  static constexpr std::string_view kForm = "About";
};

}  // namespace kivoran
