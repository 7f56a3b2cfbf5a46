// SPDX-License-Identifier: MIT
#pragma once
// A birthday as cards and fields write it: the forms of vCard's BDAY and
// the ones people type into a field of their own.
//
// Promises: pure functions of their arguments; never throw but
// std::bad_alloc.
#include <optional>
#include <string_view>

namespace kivoran::records {

struct BirthDate {
  int year = 0;  // 0 when the date gives none
  int month = 1;
  int day = 1;
  bool operator==(const BirthDate&) const = default;
};

// Which of the two numbers of "4/12/1980" is the month.
enum class SlashOrder { kMonthFirst, kDayFirst };

// The slash order of a locale name as LC_TIME gives it ("en_US.UTF-8",
// "de_DE@euro", "C"): month first in the United States and the places that
// write dates as it does (and in C and POSIX, whose %x is mm/dd/yy), day
// first everywhere else.
SlashOrder slashOrderOf(std::string_view localeName);

// The date a text gives, or nothing. Read, with white space around them
// left aside:
//   19800412, 1980-04-12, 1980/04/12, each maybe followed by a time
//   ("T102200Z"): vCard's date and date-time;
//   --0412, --04-12: vCard's date without a year;
//   12.04.1980, 12.4.1980, 12.04. and 12.04: day first, as written with dots;
//   4/12/1980 and 4/12: in the slash order given.
// Years have four digits (a year of two would be a guess); the month and
// the day must make a date (29 February only in a leap year, or with no
// year). Other text, such as vCard 4.0's "circa 1800", is nothing.
std::optional<BirthDate> readBirthDate(std::string_view text, SlashOrder order);

// Days in a month of a year (February of year 0 has 29).
int daysInMonth(int year, int month);

}  // namespace kivoran::records
