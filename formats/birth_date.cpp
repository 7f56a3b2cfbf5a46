// SPDX-License-Identifier: MIT
#include "formats/birth_date.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace kivoran::records {

namespace {

// Turns the text of a birth date into year, month and day, or into nothing when it fits no known
// form. The separators choose the reader: dots and an early slash mean a date as people write it,
// the rest is tried as an ISO form. Both readers pass their numbers to one range check. Between
// them, year 0 stands for "not given" and -1 for "not readable", so a bad part needs no test of
// its own.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The number of digits, or -1 when one is not a digit or there are none.
int numberOf(std::string_view digits) {
  // Four digits at most, which also keeps the sum far from overflow.
  if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), isDigit)) return -1;
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// The one place where ranges are checked: the -1 of an unreadable part fails here, while year 0
// passes as unknown.
std::optional<BirthDate> dateOf(int year, int month, int day) {
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
  return BirthDate{year, month, day};
}

// The parts of text between the separators.
std::vector<std::string_view> partsOf(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find(separator, at);
    // Empty parts are kept: "12.04." gives "12", "04" and "", which writtenDate relies on.
    parts.push_back(text.substr(at, end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

// A year of four digits, of 1 on.
int yearOf(std::string_view digits) {
  // "0000" is refused, as its 0 would otherwise read as a year not given.
  return digits.size() == 4 && numberOf(digits) > 0 ? numberOf(digits) : -1;
}

// 19800412, 1980-04-12, 1980/04/12, --0412, --04-12; a time after a T.
std::optional<BirthDate> isoDate(std::string_view text) {
  text = text.substr(0, text.find('T'));
  if (text.starts_with("--")) {
    std::string digits;
    for (const char c : text.substr(2)) digits += c == '-' ? "" : std::string(1, c);
    // Only "--0412" and "--04-12" have these shapes. "--4-12" also has six characters, but leaves
    // three digits and fails the next test.
    const bool plain = text.size() == 6 || (text.size() == 7 && text[4] == '-');
    if (!plain || digits.size() != 4) return std::nullopt;
    return dateOf(0, numberOf(digits.substr(0, 2)), numberOf(digits.substr(2)));
  }
  if (text.size() == 8)
    return dateOf(yearOf(text.substr(0, 4)), numberOf(text.substr(4, 2)), numberOf(text.substr(6)));
  for (const char separator : {'-', '/'}) {
    const std::vector<std::string_view> parts = partsOf(text, separator);
    // The sizes are exact, so 1980-4-12 is not taken.
    if (parts.size() == 3 && parts[0].size() == 4 && parts[1].size() == 2 && parts[2].size() == 2)
      return dateOf(yearOf(parts[0]), numberOf(parts[1]), numberOf(parts[2]));
  }
  return std::nullopt;
}

// Day, month and maybe a year as people write them; a trailing separator
// ("12.04.") says no year.
std::optional<BirthDate> writtenDate(std::string_view text, char separator, bool dayFirst) {
  std::vector<std::string_view> parts = partsOf(text, separator);
  if (parts.size() == 3 && parts[2].empty()) parts.pop_back();
  if (parts.size() < 2 || parts.size() > 3 || parts[0].size() > 2 || parts[1].size() > 2) return std::nullopt;
  // Without a third part the year is unknown, but a short one is an error: 12.04.80 gives -1 and
  // no date, not a guessed century.
  const int year = parts.size() == 3 ? yearOf(parts[2]) : 0;
  const int first = numberOf(parts[0]), second = numberOf(parts[1]);
  return dayFirst ? dateOf(year, second, first) : dateOf(year, first, second);
}

}  // namespace

int daysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // An unknown year counts as leap, so that 29 February without a year is accepted.
  const bool leap = year == 0 || (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

SlashOrder slashOrderOf(std::string_view localeName) {
  if (localeName.empty() || localeName == "C" || localeName == "POSIX" || localeName.starts_with("C."))
    return SlashOrder::kMonthFirst;
  const std::size_t underscore = localeName.find('_');
  // A bare language such as "de" names no territory and gets day first.
  if (underscore == std::string_view::npos) return SlashOrder::kDayFirst;
  const std::string_view rest = localeName.substr(underscore + 1);
  // Cuts off the encoding and modifier: "en_US.UTF-8" leaves "US".
  const std::string_view territory = rest.substr(0, rest.find_first_of(".@"));
  static constexpr std::string_view kMonthFirst[] = {"US", "PH", "FM", "MH", "PW", "BZ",
                                                     "AS", "GU", "MP", "PR", "UM", "VI"};
  return std::find(std::begin(kMonthFirst), std::end(kMonthFirst), territory) != std::end(kMonthFirst)
             ? SlashOrder::kMonthFirst
             : SlashOrder::kDayFirst;
}

std::optional<BirthDate> readBirthDate(std::string_view text, SlashOrder order) {
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  if (text.find('.') != std::string_view::npos) return writtenDate(text, '.', true);
  // A slash within the first three places follows a day or month, so 1980/04/12, with its slash at
  // 4, goes on to isoDate. 04/12/1980 is 4 December with the day first, else 12 April.
  if (text.find('/') != std::string_view::npos && text.find('/') <= 2)
    return writtenDate(text, '/', order == SlashOrder::kDayFirst);
  return isoDate(text);
}

}  // namespace kivoran::records
