// SPDX-License-Identifier: MIT
// kivoran birthdays: the birthdays of the coming days, from each record's
// Birthday field or, where the folder has none, the BDAY of the card the
// record came as.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/failure.h"
#include "commands/contact_folder.h"
#include "commands/contact_roles.h"
#include "commands/subcommand.h"
#include "commands/upcoming_birthdays.h"
#include "formats/birth_date.h"
#include "formats/vcard.h"
#include "store/card_identities.h"

namespace kivoran::commands {

namespace {

// The locale whose dates the user writes: LC_ALL, LC_TIME, then LANG.
records::SlashOrder usersSlashOrder() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, so LC_ALL="" with LC_TIME=en_US takes
    // en_US.
    if (value && *value) return records::slashOrderOf(value);
  }
  return records::slashOrderOf("C");
}

CalendarDay localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0: 9 March 2025 comes as 125, 2, 9 and leaves as
  // 2025, 3, 9.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The BDAY of a kept card; cards without the word are not read.
std::optional<records::BirthDate> cardBirthday(std::string_view card, records::SlashOrder order) {
  // A plain text search spares the parser for cards without a birthday. The text is lowered first,
  // as the property may be written in any case.
  if (lowerAsciiText(card).find("bday") == std::string::npos) return std::nullopt;
  // A card that cannot be parsed counts as one without a birthday, so it does not end the walk
  // over the other records.
  try {
    // The first BDAY met decides, even when its value gives no date: the return ends the search
    // through later properties and cards.
    for (const records::VcardCard& read : records::readVcards(card))
      for (const records::VcardProperty& property : read.properties)
        if (equalsIgnoringCase(property.name, "BDAY")) return records::readBirthDate(property.text(), order);
  } catch (const records::FormatError&) {
  }
  return std::nullopt;
}

std::string nameOf(const records::PeopleTable::WalkedRecord& record, const ContactRoles& roles) {
  // When the name field is blank, the first field that is not stands in for it, so the line still
  // points to a record; a wholly blank record gives an empty name.
  if (!record.fields[roles.name].empty()) return std::string(record.fields[roles.name]);
  for (const std::string_view field : record.fields)
    if (!field.empty()) return std::string(field);
  return {};
}

class BirthdaysCommand : public Subcommand {
 public:
  void describe(CLI::App& command) override {
    command.add_option("--days", days_, "How many days to look ahead, today the first (30; 366 for all)")
        ->type_name("N")
        ->check(CLI::Range(1, 366).description(""));
  }

  int run(const CommandContext& context) override {
    const ContactFolder folder(context.folder);
    const ContactRoles roles = contactRolesOf(folder.fieldNames());
    const records::SlashOrder order = usersSlashOrder();
    records::PeopleTable table = folder.newTable();
    folder.open(table, {.readOnly = true});
    std::vector<PersonBorn> people;
    try {
      // Field numbers start at 1 here while roles.name is an index from 0, hence the + 1. The
      // second argument is true only without a birthday field, the one case in which the callback
      // looks at record.identity.
      table.walkInOrder(static_cast<int>(roles.name) + 1, !roles.birthday,
                        [&](const records::PeopleTable::WalkedRecord& record) {
                          // Where the folder has a birthday field, it alone counts: a record with
                          // that field blank or unreadable is not looked up in its card.
                          const std::optional<records::BirthDate> born =
                              roles.birthday ? records::readBirthDate(record.fields[*roles.birthday], order)
                              : record.identity ? cardBirthday(record.identity->card, order)
                                                : std::nullopt;
                          if (born) people.push_back({*born, nameOf(record, roles)});
                        });
    } catch (const Failure& failure) {
      throw namingDataFile(failure);
    }
    const std::vector<UpcomingBirthday> coming = upcomingBirthdays(people, localToday(), days_);
    std::ostream& out = context.streams.out;
    for (const UpcomingBirthday& birthday : coming) out << birthdayLine(birthday) << "\n";
    // An empty list still prints a line, on the output stream, but ends with kFailed, so a script
    // can tell it from a list with birthdays.
    if (coming.empty())
      out << "kivoran: no birthdays in the next " << days_ << (days_ == 1 ? " day" : " days") << "\n";
    // Flushed before the test, since a write error such as a full disk may show only once the
    // buffer goes out.
    out << std::flush;
    if (!out) throw Failure(error::kDeviceIoError, "cannot write the birthdays: the output failed");
    return coming.empty() ? kFailed : kDone;
  }

 private:
  int days_ = 30;
};

}  // namespace

std::unique_ptr<Subcommand> makeBirthdaysCommand() { return std::make_unique<BirthdaysCommand>(); }

}  // namespace kivoran::commands
