// SPDX-License-Identifier: MIT
#pragma once
// Cards as the sync model sees them: a card is its content lines, compared
// by what they say, never by their bytes (line ends, folding, the order of
// properties of different names, the case of names and the REV line do
// not count); and cards as files, written in any of the shapes other
// programs give them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_fields.h"

namespace kivoran::testing::sync {

using Fields = records::ContactValues;

// The property each field travels as under the test's settings
// ("Name","Phone","E-mail","Address","Notes","Company").
inline constexpr std::array<std::string_view, 6> kFieldProperty = {"FN",  "TEL",  "EMAIL",
                                                                   "ADR", "NOTE", "ORG"};
inline constexpr std::array<std::string_view, 6> kFieldName = {"Name",    "Phone", "E-mail",
                                                               "Address", "Notes", "Company"};

struct Property {
  std::string name;    // upper case
  std::string params;  // "TYPE=work": names upper case, sorted by name; empty for none
  std::string value;   // the components joined by ';'
  bool operator==(const Property&) const = default;
};

// A card's lines but BEGIN, VERSION, UID and END, in the file's order.
using Card = std::vector<Property>;

// Whether two cards say the same: REV and PRODID left out, and only the
// order of properties of the same name counts (a field takes the first).
bool sameContent(const Card& a, const Card& b);
// The card's content, one line a property, for a report.
std::string describe(const Card& card);

// What the record of a card holds: each field the first property of its own.
Fields fieldsOf(const Card& card);
// The card with each field that differs between from and to written into
// the first property of its kind (a new one at the end when it has none);
// every other line stays.
Card withFields(Card card, const Fields& from, const Fields& to);
Card cardOfFields(const Fields& fields);
// The first property of that name takes the value; a new one when none has it.
void setFirst(Card& card, std::string_view name, const std::string& value);

// A card as one file holds it.
struct CardFile {
  std::string version = "4.0";
  std::string uid;
  Card lines;  // REV and PRODID among them, when it has them
};

// The card of a file that holds exactly one readable card with a UID.
std::optional<CardFile> readCardFile(std::string_view bytes);

// How a file is laid out; every shape holds the same card.
struct Shape {
  bool lf = false;            // LF line ends instead of CR LF
  std::size_t fold = 0;       // lines folded after this many bytes; 0: never
  bool lowerNames = false;    // property and parameter names in lower case
  std::uint64_t shuffle = 0;  // properties in another order (0: as they are)
  std::string rev;            // a REV line with this stamp; empty: as they are
};
std::string render(const CardFile& card, const Shape& shape);

}  // namespace kivoran::testing::sync
