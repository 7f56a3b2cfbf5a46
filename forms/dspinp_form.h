// SPDX-License-Identifier: MIT
#pragma once
// The names by which other modules reach the return-address form.
#include <array>
#include <string_view>

namespace kivoran {

struct DspinpForm {
  static constexpr std::string_view kForm = "Dspinp";
  // The boxes of return-address lines 1 to 5.
  static constexpr std::array<std::string_view, 5> kLineBox = {"Namebox", "Addrbox", "Ctybox", "Phonebox",
                                                               "Ctcbox"};
};

}  // namespace kivoran
