// SPDX-License-Identifier: MIT
#pragma once
// The two formats contacts travel in.
#include <string_view>

namespace kivoran::commands {

enum class ContactFormat { kCsv, kVcard };

constexpr std::string_view formatName(ContactFormat format) {
  return format == ContactFormat::kVcard ? "vCard" : "CSV";
}

}  // namespace kivoran::commands
