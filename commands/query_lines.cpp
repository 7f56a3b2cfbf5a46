// SPDX-License-Identifier: MIT
#include "commands/query_lines.h"

#include <algorithm>

#include "base/ascii.h"
#include "formats/card_search_values.h"
#include "store/card_identities.h"
#include "store/search_index.h"

namespace kivoran::commands {

namespace {

using records::CardText;

// The addresses of a record: those of its card, with the field's in place
// of the one it came from when the user changed it.
std::vector<std::string> addressesOf(const records::PeopleTable::OrderedRow& row,
                                     const std::optional<records::CardIdentity>& identity,
                                     const std::vector<CardText>& values, std::size_t field) {
  // The comparison and the result both use the field as stored; conversion for output is left to
  // mailLines.
  const std::string& stored = row.fields[field];
  if (!identity || identity->card.empty())
    return stored.empty() ? std::vector<std::string>{} : std::vector{stored};
  // Trailing spaces are set aside on both sides, so padding alone does not count as a change and
  // the card's address stays whole.
  const bool changed = withoutTrailingSpaces(stored) != withoutTrailingSpaces(identity->shaped[field]);
  const int origin = identity->origins[field];
  std::vector<std::string> addresses;
  bool placed = false;
  for (const CardText& value : values) {
    if (value.property != "EMAIL") continue;
    // Only the value the field was taken from gives way. With a card of a@x and b@x, the field
    // from a@x and now c@x, the result is c@x, b@x; an emptied field leaves b@x alone.
    if (changed && value.index == origin) {
      if (!stored.empty()) addresses.push_back(stored);
      placed = true;
      continue;
    }
    addresses.push_back(value.text);
  }
  // No address of the card has the origin's index, so there is nothing to replace: the changed
  // field goes in front of all of them.
  if (changed && !placed && !stored.empty()) addresses.insert(addresses.begin(), stored);
  return addresses;
}

}  // namespace

std::vector<std::string> mailLines(records::CardIdentities* cards,
                                   const records::PeopleTable::OrderedRow& row, const MailColumns& columns,
                                   const std::vector<std::string>& words, records::OutgoingCounts& replaced) {
  const std::optional<records::CardIdentity> identity =
      cards ? cards->of(row.id.value) : std::optional<records::CardIdentity>();
  const std::vector<CardText> values =
      identity ? records::cardTextValues(identity->card) : std::vector<CardText>{};
  const std::string name = records::outgoingText(row.fields[columns.name], replaced);
  const std::string phone = columns.phone ? row.fields[*columns.phone] : std::string();
  std::vector<std::string> others;
  for (std::size_t n = 0; n < row.fields.size(); ++n) {
    // An empty optional is unequal to every index, so without a phone column no field is held back
    // on its account.
    if (n != columns.address && n != columns.name && n != columns.phone) others.push_back(row.fields[n]);
  }
  // Every address has a line of its own.
  for (const CardText& value : values) {
    if (value.property != "EMAIL") others.push_back(value.text);
  }
  std::vector<std::string> lines;
  for (const std::string& address : addressesOf(row, identity, values, columns.address)) {
    const std::string mail = records::outgoingText(address, replaced);
    if (mail.empty()) continue;
    // Matching runs on unconverted values; only what goes into the line passes through
    // outgoingText.
    const std::vector<std::string> shown = {address, row.fields[columns.name], phone};
    const std::optional<std::string> matched = records::matchedValue(shown, others, words);
    // Without a matched value the third column falls back to the phone, which is empty when no
    // field is named for one.
    lines.push_back(mail + '\t' + name + '\t' + records::outgoingText(matched.value_or(phone), replaced) +
                    '\n');
  }
  return lines;
}

}  // namespace kivoran::commands
