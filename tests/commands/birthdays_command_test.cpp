// SPDX-License-Identifier: MIT
// kivoran birthdays: which birthdays fall in the coming days and how they
// are listed, from a Birthday field and from the BDAY of a card kept whole.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "commands/upcoming_birthdays.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran::commands {

// Adds the days away, which birthdayLine leaves out, so two results that differ in nothing else
// can be told apart in a failure. It stands outside the unnamed namespace because lookup by
// argument type would not find it there.
void PrintTo(const UpcomingBirthday& b, std::ostream* os) { *os << birthdayLine(b) << " in " << b.daysAway; }

namespace {

using records::BirthDate;
using testing::CommandRun;
using testing::runKivoran;
using testing::TempFolder;

// The day is given and not taken from the clock, so these cases come out the same whenever they
// run. A birth year of 0 means that the year is unknown, and the result then has no age.
struct WindowCase {
  std::string what;
  CalendarDay today;
  int days;
  std::vector<PersonBorn> people;
  std::vector<UpcomingBirthday> coming;
};

// Today is day 0, so a window of 3 days from 27 February 2027 ends on 1 March. Leap, born 29
// February 2000, falls on 28 February 2027 with age 2027 - 2000 = 27, while Passed is next due in
// 2028 and drops out. From 15 June 2027 the last of 366 days is day 365, 14 June 2028, because 29
// February 2028 lies between; so today's birthday does not come round a second time.
TEST(UpcomingBirthdays, NearestFirstWithinTheDays) {
  const std::vector<WindowCase> cases = {
      {"29 February on the 28th in a year without it, the year unknown aside",
       {2027, 2, 27},
       3,
       {{{1990, 2, 26}, "Passed"}, {{2000, 2, 29}, "Leap"}, {{0, 3, 1}, "No year"}, {{1980, 2, 27}, "Today"}},
       {{{2027, 2, 27}, 0, 47, "Today"},
        {{2027, 2, 28}, 1, 27, "Leap"},
        {{2027, 3, 1}, 2, std::nullopt, "No year"}}},
      {"29 February itself in a leap year",
       {2028, 2, 28},
       2,
       {{{2000, 2, 29}, "Leap"}, {{0, 3, 1}, "March"}},
       {{{2028, 2, 29}, 1, 28, "Leap"}}},
      {"over the end of the year, one day in the order given",
       {2027, 12, 31},
       2,
       {{{1999, 1, 1}, "B"}, {{0, 1, 1}, "A"}, {{1970, 12, 30}, "Yesterday"}},
       {{{2028, 1, 1}, 1, 29, "B"}, {{2028, 1, 1}, 1, std::nullopt, "A"}}},
      {"366 days take every birthday once, yesterday's last",
       {2027, 6, 15},
       366,
       {{{1970, 6, 14}, "Yesterday"}, {{1970, 6, 15}, "Today"}},
       {{{2027, 6, 15}, 0, 57, "Today"}, {{2028, 6, 14}, 365, 58, "Yesterday"}}},
      {"a year after today gives no age",
       {2027, 1, 1},
       1,
       {{{2030, 1, 1}, "Unborn"}},
       {{{2027, 1, 1}, 0, std::nullopt, "Unborn"}}},
  };
  // The whole vectors are compared, so the order counts too: B stays before A on the same day, as
  // in the input.
  for (const WindowCase& c : cases)
    EXPECT_EQ(upcomingBirthdays(c.people, c.today, c.days), c.coming) << c.what;
}

// The age is set to the right in three columns with two spaces on each side. Without an age the
// three columns stay blank, which makes seven spaces before the name, so the names line up.
TEST(BirthdayLine, GivesTheDayTheAgeAndTheName) {
  EXPECT_EQ(birthdayLine({{2027, 4, 2}, 3, 7, "Anna"}), "2027-04-02    7  Anna");
  EXPECT_EQ(birthdayLine({{2027, 4, 2}, 3, 107, "Anna"}), "2027-04-02  107  Anna");
  EXPECT_EQ(birthdayLine({{2027, 4, 2}, 3, std::nullopt, "Anna"}), "2027-04-02       Anna");
}

// Today's date as the command sees it, some days on, in a form of choice.
std::tm dayFromNow(int days) {
  // The days are added as seconds before the change to a calendar date, so the ends of months and
  // years carry over by themselves: 40 days after 10 December is 19 January.
  const std::time_t when = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm local{};
  ::localtime_r(&when, &local);
  return local;
}
std::string formatted(const std::tm& day, const char* format) {
  // The formats used here give at most ten characters, as in 2027-04-02, and the closing zero.
  // strftime copies plain text in a format as it is, so "%d.%m.1980" sets a fixed birth year.
  char text[32];
  std::strftime(text, sizeof text, format, &day);
  return text;
}

TEST(BirthdaysCommand, ReadsTheBirthdayFieldInItsForms) {
  TempFolder folder;
  folder.write("KIVORAN.CFG", "\"Name\",\"Geburtstag\",\"Birthday\",\"\",\"\",\"\",\"LPT1\"\r\n");
  // The command takes today from the clock, so the birthdays are laid relative to the same clock:
  // today, day 3 and day 40.
  const std::tm today = dayFromNow(0), soon = dayFromNow(3), later = dayFromNow(40);
  testing::makeTable(folder.path(), {
                                        {"Dots", "", formatted(soon, "%d.%m.1980"), "", "", ""},
                                        {"Iso", "", formatted(today, "%Y-%m-%d"), "", "", ""},
                                        {"Later", "", formatted(later, "--%m%d"), "", "", ""},
                                        {"Not a date", "", "sometime", "", "", ""},
                                    });
  CommandRun run = runKivoran({"-C", folder.path().string(), "birthdays"});
  EXPECT_EQ(run.status, 0) << run.err;
  // tm_year counts from 1900. The year is that of the coming birthday and not of today, which
  // matters when the three days cross New Year.
  const int age = soon.tm_year + 1900 - 1980;
  // Iso is born today and so has age 0. Later stays out, so the window used without --days reaches
  // day 3 but not day 40.
  EXPECT_EQ(run.out, formatted(today, "%Y-%m-%d") + "    0  Iso\n" + formatted(soon, "%Y-%m-%d") + "   " +
                         std::to_string(age) + "  Dots\n");
  // Day 40 is the last day of a window of 41, since today is day 0.
  run = runKivoran({"-C", folder.path().string(), "birthdays", "--days", "41"});
  EXPECT_NE(run.out.find("Later"), std::string::npos) << run.out;
  // 0 and 367 lie just outside the range of days and x is not a number; each ends with status 2,
  // unlike the 1 for finding no birthdays.
  for (const char* days : {"0", "367", "x"})
    EXPECT_EQ(runKivoran({"-C", folder.path().string(), "birthdays", "--days", days}).status, 2) << days;
}

TEST(BirthdaysCommand, ReadsTheBdayOfACardWithoutABirthdayFieldAndSaysWhenThereIsNone) {
  TempFolder folder;
  folder.write("KIVORAN.CFG", "\"Name\",\"Phone\",\"\",\"\",\"\",\"\",\"LPT1\"\r\n");
  const std::tm soon = dayFromNow(1);
  // The first card's date has no year, so its line will have no age. The second card's BDAY is
  // free text, which must be passed over without an error.
  folder.write("cards.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Carded\r\nBDAY:" + formatted(soon, "--%m%d") +
                                "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nFN:Textual\r\n"
                                "BDAY;VALUE=text:circa 1800\r\nEND:VCARD\r\n");
  // Everything below reads the imported cards, so a failed import ends the test here.
  ASSERT_EQ(runKivoran({"-C", folder.path().string(), "import", "cards.vcf"}).status, 0);
  CommandRun run = runKivoran({"-C", folder.path().string(), "birthdays", "--days", "2"});
  EXPECT_EQ(run.out, formatted(soon, "%Y-%m-%d") + "       Carded\n");
  EXPECT_EQ(run.status, 0) << run.err;
  // The same records are now read under settings that name a Birthday field. That field is empty
  // for Carded, and the BDAY of the card is no longer used in its place, so nothing is listed.
  folder.write("KIVORAN.CFG", "\"Name\",\"Birthday\",\"\",\"\",\"\",\"\",\"LPT1\"\r\n");
  run = runKivoran({"-C", folder.path().string(), "birthdays", "--days", "2"});
  EXPECT_EQ(run.out, "kivoran: no birthdays in the next 2 days\n");
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace kivoran::commands
