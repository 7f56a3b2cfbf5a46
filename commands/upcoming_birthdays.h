// SPDX-License-Identifier: MIT
#pragma once
// The birthdays of the coming days, nearest first: what `kivoran
// birthdays` lists, from the dates the records give. Pure.
#include <optional>
#include <string>
#include <vector>

#include "formats/birth_date.h"

namespace kivoran::commands {

struct CalendarDay {
  int year = 1970;
  int month = 1;
  int day = 1;
  bool operator==(const CalendarDay&) const = default;
};

struct PersonBorn {
  records::BirthDate born;
  std::string name;
};

struct UpcomingBirthday {
  CalendarDay on;          // the day it falls on
  int daysAway = 0;        // 0 for today
  std::optional<int> age;  // the age turned, where the year is known
  std::string name;
  bool operator==(const UpcomingBirthday&) const = default;
};

// The birthdays from today through today + days - 1 (days from 1 to 366;
// 366 takes every birthday once), nearest first, people of one day in the
// order given. One born on 29 February has it on 28 February in a year
// without that day.
std::vector<UpcomingBirthday> upcomingBirthdays(const std::vector<PersonBorn>& people, CalendarDay today,
                                                int days);

// "2027-04-12  47  Name": the day, the age in three columns (blank when the
// year is not known), the name.
std::string birthdayLine(const UpcomingBirthday& birthday);

}  // namespace kivoran::commands
