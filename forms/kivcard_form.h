// SPDX-License-Identifier: MIT
#pragma once
// The names by which other modules reach the card view.
#include <string_view>

namespace kivoran {

struct KivcardForm {
  static constexpr std::string_view kForm = "frmCard";
  static constexpr std::string_view kValuesBox = "txtValues";
};

}  // namespace kivoran
