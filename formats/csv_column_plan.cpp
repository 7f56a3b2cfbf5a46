// SPDX-License-Identifier: MIT
#include "formats/csv_column_plan.h"

#include <algorithm>
#include <tuple>

#include "store/text_compare.h"

namespace kivoran::records::csv {
namespace {

// AddressPart values index addressPartsTaken and the parts of each AddressGroup, and DatePart
// values index birthdayParts, so the order of the enumerators matters: birthdayOf reads year,
// month and day as 0, 1 and 2.
std::size_t indexOf(AddressPart part) { return static_cast<std::size_t>(part); }
std::size_t indexOf(DatePart part) { return static_cast<std::size_t>(part); }

// Empty parts leave no separator behind: "a", "" and "b" joined with ", " give "a, b". When all
// parts are empty the result is empty too, which addressLineOf and valuesOf rely on to go on to
// the next form or source.
std::string joined(const std::vector<std::string_view>& parts, std::string_view separator) {
  std::string text;
  for (const std::string_view part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

// Whether a value holds nothing a field would show.
bool isBlankValue(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // A visible ASCII byte settles it at once. A byte of 0x80 or more may belong to a control
    // character such as NEL, so only then is the cost of oneLine paid to see whether anything
    // remains of the value.
    if (byte > 0x20 && byte != 0x7F) return byte >= 0x80 && oneLine(value).empty();
  }
  return true;
}

}  // namespace

// Keeps, for each cell, its first value that is neither blank nor a placeholder, and the count of
// such values. The two flag vectors may be shorter than the row, or empty as in a plan without a
// header: cells beyond them are neither split nor checked for placeholders.
RowValues::RowValues(const CsvRow& row, const std::vector<std::string>& keys,
                     const std::vector<bool>& placeholders, const std::vector<bool>& severalValues)
    : values_(row.cells.size()), taken_(row.cells.size(), false) {
  for (std::size_t c = 0; c < row.cells.size(); ++c) {
    std::string_view rest = row.cells[c];
    const bool placeholder = c < placeholders.size() && placeholders[c];
    const bool several = c < severalValues.size() && severalValues[c];
    for (;;) {
      // In a column of several values, "a ::: b" gives "a", then "b": the count becomes 2 and "a"
      // is the first. Any other cell is one value whole, since npos makes substr take everything
      // and ends the loop after one pass.
      const std::size_t end = several ? rest.find(kValueSeparator) : std::string_view::npos;
      const std::string_view value = rest.substr(0, end);
      if (!isBlankValue(value) && !(placeholder && isPlaceholderValue(keys[c], value))) {
        if (values_[c].count++ == 0) values_[c].first = value;
      }
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + kValueSeparator.size());
    }
  }
}

// Field f reads column f, and a row's further columns feed no field. The keys and flags stay
// empty, so no cell is split at " ::: " or dropped as a placeholder.
ColumnPlan ColumnPlan::withoutHeader() {
  ColumnPlan plan;
  for (std::size_t f = 0; f < plan.sources.size(); ++f) plan.sources[f] = {Source{Source::Type::kColumn, f}};
  plan.taken.assign(plan.sources.size(), true);
  return plan;
}

// The order of the steps is the order of precedence. A column matching a field's own name is
// claimed before any matched by kind, and each later step looks at sources and owner to see what
// is still free. The birthday parts come first because takeOwnColumns must already know which
// column to pass over; markTakenColumns comes last because it reads the final owners.
ColumnPlan::ColumnPlan(const std::vector<std::string>& header, const ContactFieldNames& names) {
  readKeys(header);
  findUidColumn(names);
  Fields fields;
  for (std::size_t f = 0; f < names.size(); ++f) {
    fields.kinds[f] = kindOfFieldName(names[f]);
    fields.keys[f] = fieldNameKey(names[f]);
  }
  fields.owner.assign(header.size(), kNoField);
  planBirthdayParts(fields);
  takeOwnColumns(header, names, fields);
  planAddress(fields);
  takeColumnsOfKinds(fields);
  planBuiltFields(fields);
  markTakenColumns(fields);
}

void ColumnPlan::readKeys(const std::vector<std::string>& header) {
  for (const std::string& cell : header) {
    keys.push_back(fieldNameKey(cell));
    bookkeeping.push_back(isBookkeepingColumn(keys.back()));
    placeholders.push_back(holdsPlaceholders(keys.back()));
  }
  taken.assign(header.size(), false);
}

void ColumnPlan::findUidColumn(const ContactFieldNames& names) {
  const bool aFieldIsNamedSo = std::any_of(
      names.begin(), names.end(), [](const std::string& name) { return fieldNameKey(name) == "uid"; });
  // A field named UID takes the column as ordinary data through takeOwnColumns, so the column is
  // not set apart here.
  if (aFieldIsNamedSo) return;
  const auto uid = std::find(keys.begin(), keys.end(), "uid");
  if (uid == keys.end()) return;
  uidColumn = static_cast<std::size_t>(uid - keys.begin());
  bookkeeping[*uidColumn] = true;
  taken[*uidColumn] = true;
}

// Thunderbird's "Birth Day" beside "Birth Month" is a day, not a birthday.
void ColumnPlan::planBirthdayParts(Fields& fields) {
  const bool birthMonth = std::find(keys.begin(), keys.end(), "birthmonth") != keys.end();
  // A field that is itself named "Birth Month" wants that column for itself, so the parts are then
  // left alone and "Birth Day" is treated like any other column.
  if (!birthMonth || std::find(fields.keys.begin(), fields.keys.end(), "birthmonth") != fields.keys.end())
    return;
  for (std::size_t c = 0; c < keys.size(); ++c) {
    // Of several columns for the same part, the leftmost is kept.
    if (const std::optional<DatePart> part = birthdayPartOf(keys[c]); part && !birthdayParts[indexOf(*part)])
      birthdayParts[indexOf(*part)] = c;
  }
  fields.birthDay = birthdayParts[2];
}

// Its own name first, in the order of the columns.
void ColumnPlan::takeOwnColumns(const std::vector<std::string>& header, const ContactFieldNames& names,
                                Fields& fields) {
  for (std::size_t c = 0; c < keys.size(); ++c) {
    // An empty birthDay equals no column number, so nothing is skipped then. When it is set, a
    // field named "Birthday" would otherwise match "Birth Day" by its key and take a bare day such
    // as "14" as the whole date.
    if (c == fields.birthDay) continue;
    for (std::size_t f = 0; f < names.size(); ++f) {
      // A name without letters or digits has an empty key, which would match every header that
      // also has none; such names are compared as text instead.
      const bool own =
          fields.keys[f].empty() ? compareText(header[c], names[f]) == 0 : fields.keys[f] == keys[c];
      // A field takes one column at most here. With two fields named "Phone" and two such columns,
      // the first column goes to the first field and, that one being served, the second column to
      // the second field.
      if (own && sources[f].empty()) {
        fields.owner[c] = f;
        sources[f].push_back({Source::Type::kColumn, c});
        break;
      }
    }
  }
}

// The address fields take the columns of address groups that no field
// takes by its name.
void ColumnPlan::planAddress(const Fields& fields) {
  const auto& kinds = fields.kinds;
  const auto& owner = fields.owner;
  bool partFields = false;
  bool addressFields = false;
  for (std::size_t f = 0; f < kinds.size(); ++f) {
    if (!kinds[f]) continue;
    partFields = partFields || addressPartOf(*kinds[f]).has_value();
    // Only a field still without a column calls for address groups; when each has found its own by
    // name, no group is built.
    addressFields = addressFields || ((addressPartOf(*kinds[f]) || *kinds[f] == ContactValueKind::kAddress) &&
                                      sources[f].empty());
  }
  if (!addressFields) return;
  for (std::size_t f = 0; f < kinds.size(); ++f) {
    if (!kinds[f] || !sources[f].empty()) continue;
    if (const std::optional<AddressPart> part = addressPartOf(*kinds[f])) {
      sources[f].push_back({Source::Type::kAddressPart, 0, *part});
      addressPartsTaken[indexOf(*part)] = true;
    } else if (*kinds[f] == ContactValueKind::kAddress && partFields) {
      // Beside a field such as City, an Address field takes the street alone, so that the city is
      // not repeated in it. With no such field it takes the whole line, and every part counts as
      // taken.
      sources[f].push_back({Source::Type::kAddressPart, 0, AddressPart::kStreet});
      addressPartsTaken[indexOf(AddressPart::kStreet)] = true;
    } else if (*kinds[f] == ContactValueKind::kAddress) {
      sources[f].push_back({Source::Type::kAddressLine});
      addressPartsTaken.fill(true);
    }
  }
  // partOf adds the further street lines to the street, so their columns must be gathered whenever
  // the street is.
  addressPartsTaken[indexOf(AddressPart::kStreetMore)] = addressPartsTaken[indexOf(AddressPart::kStreet)];
  for (std::size_t c = 0; c < keys.size(); ++c) {
    const std::optional<AddressColumn> column = addressColumnOf(keys[c]);
    // A formatted address comes along with the parts, as another form of
    // them.
    if (!column || owner[c] != kNoField ||
        !(addressPartsTaken[indexOf(column->part)] || column->part == AddressPart::kWhole))
      continue;
    auto group = std::find_if(addressGroups.begin(), addressGroups.end(),
                              [&](const AddressGroup& g) { return g.number == column->group; });
    if (group == addressGroups.end()) group = addressGroups.insert(addressGroups.end(), {column->group, {}});
    group->parts[indexOf(column->part)].push_back(c);
    taken[c] = true;
  }
  // addressOf returns the first group that fits, so this sort is what puts Home before Work,
  // whatever the order of the columns.
  std::sort(addressGroups.begin(), addressGroups.end(),
            [](const AddressGroup& a, const AddressGroup& b) { return a.number < b.number; });
}

// Then the columns of each field's kind, the best ranked first; the
// rest of a kind's columns stand in for a row that leaves those empty.
void ColumnPlan::takeColumnsOfKinds(Fields& fields) {
  struct Candidate {
    int rank;
    std::size_t column;
    std::size_t field;
  };
  std::vector<Candidate> candidates;
  for (std::size_t c = 0; c < keys.size(); ++c) {
    // Address columns are left to planAddress, which keeps the parts of one address together;
    // ranking them one by one could mix two addresses.
    if (fields.owner[c] != kNoField || c == fields.birthDay || addressColumnOf(keys[c])) continue;
    for (std::size_t f = 0; f < fields.kinds.size(); ++f) {
      if (!fields.kinds[f]) continue;
      if (const std::optional<int> rank = columnRank(*fields.kinds[f], keys[c]))
        candidates.push_back({*rank, c, f});
    }
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    // Column and field numbers break ties in rank, so the result is the same for the same header.
    return std::tie(a.rank, a.column, a.field) < std::tie(b.rank, b.column, b.field);
  });
  for (const bool first : {true, false}) {
    for (const Candidate& candidate : candidates) {
      if (fields.owner[candidate.column] != kNoField || (first && !sources[candidate.field].empty()))
        continue;
      fields.owner[candidate.column] = candidate.field;
      sources[candidate.field].push_back({Source::Type::kColumn, candidate.column});
    }
  }
}

