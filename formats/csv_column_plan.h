// SPDX-License-Identifier: MIT
#pragma once
// How the columns of a CSV header fill the six fields of a record, and the
// values of one row as the fields take them: the plan CsvContactReader
// makes from the header and follows for every row.
#include <array>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_fields.h"
#include "formats/csv_rows.h"

namespace kivoran::records::csv {

inline constexpr std::size_t kNoField = std::numeric_limits<std::size_t>::max();

// Where a field's value comes from in a row.
struct Source {
  enum class Type { kColumn, kName, kBirthday, kAddressPart, kAddressLine };
  Type type = Type::kColumn;
  std::size_t column = 0;                   // kColumn
  AddressPart part = AddressPart::kStreet;  // kAddressPart
};

inline constexpr std::size_t kAddressParts = static_cast<std::size_t>(AddressPart::kWhole) + 1;

// The columns of one address, by part, in the order of the header.
struct AddressGroup {
  int number = 0;
  std::array<std::vector<std::size_t>, kAddressParts> parts;
};

// The parts of a name, in the order they are written.
inline constexpr ContactValueKind kNamePartKinds[] = {
    ContactValueKind::kNamePrefix, ContactValueKind::kGivenName, ContactValueKind::kMiddleName,
    ContactValueKind::kFamilyName, ContactValueKind::kNameSuffix};

// The values of one row's cells, as the fields take them.
class RowValues {
 public:
  RowValues(const CsvRow& row, const std::vector<std::string>& keys, const std::vector<bool>& placeholders,
            const std::vector<bool>& severalValues);

  // The first value of a column, taking it; empty when it has none.
  std::string_view take(std::optional<std::size_t> column) {
    if (!column || *column >= values_.size() || values_[*column].count == 0) return {};
    taken_[*column] = true;
    return values_[*column].first;
  }
  bool has(std::size_t column) const { return column < values_.size() && values_[column].count > 0; }
  // The values of a column that no field took.
  std::size_t leftOut(std::size_t column) const { return values_[column].count - (taken_[column] ? 1 : 0); }
  std::size_t width() const { return values_.size(); }

 private:
  struct Values {
    std::string_view first;
    std::size_t count = 0;
  };
  std::vector<Values> values_;
  std::vector<bool> taken_;
};

// How the columns of a header fill the fields.
struct ColumnPlan {
  std::vector<std::string> keys;               // the fieldNameKey of each column
  std::vector<bool> bookkeeping;               // its values are never left out
  std::vector<bool> placeholders;              // it may hold values that stand for nothing
  std::vector<bool> taken;                     // some field, or a name or address built, takes it
  std::array<std::vector<Source>, 6> sources;  // of each field, the first that gives a value wins
  std::array<std::optional<std::size_t>, std::size(kNamePartKinds)> nameParts;
  std::optional<std::size_t> nameField;                     // the field they are another form of
  std::array<std::optional<std::size_t>, 3> birthdayParts;  // year, month, day
  std::vector<AddressGroup> addressGroups;                  // in the order a row's address is looked for
  std::array<bool, kAddressParts> addressPartsTaken{};      // the parts some field takes
  // A cell of the column may hold several values (" ::: "): not in a
  // column of a field's own name, which a file this program wrote holds.
  std::vector<bool> severalValues;
  // The column named UID, when no field takes it: the records' identity.
  std::optional<std::size_t> uidColumn;

  // The first six columns are fields 1 to 6.
  static ColumnPlan withoutHeader();

  ColumnPlan() = default;
  ColumnPlan(const std::vector<std::string>& header, const ContactFieldNames& names);

  // The values of a row's fields as the file gives them, before they are
  // shaped, each the first of its sources that gives one; what they take
  // is taken from the cells.
  std::array<std::string, 6> valuesOf(RowValues& cells) const;

 private:
  // What the steps of planning share: the fields' kinds and keys, the
  // field that takes each column, and the day column of a birthday in
  // parts.
  struct Fields {
    std::array<std::optional<ContactValueKind>, 6> kinds;
    std::array<std::string, 6> keys;
    std::vector<std::size_t> owner;
    std::optional<std::size_t> birthDay;
  };

  void readKeys(const std::vector<std::string>& header);
  void findUidColumn(const ContactFieldNames& names);
  void planBirthdayParts(Fields& fields);
  void takeOwnColumns(const std::vector<std::string>& header, const ContactFieldNames& names, Fields& fields);
  void planAddress(const Fields& fields);
  void takeColumnsOfKinds(Fields& fields);
  void planBuiltFields(const Fields& fields);
  void markTakenColumns(const Fields& fields);
  void planNameFromParts(std::size_t field, bool built);

  const AddressGroup* addressOf(const RowValues& cells) const;
  static std::string partOf(const AddressGroup* address, AddressPart which, RowValues& cells);
  static std::string addressLineOf(const AddressGroup* address, RowValues& cells);
  std::string birthdayOf(RowValues& cells) const;
  std::string valueOf(const Source& source, const AddressGroup* address, RowValues& cells) const;
};

}  // namespace kivoran::records::csv
