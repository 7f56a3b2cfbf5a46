// SPDX-License-Identifier: MIT
#include "formats/vcard_contacts.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/ascii.h"
#include "formats/vcard_content_line.h"

namespace kivoran::records {

using vcard::findParameter;
using vcard::firstValue;

namespace {

constexpr std::string_view kBookkeeping[] = {"PRODID", "UID",  "REV",     "KIND",
                                             "SOURCE", "NAME", "PROFILE", "CLIENTPIDMAP"};

bool isBookkeeping(std::string_view name) {
  for (const std::string_view entry : kBookkeeping) {
    if (entry == name) return true;
  }
  return false;
}

// The field number of an X-KIVORAN-FIELDn, or 0 for any other property.
int ownFieldNumber(std::string_view name) {
  if (!name.starts_with(kOwnFieldProperty)) return 0;
  const std::string_view digits = name.substr(kOwnFieldProperty.size());
  if (digits.size() != 1 || digits[0] < '1' || digits[0] > '6') return 0;
  return digits[0] - '0';
}

// ADR's components are post office box, extended address, street,
// locality, region, postal code and country: as one line, "street,
// postcode city, region, country".
std::string addressLine(const std::vector<std::string>& components) {
  const auto part = [&](std::size_t i) { return i < components.size() ? components[i] : std::string(); };
  return joinNonEmpty({part(0), part(1), part(2), joinNonEmpty({part(5), part(3)}, " "), part(4), part(6)},
                      ", ");
}

std::string fieldTextOf(const VcardProperty& property) {
  if (property.name == "ADR") return addressLine(property.components);
  if (property.name == "ORG") return joinNonEmpty(property.components, ", ");
  std::string text = property.text();
  const bool telephoneUri =
      property.name == "TEL" && equalsIgnoringCase(firstValue(property.parameters, "VALUE"), "uri");
  if (telephoneUri && text.size() >= 4 && equalsIgnoringCase(std::string_view(text).substr(0, 4), "tel:")) {
    text.erase(0, 4);
  }
  return text;
}

// A value of a card waiting for a field.
struct Candidate {
  std::string name;  // the property it fills as: FN for an N standing in
  const VcardProperty* property;
  ShapedValue value;
  bool taken = false;
  int field = -1;  // the field it went to, from 0
};

std::vector<Candidate> candidatesOf(const VcardCard& card) {
  const auto madeUp = [](const VcardProperty& property) {
    return property.name == kNameProperty && !property.parameterText(kMadeUpParameter).empty();
  };
  bool hasName = false;
  for (const VcardProperty& property : card.properties) {
    if (property.name == kNameProperty && !madeUp(property) && !shapeFieldValue(property.text()).text.empty())
      hasName = true;
  }
  std::vector<Candidate> candidates;
  for (const VcardProperty& property : card.properties) {
    // An FN this program made up for a card without a name names nobody.
    if (isBookkeeping(property.name) || madeUp(property) || framesACard(property) ||
        (property.name == "N" && hasName))
      continue;
    const bool standsForName = property.name == "N";
    Candidate candidate{
        standsForName ? std::string(kNameProperty) : property.name, &property,
        shapeFieldValue(standsForName ? nameFromStructuredName(property) : fieldTextOf(property))};
    if (!candidate.value.text.empty()) candidates.push_back(std::move(candidate));
  }
  return candidates;
}

// The field number a parameter X-KIVORAN-FIELD gives, 0 when it has none.
int taggedField(const VcardProperty& property) {
  const std::string tag = property.parameterText(kFieldParameter);
  return tag.size() == 1 && tag[0] >= '1' && tag[0] <= '6' ? tag[0] - '0' : 0;
}

// Fills the fields of one record from the candidates of its card.
class RecordFiller {
 public:
  explicit RecordFiller(const ContactFieldNames& names, std::size_t detailsKept) : detailsKept_(detailsKept) {
    for (std::size_t f = 0; f < names.size(); ++f) {
      kinds_[f] = propertyForFieldName(names[f]);
      keys_[f] = fieldNameKey(names[f]);
      parts_[f] = partOfFieldName(names[f]);
      if (parts_[f] && parts_[f]->property == "ADR") addressParts_ = true;
    }
  }

