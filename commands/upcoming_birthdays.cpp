// SPDX-License-Identifier: MIT
#include "commands/upcoming_birthdays.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace kivoran::commands {

namespace {

namespace chrono = std::chrono;

// Places each person's month and day in this year, or in the next when this year's is already
// past, and keeps those that fall inside the window. Dates are compared as whole day counts, so
// month and year ends need no special care. The nearest come first, and each result can then be
// turned into one line of text.
chrono::sys_days daysOf(CalendarDay day) {
  return chrono::year_month_day{chrono::year(day.year), chrono::month(static_cast<unsigned>(day.month)),
                                chrono::day(static_cast<unsigned>(day.day))};
}

// The birthday in a year: 29 February on the 28th where the year has none.
CalendarDay birthdayIn(int year, const records::BirthDate& born) {
  // daysInMonth takes year 0 as unknown and allows 29 February in it; year 1, no leap year, gives
  // 28.
  const int day = std::min(born.day, records::daysInMonth(year == 0 ? 1 : year, born.month));
  return {year, born.month, day};
}

}  // namespace

std::vector<UpcomingBirthday> upcomingBirthdays(const std::vector<PersonBorn>& people, CalendarDay today,
                                                int days) {
  const chrono::sys_days from = daysOf(today);
  std::vector<UpcomingBirthday> coming;
  for (const PersonBorn& person : people) {
    CalendarDay on = birthdayIn(today.year, person.born);
    // Worked out anew, not shifted by a year: on 2027-03-01, one born on 29 February goes from
    // 2027-02-28 to 2028-02-29.
    if (daysOf(on) < from) on = birthdayIn(today.year + 1, person.born);
    const int away = static_cast<int>((daysOf(on) - from).count());
    if (away >= days) continue;
    UpcomingBirthday birthday{on, away, std::nullopt, person.name};
    // Counted from the year of the birthday, not of today: on 2027-12-30, one born on 1980-01-02
    // turns 48 on 2028-01-02.
    if (person.born.year != 0 && person.born.year <= on.year) birthday.age = on.year - person.born.year;
    coming.push_back(std::move(birthday));
  }
  std::stable_sort(coming.begin(), coming.end(), [](const UpcomingBirthday& a, const UpcomingBirthday& b) {
    return a.daysAway < b.daysAway;
  });
  return coming;
}

std::string birthdayLine(const UpcomingBirthday& birthday) {
  char day[16];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", birthday.on.year, birthday.on.month, birthday.on.day);
  char age[8] = "   ";
  if (birthday.age) std::snprintf(age, sizeof age, "%3d", *birthday.age);
  return std::string(day) + "  " + age + "  " + birthday.name;
}

}  // namespace kivoran::commands
