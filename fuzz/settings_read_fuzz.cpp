// SPDX-License-Identifier: MIT
// Fuzz target of the settings reader. Checks that nothing but a Failure
// escapes, that the values hold bytes of the file only (never a NUL, which
// the reader drops), and that values without a double quote read back from
// the line the writers make of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/failure.h"
#include "services/settings_file.h"

namespace {

// Aborts, naming the line of the invariant that does not hold.
#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kivoran::SettingsValues values;
  try {
    values = kivoran::readSettingsValues(bytes);
  } catch (const kivoran::Failure&) {
    return 0;
  }
  std::size_t valueBytes = 0;
  for (const auto& value : values) {
    require(value.find('\0') == std::string_view::npos);
    valueBytes += value.size();
  }
  require(valueBytes <= size);

  const bool anyQuote = std::ranges::any_of(values, [](const auto& v) { return v.find('"') != v.npos; });
  if (anyQuote) return 0;
  const kivoran::FieldNames names{values[0], values[1], values[2], values[3], values[4], values[5]};
  require(kivoran::readSettingsValues(kivoran::writeSettingsLine(names, values[6])) == values);
  return 0;
}
