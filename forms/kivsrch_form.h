// SPDX-License-Identifier: MIT
#pragma once
// The names by which other modules reach the search dialog.
#include <string_view>

namespace kivoran {

struct KivsrchForm {
  static constexpr std::string_view kForm = "frmSearch";
  static constexpr std::string_view kNotFound = "No record found matching search criteria";
};

}  // namespace kivoran
