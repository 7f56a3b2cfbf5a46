// SPDX-License-Identifier: MIT
#include "formats/contact_card_writer.h"

#include <utility>

#include "base/ascii.h"
#include "formats/group_list.h"
#include "formats/vcard_writer.h"

namespace kivoran::records {

using vcard::appendEscapedComponent;
using vcard::kMaximumLineOctets;

namespace {

// A birthday written as a date (19900517, 1990-05-17, --0517) needs no
// value type; any other text says it is text.
bool isDate(std::string_view text) {
  // A test of characters, not of the calendar. The second half asks for at least one digit, so
  // "--" and an empty text are not dates.
  return text.find_first_not_of("0123456789-") == std::string_view::npos &&
         text.find_first_of("0123456789") != std::string_view::npos;
}

VcardProperty propertyOfField(const ContactProperty& kind, const std::string& value) {
  VcardProperty property{"", std::string(kind.name), {}, {value}};
  if (!kind.type.empty()) property.parameters.push_back({"TYPE", {std::string(kind.type)}});
  // Replaces the single component set above: an ADR has seven, and a one-line address goes in the
  // third, the street.
  if (kind.name == "ADR") property.components = {"", "", value, "", "", "", ""};
  if (kind.name == "BDAY" && !isDate(value)) property.parameters.push_back({"VALUE", {"text"}});
  return property;
}

// The field's name travels as a parameter because the property's own name carries just a number,
// counted from 1. ownLabel in card_values.cpp reads it back from there.
VcardProperty ownFieldProperty(int number, const std::string& name, const std::string& value) {
  return {"",
          std::string(kOwnFieldProperty) + std::to_string(number),
          {{std::string(kOwnFieldNameParameter), {name}}},
          {value}};
}

}  // namespace

// The order matters: templateOf calls propertyOf, which reads kinds_ and nameField_ for all
// fields. The first loop must therefore be complete before the first template is made.
ContactCardWriter::ContactCardWriter(const ContactFieldNames& names) : names_(names) {
  for (std::size_t f = 0; f < names.size(); ++f) {
    kinds_[f] = propertyForFieldName(names[f]);
    // The first field that maps to the name property becomes the name; a later one is written as a
    // property of its own.
    if (!nameField_ && kinds_[f] && kinds_[f]->name == kNameProperty) nameField_ = f;
    parts_[f] = partOfFieldName(names[f]);
    if (parts_[f]) (parts_[f]->property == "N" ? nameParts_ : addressParts_) = true;
  }
  // Field 0 is a mere placeholder when there is no name field: templateOf then builds a plain FN
  // and does not use the index.
  nameLine_ = templateOf(nameField_.value_or(0), true);
  for (std::size_t f = 0; f < names.size(); ++f) fieldLines_[f] = templateOf(f, false);
}

VcardProperty ContactCardWriter::propertyOf(std::size_t f, const std::string& value) const {
  // Of two fields that travel as the same property, the second would take
  // the first one's place on the way back when the first is empty.
  const auto tagIfShared = [this](VcardProperty property, std::size_t field) {
    // Compares the field with all others, so both of a pair are tagged. If the fields at 1 and 3
    // are of one kind, they get the numbers 2 and 4, and a field with a kind to itself gets none.
    for (std::size_t other = 0; other < kinds_.size(); ++other) {
      if (other != field && kinds_[other] == kinds_[field]) {
        property.parameters.push_back({std::string(kFieldParameter), {std::to_string(field + 1)}});
        break;
      }
    }
    return property;
  };
  if (f == nameField_) return tagIfShared(VcardProperty{"", std::string(kNameProperty), {}, {value}}, f);
  return kinds_[f] ? tagIfShared(propertyOfField(*kinds_[f], value), f)
                   : ownFieldProperty(static_cast<int>(f) + 1, names_[f], value);
}

VcardCard ContactCardWriter::card(const ContactValues& values) const {
  std::array<std::string_view, 6> views;
  // Done before anything is tested for being empty, so a field of nothing but spaces counts as
  // empty.
  for (std::size_t f = 0; f < views.size(); ++f) views[f] = withoutTrailingSpaces(values[f]);
  const Parts parts = partsOf(views);
  VcardCard card;
  card.version = "4.0";
  // The name comes from the parts if nameOfParts gives one, else from the name field, else from
  // field 0, so that a contact without name fields still gets an FN.
  const std::string name = nameOfParts(parts).value_or(std::string(views[nameField_.value_or(0)]));
  if (name.empty()) {
    // The parameter marks the name as invented. The card view and the search look for it and leave
    // such an FN out.
    card.properties.push_back(
        {"", std::string(kNameProperty), {{std::string(kMadeUpParameter), {"1"}}}, {madeUpName(views)}});
  } else {
    card.properties.push_back(nameField_ ? propertyOf(*nameField_, name)
                                         : VcardProperty{"", std::string(kNameProperty), {}, {name}});
  }
  for (std::size_t f = 0; f < names_.size(); ++f) {
    // The name field is written already, and parts follow as one N or ADR. A field 0 that merely
    // lent its text to the FN is not skipped, so its own property still holds the value.
    if (f == nameField_ || views[f].empty() || partOf(f)) continue;
    card.properties.push_back(propertyOf(f, std::string(views[f])));
  }
  if (parts.anyName) card.properties.push_back(parts.name);
  if (parts.anyAddress) card.properties.push_back(parts.address);
  return card;
}

ContactCardWriter::Parts ContactCardWriter::partsOf(std::span<const std::string_view, 6> values) const {
  Parts parts;
  if (!nameParts_ && !addressParts_) return parts;
  // Both are sized even if the fields have parts of just one of them, because `street` below
  // refers to component 2 of the address in either case.
  parts.name.components.resize(componentCount("N"));
  parts.address.components.resize(componentCount("ADR"));
  for (std::size_t f = 0; f < parts_.size(); ++f) {
    if (!parts_[f] || values[f].empty()) continue;
    const bool ofName = parts_[f]->property == "N";
    (ofName ? parts.name : parts.address).components[static_cast<std::size_t>(parts_[f]->index)] = values[f];
    (ofName ? parts.anyName : parts.anyAddress) = true;
  }
  // An Address field beside the parts of an address is its street, unless
  // a Street field holds one.
  std::string& street = parts.address.components[2];
  // Once the street is filled the other fields are passed over, so a Street field wins over an
  // Address field, and the first filled Address field over later ones.
  for (std::size_t f = 0; f < kinds_.size() && addressParts_; ++f) {
    if (!kinds_[f] || kinds_[f]->name != "ADR" || !street.empty() || values[f].empty()) continue;
    street = values[f];
    parts.anyAddress = true;
  }
  return parts;
}

std::string ContactCardWriter::madeUpName(std::span<const std::string_view, 6> values) const {
  // The property is the outer loop, so a company is preferred to an e-mail address even when the
  // e-mail field comes first.
  for (const std::string_view property : {"ORG", "EMAIL"}) {
    for (std::size_t f = 0; f < values.size(); ++f)
      if (kinds_[f] && kinds_[f]->name == property && !values[f].empty()) return std::string(values[f]);
  }
  return "(no name)";
}

std::optional<std::string> ContactCardWriter::nameOfParts(const Parts& parts) const {
  // A name field switches this off even while it is empty; the card then gets a made-up name and
  // not one built from the parts.
  if (nameField_ || !nameParts_) return std::nullopt;
  return nameFromStructuredName(parts.name);
}

ContactCardWriter::LineTemplate ContactCardWriter::templateOf(std::size_t f, bool name) const {
  // The line of the property with a marker for its value, cut at the
  // marker: the value is the last thing in the line but ADR's empty
  // components.
  constexpr char kMarker = '\x01';
  // The property is built with the sample itself and the marker is put in afterwards, because
  // propertyOfField looks at the value: "x" as a birthday brings VALUE=text, "1" does not.
  const auto around = [&](const std::string& sample, std::string& prefix, std::string* suffix) {
    VcardProperty property = name && !nameField_ ? VcardProperty{"", std::string(kNameProperty), {}, {sample}}
                                                 : propertyOf(f, sample);
    for (std::string& component : property.components) {
      if (component == sample) component = std::string(1, kMarker);
    }
    const std::string line = contentLineOf(property);
    const std::size_t at = line.rfind(kMarker);
    prefix = line.substr(0, at);
    if (suffix != nullptr) *suffix = line.substr(at + 1);
  };
  LineTemplate line;
  around("x", line.prefix, &line.suffix);
  line.byDate = !name && kinds_[f] && kinds_[f]->name == "BDAY";
  // A birthday needs two beginnings, with and without the value type; appendCard picks one by the
  // value. The suffix is the same for both, so it is not asked for again.
  if (line.byDate) around("1", line.datePrefix, nullptr);
  return line;
}

// Writes as text what card() builds as an object, with a UID added. It fills in the templates made
// once by the constructor, so most lines need no VcardProperty. A change to the choice or order of
// properties has to be made in both.
void ContactCardWriter::appendCard(std::string& out, std::span<const std::string_view, 6> values,
                                   std::string_view uid) const {
  const auto append = [&out](const LineTemplate& line, std::string_view value) {
    // Where this line begins in `out`, which may hold earlier cards; the length is measured from
    // here and not from the start of the text.
    const std::size_t start = out.size();
    out += line.byDate && isDate(value) ? line.datePrefix : line.prefix;
    if (line.prefix == "CATEGORIES:")
      out += categoriesValueOf(value);
    else
      appendEscapedComponent(out, value);
    out += line.suffix;
    // Most lines fit and are finished in place. The length is taken before the line end is added,
    // so that does not count towards the limit.
    if (out.size() - start <= kMaximumLineOctets) {
      out += "\r\n";
      return;
    }
    // A copy is needed, as the resize drops the unfolded line from `out` before the folded one is
    // added.
    const std::string whole = out.substr(start);
    out.resize(start);
    appendFoldedLine(out, whole);
  };
  std::array<std::string_view, 6> views;
  for (std::size_t f = 0; f < views.size(); ++f) views[f] = withoutTrailingSpaces(values[f]);
  const Parts parts = partsOf(views);
  out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  // Has to outlive `name`, which may be a view into it.
  const std::optional<std::string> parted = nameOfParts(parts);
  const std::string_view name = parted ? std::string_view(*parted) : views[nameField_.value_or(0)];
  if (name.empty()) {
    append(LineTemplate{"FN;" + std::string(kMadeUpParameter) + "=1:", "", "", false}, madeUpName(views));
  } else {
    append(nameLine_, name);
  }
  append(LineTemplate{"UID:", "", "", false}, uid);
  for (std::size_t f = 0; f < names_.size(); ++f) {
    if (f == nameField_ || views[f].empty() || partOf(f)) continue;
    append(fieldLines_[f], views[f]);
  }
  if (parts.anyName) appendFoldedLine(out, contentLineOf(parts.name));
  if (parts.anyAddress) appendFoldedLine(out, contentLineOf(parts.address));
  out += "END:VCARD\r\n";
}

// Unlike propertyOf, this adds no tag for shared kinds, and a field that is a part gives an N or
// ADR with its value in that one place and the others empty.
VcardProperty ContactCardWriter::fieldProperty(std::size_t f, const std::string& value) const {
  if (nameField_ == f) return {"", std::string(kNameProperty), {}, {value}};
  if (parts_[f]) {
    std::vector<std::string> components(componentCount(parts_[f]->property));
    components[static_cast<std::size_t>(parts_[f]->index)] = value;
    return {"", std::string(parts_[f]->property), {}, std::move(components)};
  }
  return kinds_[f] ? propertyOfField(*kinds_[f], value)
                   : ownFieldProperty(static_cast<int>(f) + 1, names_[f], value);
}

VcardCard cardFromContact(const ContactFieldNames& names, const ContactValues& values) {
  return ContactCardWriter(names).card(values);
}

std::string writeContactsVcard(const ContactFieldNames& names, const std::vector<ContactValues>& records) {
  // One writer serves all records, so field names are looked up and templates built once and not
  // for each contact.
  const ContactCardWriter writer(names);
  std::string text;
  for (const ContactValues& values : records) text += writeVcard(writer.card(values));
  return text;
}

}  // namespace kivoran::records
