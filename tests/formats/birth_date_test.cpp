// SPDX-License-Identifier: MIT
// The forms of a birthday: vCard's BDAY and what people type into a field.
#include "formats/birth_date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kivoran::records {

// Stands outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup
// when a comparison fails. Numbers are not padded: 12 April without a year prints as 0-4-12.
void PrintTo(const BirthDate& date, std::ostream* os) {
  *os << date.year << "-" << date.month << "-" << date.day;
}

namespace {

struct DateCase {
  std::string text;
  // Matters only where a slash form starts with day or month: "4/12/1980" is 12 April with
  // kMonthFirst and 4 December with kDayFirst, while dotted forms put the day first even under
  // kMonthFirst.
  SlashOrder order;
  // Empty where the text must be refused; a year of 0 stands for a birthday given without one.
  std::optional<BirthDate> date;
};

TEST(ReadBirthDate, ReadsEachFormAndNothingElse) {
  constexpr SlashOrder kUs = SlashOrder::kMonthFirst, kEu = SlashOrder::kDayFirst;
  // Leap days follow the Gregorian rule: 2000 divides by 400 and has a 29 February, 1900 divides
  // only by 100 and has none. "--0229" passes because no year speaks against it.
  const std::vector<DateCase> cases = {
      {"19800412", kUs, BirthDate{1980, 4, 12}},
      {"1980-04-12", kUs, BirthDate{1980, 4, 12}},
      {" 1980/04/12 ", kEu, BirthDate{1980, 4, 12}},
      {"1980-04-12T10:22:00Z", kUs, BirthDate{1980, 4, 12}},
      {"19800412T102200", kUs, BirthDate{1980, 4, 12}},
      {"--0412", kUs, BirthDate{0, 4, 12}},
      {"--04-12", kUs, BirthDate{0, 4, 12}},
      {"--0229", kUs, BirthDate{0, 2, 29}},
      {"12.04.1980", kUs, BirthDate{1980, 4, 12}},
      {"2.4.1980", kUs, BirthDate{1980, 4, 2}},
      {"12.04.", kUs, BirthDate{0, 4, 12}},
      {"12.04", kUs, BirthDate{0, 4, 12}},
      {"4/12/1980", kUs, BirthDate{1980, 4, 12}},
      {"4/12/1980", kEu, BirthDate{1980, 12, 4}},
      {"12/4", kEu, BirthDate{0, 4, 12}},
      {"29.02.2000", kUs, BirthDate{2000, 2, 29}},
      {"29.02.1900", kUs, std::nullopt},
      {"29.02.1981", kUs, std::nullopt},
      {"31.04.1980", kUs, std::nullopt},
      {"13/13/1980", kUs, std::nullopt},
      {"12.04.80", kUs, std::nullopt},
      {"1980-04", kUs, std::nullopt},
      {"1980", kUs, std::nullopt},
      {"---12", kUs, std::nullopt},
      {"--1312", kUs, std::nullopt},
      {"00000000", kUs, std::nullopt},
      {"0/0/00", kUs, std::nullopt},
      {"circa 1800", kUs, std::nullopt},
      {"12.04.1980 x", kUs, std::nullopt},
      {"1.2.3.4", kUs, std::nullopt},
      {"", kUs, std::nullopt},
  };
  for (const DateCase& c : cases)
    EXPECT_EQ(readBirthDate(c.text, c.order), c.date) << "\"" << c.text << "\" " << static_cast<int>(c.order);
}

TEST(SlashOrderOf, IsMonthFirstWhereDatesAreWrittenSo) {
  // The territory decides, not the language: "es_US" is month first, "en_GB" day first. Names
  // without a territory differ: "C", "POSIX" and the empty name are month first, "fr" is day
  // first.
  const std::vector<std::pair<std::string, SlashOrder>> cases = {
      {"en_US.UTF-8", SlashOrder::kMonthFirst},
      {"C", SlashOrder::kMonthFirst},
      {"C.UTF-8", SlashOrder::kMonthFirst},
      {"POSIX", SlashOrder::kMonthFirst},
      {"", SlashOrder::kMonthFirst},
      {"en_PH", SlashOrder::kMonthFirst},
      {"en_GB.UTF-8", SlashOrder::kDayFirst},
      {"de_DE@euro", SlashOrder::kDayFirst},
      {"fr", SlashOrder::kDayFirst},
      {"es_US.UTF-8", SlashOrder::kMonthFirst},
  };
  for (const auto& [name, order] : cases) EXPECT_EQ(slashOrderOf(name), order) << name;
}

}  // namespace
}  // namespace kivoran::records