// A name built of its parts, a birthday of its year, month and day.
void ColumnPlan::planBuiltFields(const Fields& fields) {
  for (std::size_t f = 0; f < fields.kinds.size(); ++f) {
    if (!fields.kinds[f]) continue;
    // Where a row leaves the whole name empty, unless that is the field's
    // own column (which a file this program wrote holds as it was).
    const bool ownColumn = !sources[f].empty() && fields.owner[sources[f].front().column] == f &&
                           fields.keys[f] == keys[sources[f].front().column];
    // Even when the name is not built, its part columns are recorded, so that valuesOf can treat
    // them as another form of the name.
    if (*fields.kinds[f] == ContactValueKind::kName && !nameField) planNameFromParts(f, !ownColumn);
    if (!sources[f].empty()) continue;
    if (*fields.kinds[f] == ContactValueKind::kBirthday && fields.birthDay) {
      sources[f].push_back({Source::Type::kBirthday});
      for (const std::optional<std::size_t>& part : birthdayParts)
        if (part) taken[*part] = true;
    }
  }
}

void ColumnPlan::markTakenColumns(const Fields& fields) {
  // Cells are split at " ::: " except in a column that carries its field's own name, where the
  // text is kept whole even if it contains the separator.
  severalValues.assign(keys.size(), true);
  for (std::size_t c = 0; c < keys.size(); ++c) {
    if (fields.owner[c] == kNoField) continue;
    taken[c] = true;
    if (fields.keys[fields.owner[c]] == keys[c]) severalValues[c] = false;
  }
}

