// SPDX-License-Identifier: MIT
// Fuzz target of the settings writer and reader together: six field names
// and a port, cut from the input at each byte 0xFF, with double quotes and
// NULs taken out (the format cannot hold a double quote in a value, and the
// reader drops NULs). Checks that the line written reads back as exactly
// the seven values, whatever else they hold: commas, CR, LF, spaces at
// either end, empty values, any other bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/settings_file.h"

namespace {

// Aborts, naming the line of the invariant that does not hold.
#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

constexpr char kValueEnd = '\xFF';

kivoran::SettingsValues valuesOf(std::string_view bytes) {
  kivoran::SettingsValues values;
  std::size_t n = 0;
  for (const char byte : bytes) {
    if (byte == kValueEnd) {
      if (++n == values.size()) break;
    } else if (byte != '"' && byte != '\0') {
      values[n] += byte;
    }
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kivoran::SettingsValues values =
      valuesOf(std::string_view(reinterpret_cast<const char*>(data), size));
  const kivoran::FieldNames names{values[0], values[1], values[2], values[3], values[4], values[5]};
  const std::string line = kivoran::writeSettingsLine(names, values[6]);
  require(line.ends_with("\r\n"));
  require(kivoran::readSettingsValues(line) == values);
  return 0;
}
