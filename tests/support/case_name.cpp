// SPDX-License-Identifier: MIT
#include "support/case_name.h"

#include <cctype>

namespace kivoran::testing {

// Keeps the ASCII letters and digits of a description and capitalizes the first one after each
// gap, so "a-b 2c" gives AB2c.
std::string caseName(std::string_view description) {
  std::string name;
  bool wordStart = true;
  for (const char c : description) {
    // isalnum and toupper are undefined for negative values, which a plain char may hold.
    const auto byte = static_cast<unsigned char>(c);
    if (!std::isalnum(byte)) {
      wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
    wordStart = false;
  }
  return name;
}

}  // namespace kivoran::testing
