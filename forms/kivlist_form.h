// SPDX-License-Identifier: MIT
#pragma once
// The names by which other modules reach the record list.
#include <string_view>

namespace kivoran {

struct KivlistForm {
  static constexpr std::string_view kForm = "frmList";
};

}  // namespace kivoran
