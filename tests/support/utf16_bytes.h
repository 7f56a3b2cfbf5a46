// SPDX-License-Identifier: MIT
#pragma once
// Text as the bytes of UTF-16 in either byte order, as the files of some
// programs hold it.
#include <string>
#include <string_view>

#include "formats/contact_fields.h"

namespace kivoran::testing {

// The code units, two bytes each.
inline std::string utf16Bytes(std::u16string_view units, records::ByteOrder order) {
  std::string bytes;
  for (const char16_t unit : units) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    bytes += order == records::ByteOrder::kLittleEndian ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

// The same after a byte order mark.
inline std::string utf16WithMark(std::u16string_view units, records::ByteOrder order) {
  return utf16Bytes(u"\uFEFF", order) + utf16Bytes(units, order);
}

}  // namespace kivoran::testing
