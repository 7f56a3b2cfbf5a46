// SPDX-License-Identifier: MIT
#pragma once
// The names by which other modules reach the help viewer.
#include <string_view>

namespace kivoran {

struct DocsForm {
  static constexpr std::string_view kForm = "Docs";
  static constexpr std::string_view kTopicBox = "Text1";
  // The topic that holds the blank invoice; printing it asks first.
  static constexpr int kInvoiceTopic = 6;
};

}  // namespace kivoran