  void fill(const VcardCard& card, std::vector<Candidate>& candidates, VcardContacts& contacts) {
    values_ = {};
    cutParts_.clear();
    nameOfParts_ = nullptr;
    filled_ = {};
    origins_.fill(-1);
    properties_ = card.properties.data();
    for (Candidate& candidate : candidates) {
      if (ownFieldNumber(candidate.name) > 0) placeOwnField(candidate);
    }
    for (Candidate& candidate : candidates) {
      if (!candidate.taken && taggedField(*candidate.property) > 0) placeTagged(candidate);
    }
    // The parts of the name before the name itself, so that an N the
    // fields of its parts took does not also stand in for FN.
    placeParts(card, candidates, "N");
    // Typed fields first, so that a plain Phone does not take the mobile
    // number a Mobile field waits for.
    placeByProperty(candidates, true);
    placeByProperty(candidates, false);
    placeParts(card, candidates, "ADR");
    // A card that fills no field gives no record, so nothing of it is kept.
    const bool givesRecord =
        std::any_of(values_.begin(), values_.end(), [](const std::string& value) { return !value.empty(); });
    for (const Candidate& candidate : candidates) {
      if (candidate.taken) {
        if (candidate.value.cut && candidate.field >= 0)
          noteCut(card, candidate.field, fieldTextOf(*candidate.property), contacts);
      } else if (givesRecord && !holds(candidate.value.text) && !isNameOfParts(candidate)) {
        noteUnplaced(candidate.property->name, contacts);
      }
    }
    for (const auto& [field, whole] : cutParts_) noteCut(card, field, whole, contacts);
    contacts.records.push_back(values_);
    CardSource source{"", card, origins_};
    for (const VcardProperty& property : card.properties) {
      if (property.name == "UID") {
        source.uid = std::string(trimmedBlanks(property.text()));
        break;
      }
    }
    contacts.sources.push_back(std::move(source));
  }

 private:
  // Field n when its name is the one the card gives, else the first empty
  // field of that name, else field n when it is no property's field.
  void placeOwnField(Candidate& candidate) {
    const auto n = static_cast<std::size_t>(ownFieldNumber(candidate.name) - 1);
    if (findParameter(candidate.property->parameters, kOwnFieldNameParameter) != nullptr) {
      const std::string key = fieldNameKey(candidate.property->parameterText(kOwnFieldNameParameter));
      if (!filled_[n] && keys_[n] == key) return place(candidate, n);
      for (std::size_t f = 0; f < keys_.size(); ++f) {
        if (!filled_[f] && keys_[f] == key) return place(candidate, f);
      }
    }
    if (!filled_[n] && !kinds_[n]) place(candidate, n);
  }

  // A property tagged with its field goes there when that field takes it.
  void placeTagged(Candidate& candidate) {
    const auto f = static_cast<std::size_t>(taggedField(*candidate.property) - 1);
    if (!filled_[f] && takes(f, candidate)) place(candidate, f);
  }

  // Each field of a part of the name or the address (of: N or ADR) takes
  // that component of the card's first such property; beside fields of the
  // address's parts, an Address field holds the street alone.
  void placeParts(const VcardCard& card, std::vector<Candidate>& candidates, std::string_view of) {
    for (std::size_t f = 0; f < parts_.size(); ++f) {
      if (filled_[f] || !parts_[f] || parts_[f]->property != of) continue;
      for (std::size_t p = 0; p < card.properties.size(); ++p) {
        const VcardProperty& property = card.properties[p];
        if (property.name != parts_[f]->property) continue;
        const auto index = static_cast<std::size_t>(parts_[f]->index);
        if (property.name == "N") nameOfParts_ = &property;
        if (index < property.components.size()) {
          const ShapedValue value = shapeFieldValue(property.components[index]);
          if (!value.text.empty()) {
            filled_[f] = true;
            values_[f] = value.text;
            origins_[f] = static_cast<int>(p);
            if (value.cut) cutParts_.emplace_back(static_cast<int>(f), property.components[index]);
          }
        }
        for (Candidate& candidate : candidates) {
          if (candidate.property == &property) candidate.taken = true;
        }
        break;
      }
    }
    if (of != "ADR" || !addressParts_) return;
    for (std::size_t f = 0; f < kinds_.size(); ++f) {
      if (!filled_[f] || !kinds_[f] || kinds_[f]->name != "ADR" || origins_[f] < 0) continue;
      const VcardProperty& address = properties_[origins_[f]];
      const std::string street = address.components.size() > 2 ? address.components[2] : "";
      const ShapedValue value = shapeFieldValue(street);
      values_[f] = value.text;
      if (value.cut) cutParts_.emplace_back(static_cast<int>(f), street);
      for (Candidate& candidate : candidates) {
        if (candidate.property == &address) candidate.field = -1;  // its cut is the street's, if any
      }
    }
  }

  void placeByProperty(std::vector<Candidate>& candidates, bool typed) {
    for (std::size_t f = 0; f < kinds_.size(); ++f) {
      if (filled_[f] || !kinds_[f] || kinds_[f]->type.empty() == typed) continue;
      for (Candidate& candidate : candidates) {
        if (!candidate.taken && takes(f, candidate)) {
          place(candidate, f);
          break;
        }
      }
    }
  }

  bool takes(std::size_t field, const Candidate& candidate) const {
    const std::optional<ContactProperty>& kind = kinds_[field];
    return kind && candidate.name == kind->name &&
           (kind->type.empty() || candidate.property->hasType(kind->type));
  }

  void place(Candidate& candidate, std::size_t field) {
    candidate.taken = true;
    candidate.field = static_cast<int>(field);
    filled_[field] = true;
    values_[field] = candidate.value.text;
    origins_[field] = static_cast<int>(candidate.property - properties_);
  }

