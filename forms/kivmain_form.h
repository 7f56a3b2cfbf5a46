// SPDX-License-Identifier: MIT
#pragma once
// The names by which other modules reach the menu-bar form.
#include <string_view>

namespace kivoran {

struct KivmainForm {
  static constexpr std::string_view kForm = "Kivmain";
  // The entries under Options > Return Address, whose check marks the
  // return-address form moves too.
  static constexpr std::string_view kReturnAddressOn = "reton";
  static constexpr std::string_view kReturnAddressOff = "retoff";
};

}  // namespace kivoran