// The parts of the name, which the field is built from where they may
// be (no column of its own name is the whole name).
void ColumnPlan::planNameFromParts(std::size_t field, bool built) {
  for (std::size_t p = 0; p < std::size(kNamePartKinds); ++p) {
    std::optional<int> best;
    for (std::size_t c = 0; c < keys.size(); ++c) {
      const std::optional<int> rank = columnRank(kNamePartKinds[p], keys[c]);
      // The strict comparison keeps the leftmost of equally ranked columns.
      if (rank && (!best || *rank < *best)) {
        best = rank;
        nameParts[p] = c;
      }
    }
  }
  if (!nameParts[1] && !nameParts[3]) {  // neither a given nor a family name
    nameParts = {};
    return;
  }
  nameField = field;
  // Added behind any column the field already has, so the built name is used only in rows where
  // those are empty.
  if (built) sources[field].push_back({Source::Type::kName});
  for (const std::optional<std::size_t>& part : nameParts)
    if (part) taken[*part] = true;
}

// The address of a row: its first group that holds a part some field
// takes.
const AddressGroup* ColumnPlan::addressOf(const RowValues& cells) const {
  // All address fields of a row read from this one group, so a Home city never stands beside a
  // Work street.
  for (const AddressGroup& group : addressGroups) {
    for (std::size_t p = 0; p < kAddressParts; ++p) {
      // A group is not chosen for parts that go nowhere: when only City is wanted, a Home group
      // holding just a formatted address is passed over for a Work group with a city.
      if (!addressPartsTaken[p]) continue;
      for (const std::size_t column : group.parts[p])
        if (cells.has(column)) return &group;
    }
  }
  return nullptr;
}

