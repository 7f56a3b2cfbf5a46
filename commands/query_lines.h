// SPDX-License-Identifier: MIT
#pragma once
// The lines `kivoran query` gives a mail program for one match: a line for
// each e-mail address of the record, "address TAB name TAB other": every
// address of its kept card whole (the field holds its first 35 characters
// only), the field's own where it was changed since the card came, the
// field alone for a record that came from no card. The third column is the
// phone field, or, where the text looked for matched a value that is none
// of the three, that value, so that the user sees why the record is there.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "formats/contact_fields.h"
#include "store/people_table.h"

namespace kivoran::commands {

// Which fields the columns come from.
struct MailColumns {
  std::size_t address = 0;
  std::size_t name = 0;
  std::optional<std::size_t> phone;
};

// The lines of one match, each ending in a newline; none for a record
// without an address. cards: the file's kept cards, or null when it keeps
// none (asked once by the caller: asking the file for each match would be
// a read transaction each). words: the text looked for
// (records::searchWords).
std::vector<std::string> mailLines(records::CardIdentities* cards,
                                   const records::PeopleTable::OrderedRow& row, const MailColumns& columns,
                                   const std::vector<std::string>& words, records::OutgoingCounts& replaced);

}  // namespace kivoran::commands