  // A value cut to fit field f, named by the first field of its record
  // that is not empty, once the record is whole.
  void noteCut(const VcardCard& card, int f, std::string_view whole, VcardContacts& contacts) const {
    ++contacts.cutValues;
    if (contacts.cuts.size() >= detailsKept_) return;
    const auto named =
        std::find_if(values_.begin(), values_.end(), [](const std::string& v) { return !v.empty(); });
    contacts.cuts.push_back({card.line, named == values_.end() ? "" : *named, f + 1, oneLine(whole)});
  }

  void noteUnplaced(const std::string& name, VcardContacts& contacts) const {
    ++contacts.unplacedValues;
    const auto at = std::find_if(contacts.unplaced.begin(), contacts.unplaced.end(),
                                 [&](const UnplacedProperty& p) { return p.name == name; });
    if (at != contacts.unplaced.end()) {
      ++at->values;
    } else if (contacts.unplaced.size() < detailsKept_) {
      contacts.unplaced.push_back({name, 1});
    }
  }

  // An FN that is the name the parts in the fields make is no loss: it is
  // what the card of those fields would say.
  bool isNameOfParts(const Candidate& candidate) const {
    return nameOfParts_ != nullptr && candidate.property->name == kNameProperty &&
           candidate.value.text == shapeFieldValue(nameFromStructuredName(*nameOfParts_)).text;
  }

  bool holds(const std::string& text) const {
    for (const std::string& value : values_) {
      if (value == text) return true;
    }
    return false;
  }

  std::array<std::optional<ContactProperty>, 6> kinds_;
  std::array<std::string, 6> keys_;
  ContactValues values_;
  std::array<bool, 6> filled_{};
  std::array<int, 6> origins_{};
  std::array<std::optional<ContactComponent>, 6> parts_;  // of N or ADR, of each field that is one
  bool addressParts_ = false;
  std::size_t detailsKept_;
  std::vector<std::pair<int, std::string>> cutParts_;  // of the card being filled: field, whole component
  const VcardProperty* nameOfParts_ = nullptr;         // the N whose parts fields took
  const VcardProperty* properties_ = nullptr;          // of the card being filled
};

}  // namespace

VcardContacts contactsFromCards(const ContactFieldNames& names, const std::vector<VcardCard>& cards) {
  VcardContacts contacts;
  RecordFiller filler(names, std::numeric_limits<std::size_t>::max());
  for (const VcardCard& card : cards) {
    std::vector<Candidate> candidates = candidatesOf(card);
    filler.fill(card, candidates, contacts);
  }
  return contacts;
}

struct VcardContactReader::Filler : RecordFiller {
  using RecordFiller::RecordFiller;
};

VcardContactReader::VcardContactReader(const ContactFieldNames& names, std::size_t detailsKept,
                                       bool lastEndMayBeMissing)
    : detailsKept_(detailsKept),
      cards_(lastEndMayBeMissing),
      filler_(std::make_unique<Filler>(names, detailsKept)) {}
VcardContactReader::~VcardContactReader() = default;

void VcardContactReader::feed(std::string_view bytes) {
  cards_.feed(bytes);
  addCards();
}

void VcardContactReader::finish() {
  cards_.finish();
  addCards();
}

std::vector<ContactValues> VcardContactReader::takeRecords() {
  contacts_.sources.clear();
  return std::exchange(contacts_.records, {});
}

std::vector<ReadRecord> VcardContactReader::takeReadRecords() {
  std::vector<ReadRecord> records;
  std::vector<CardSource> sources = std::exchange(contacts_.sources, {});
  std::vector<ContactValues> values = std::exchange(contacts_.records, {});
  records.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The line a card began on stands for it.
    const int line = sources[i].card.line;
    records.push_back({std::move(values[i]), std::move(sources[i]), "", line});
  }
  return records;
}

void VcardContactReader::addCards() {
  for (const VcardCard& card : cards_.takeCards()) {
    if (card.endMissing) contacts_.cardsWithoutEnd.push_back(card.line);
    if (card.nestedCards > 0 && contacts_.nestedCardCount++ < detailsKept_)
      contacts_.cardsWithNestedCards.push_back(card.line);
    for (const VcardProperty& property : card.properties) {
      if (framesACard(property) && contacts_.framingPropertyCount++ < detailsKept_)
        contacts_.framingProperties.emplace_back(card.line, property.name);
    }
    std::vector<Candidate> candidates = candidatesOf(card);
    filler_->fill(card, candidates, contacts_);
  }
  contacts_.replacedBytes = cards_.replacedBytes();
}

VcardContacts readContactsVcard(std::string_view bytes, const ContactFieldNames& names) {
  VcardContactReader reader(names);
  reader.feed(bytes);
  reader.finish();
  std::vector<ContactValues> records = reader.takeRecords();
  VcardContacts contacts = reader.contacts();
  contacts.records = std::move(records);
  return contacts;
}

}  // namespace kivoran::records