// A part of the address, from the first of the part's columns that the
// row fills (the others are left out, and counted); the street with its
// further lines.
std::string ColumnPlan::partOf(const AddressGroup* address, AddressPart which, RowValues& cells) {
  // The row fills no group, so every address source gives an empty value.
  if (address == nullptr) return {};
  const std::vector<std::size_t>& columns = address->parts[indexOf(which)];
  const auto filled =
      std::find_if(columns.begin(), columns.end(), [&](std::size_t c) { return cells.has(c); });
  const std::string_view value = filled == columns.end() ? std::string_view{} : cells.take(*filled);
  if (which != AddressPart::kStreet) return std::string(value);
  std::vector<std::string_view> lines = {value};
  for (const std::size_t column : address->parts[indexOf(AddressPart::kStreetMore)])
    lines.push_back(cells.take(column));
  return joined(lines, ", ");
}

std::string ColumnPlan::birthdayOf(RowValues& cells) const {
  const std::string_view year = cells.take(birthdayParts[0]);
  const std::string_view month = cells.take(birthdayParts[1]);
  const std::string_view day = cells.take(birthdayParts[2]);
  const auto twoDigits = [](std::string_view number) {
    return number.size() == 1 ? "0" + std::string(number) : std::string(number);
  };
  // Without both month and day there is no full date, so what exists is joined as written: 1990
  // and day 7 give "1990-7". Otherwise 1990, 5 and 7 give "1990-05-07", and without the year
  // "--05-07", the form vCard uses for a date of unknown year.
  if (month.empty() || day.empty()) return joined({year, month, day}, "-");
  return (year.empty() ? "-" : std::string(year)) + "-" + twoDigits(month) + "-" + twoDigits(day);
}

// The whole address as one line: street, post office box, "postcode city",
// region, country; else the formatted address.
std::string ColumnPlan::addressLineOf(const AddressGroup* address, RowValues& cells) {
  const std::string postcode = partOf(address, AddressPart::kPostcode, cells);
  const std::string city = partOf(address, AddressPart::kCity, cells);
  // The views passed to joined point into temporary strings, which live until the end of this
  // whole statement; splitting it up would need named strings, as postcode and city are.
  const std::string line =
      joined({partOf(address, AddressPart::kStreet, cells),
              partOf(address, AddressPart::kPostOfficeBox, cells), joined({postcode, city}, " "),
              partOf(address, AddressPart::kRegion, cells), partOf(address, AddressPart::kCountry, cells)},
             ", ");
  return line.empty() ? partOf(address, AddressPart::kWhole, cells) : line;
}

std::string ColumnPlan::valueOf(const Source& source, const AddressGroup* address, RowValues& cells) const {
  switch (source.type) {
    case Source::Type::kColumn: return std::string(cells.take(source.column));
    case Source::Type::kName: {
      std::vector<std::string_view> parts;
      for (const std::optional<std::size_t>& column : nameParts) parts.push_back(cells.take(column));
      return joined(parts, " ");
    }
    case Source::Type::kBirthday: return birthdayOf(cells);
    case Source::Type::kAddressPart: return partOf(address, source.part, cells);
    case Source::Type::kAddressLine: return addressLineOf(address, cells);
  }
  return {};
}

// The address is chosen once for the whole row, then each field tries its sources in order and
// keeps the first value that is not empty. Sources after that one are not taken from.
std::array<std::string, 6> ColumnPlan::valuesOf(RowValues& cells) const {
  const AddressGroup* address = addressOf(cells);
  std::array<std::string, 6> values;
  for (std::size_t f = 0; f < sources.size(); ++f) {
    for (const Source& source : sources[f]) {
      values[f] = valueOf(source, address, cells);
      if (!values[f].empty()) break;
    }
  }
  // What holds the same as a field took, in another form, is no loss: the
  // parts of a name beside the whole, the formatted address beside its
  // parts.
  if (nameField && !values[*nameField].empty()) {
    // The calls are made only for their effect of marking the values as taken; the results are
    // dropped. When the name came out empty this is skipped.
    for (const std::optional<std::size_t>& column : nameParts) cells.take(column);
  }
  if (address != nullptr) {
    for (const std::size_t column : address->parts[indexOf(AddressPart::kWhole)]) cells.take(column);
  }
  return values;
}

}  // namespace kivoran::records::csv
