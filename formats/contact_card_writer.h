// SPDX-License-Identifier: MIT
#pragma once
// Records as vCards: the card of each record's six fields, as vCard 4.0.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_fields.h"
#include "formats/vcard.h"
#include "formats/vcard_fields.h"

namespace kivoran::records {

// The card of one record. FN comes first: the first field whose name is a
// name property, or field 1 when there is none (which then also travels as
// its own field), so that every card has the name that 4.0 requires; when
// it is empty, an FN marked as made up (kMadeUpParameter) of the company,
// the e-mail address or "(no name)". Each
// other field that is not empty follows in field order: as its property
// (ADR as the street, ORG as the organization, BDAY as text unless it is a
// date), or as X-KIVORAN-FIELDn. A property that another field travels as
// too carries its field number in X-KIVORAN-FIELD. Trailing spaces are
// dropped.
VcardCard cardFromContact(const ContactFieldNames& names, const ContactValues& values);

// cardFromContact for many records under the same names, which it looks up
// once instead of for every record.
class ContactCardWriter {
 public:
  explicit ContactCardWriter(const ContactFieldNames& names);
  VcardCard card(const ContactValues& values) const;
  // The property field f (from 0) travels as, holding a value: as card()
  // writes it, FN for the name field.
  VcardProperty fieldProperty(std::size_t f, const std::string& value) const;
  // The component of N or ADR field f (from 0) is, if it is one.
  // Beside fields of the address's parts an Address field is its street.
  std::optional<ContactComponent> partOf(std::size_t f) const {
    if (addressParts_ && kinds_[f] && kinds_[f]->name == "ADR") return ContactComponent{"ADR", 2};
    return parts_[f];
  }
  // writeVcard of card(values) with a UID after FN (the card of a record
  // that never came as one), added to out without making the card first:
  // the same bytes, each line from its field's line made once.
  void appendCard(std::string& out, std::span<const std::string_view, 6> values, std::string_view uid) const;

 private:
  // The property field f travels as in card(), holding value.
  VcardProperty propertyOf(std::size_t f, const std::string& value) const;
  // A field's content line around its value: prefix, the escaped value,
  // suffix (ADR's empty components after the street). A BDAY's parameters
  // depend on whether the value is a date: datePrefix is the line of one.
  struct LineTemplate {
    std::string prefix, suffix, datePrefix;
    bool byDate = false;
  };
  LineTemplate templateOf(std::size_t f, bool name) const;

  // The N and ADR that the fields of their parts (and an Address field
  // beside them, as the street) travel in; each goes out when a part of it
  // holds anything.
  // Without fields of parts, both stay empty, and nothing is allocated.
  struct Parts {
    VcardProperty name{"", "N", {}, {}};
    VcardProperty address{"", "ADR", {}, {}};
    bool anyName = false, anyAddress = false;
  };
  Parts partsOf(std::span<const std::string_view, 6> values) const;
  // FN's value where no field is the name and the fields of its parts make
  // it.
  std::optional<std::string> nameOfParts(const Parts& parts) const;
  // FN's value where the name is empty: the company, else the e-mail
  // address, else "(no name)"; it goes out marked as made up.
  std::string madeUpName(std::span<const std::string_view, 6> values) const;

  ContactFieldNames names_;
  std::array<std::optional<ContactProperty>, 6> kinds_;
  std::array<std::optional<ContactComponent>, 6> parts_;
  bool nameParts_ = false, addressParts_ = false;
  std::optional<std::size_t> nameField_;  // the first field that travels as FN
  LineTemplate nameLine_;
  std::array<LineTemplate, 6> fieldLines_;
};

// Every record as a card.
std::string writeContactsVcard(const ContactFieldNames& names, const std::vector<ContactValues>& records);

}  // namespace kivoran::records
