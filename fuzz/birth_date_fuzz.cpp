// SPDX-License-Identifier: MIT
// Fuzz target of the birthday forms.
//
// `make fuzz` builds and runs it; once built, on its own:
//   build-fuzz/fuzz/kivoran_birth_date_fuzz fuzz/corpus/birth_date
//
// Checks that every date read is a date of the calendar, and that it reads
// back the same from vCard's form of it (with or without its year), in
// either slash order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "formats/birth_date.h"

namespace {

using namespace kivoran::records;

// Aborts, naming the line of the invariant that does not hold.
#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

std::string vcardForm(const BirthDate& date) {
  char text[16];
  if (date.year == 0)
    std::snprintf(text, sizeof text, "--%02d%02d", date.month, date.day);
  else
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const SlashOrder order : {SlashOrder::kMonthFirst, SlashOrder::kDayFirst}) {
    const std::optional<BirthDate> date = readBirthDate(text, order);
    if (!date) continue;
    require(date->year >= 0 && date->year <= 9999);
    require(date->month >= 1 && date->month <= 12);
    require(date->day >= 1 && date->day <= daysInMonth(date->year, date->month));
    require(readBirthDate(vcardForm(*date), order) == date);
  }
  slashOrderOf(text);
  return 0;
}
