// SPDX-License-Identifier: MIT
#pragma once
// vCards as records: the six fields of a record filled from each card.
#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/contact_fields.h"
#include "formats/vcard.h"
#include "formats/vcard_fields.h"

namespace kivoran::records {

// Where a record read from a card came from: the card's UID (empty when it
// has none), the card itself, and for each field the index in the card's
// properties of the one it took its value from (-1 for none).
struct CardSource {
  std::string uid;
  VcardCard card;
  std::array<int, 6> origins{-1, -1, -1, -1, -1, -1};
};

// A property whose values found no field, and how many of them did not.
struct UnplacedProperty {
  std::string name;  // with its group left out: TITLE, X-ABLABEL
  std::size_t values = 0;
  bool operator==(const UnplacedProperty&) const = default;
};

struct VcardContacts {
  std::vector<ContactValues> records;
  std::vector<CardSource> sources;         // one per record, in the same order
  int cutValues = 0;                       // values longer than a field, cut to fit
  std::vector<CutValue> cuts;              // the first of them, the line of their card
  int unplacedValues = 0;                  // values that found no field
  std::vector<UnplacedProperty> unplaced;  // by property, in the order first met
  std::size_t replacedBytes = 0;           // bytes that were not UTF-8, read as U+FFFD
  std::vector<int> cardsWithoutEnd;        // the lines of cards the file ended in
  std::vector<int> cardsWithNestedCards;   // the first lines of cards that held a nested card, left out
  std::size_t nestedCardCount = 0;         // and how many there were
  // Properties no line could hold (framesACard), left out of the cards
  // kept: the line of their card and their name, the first of them.
  std::vector<std::pair<int, std::string>> framingProperties;
  std::size_t framingPropertyCount = 0;
};

// The records of a set of cards, one per card. In each card:
//  - an X-KIVORAN-FIELDn fills field n if its name has the key of the
//    X-NAME given, else the first field still empty with that key, else
//    field n if its name is no property name;
//  - a property with X-KIVORAN-FIELD=n fills field n if that field travels
//    as that property;
//  - then each field whose name is a typed property (Mobile: TEL with type
//    cell) takes the first such property not yet taken, then each other
//    property-named field the first property of its name not yet taken;
//  - N fills the name field only when the card has no FN (as "prefix given
//    additional family suffix"); ADR and ORG join their components that are
//    not empty with ", "; the "tel:" of a TEL;VALUE=uri is dropped.
// Values are shaped by shapeFieldValue and empty ones skipped. A value that
// finds no field is counted unless the record holds the same text already;
// VERSION-like bookkeeping (PRODID, UID, REV, KIND, SOURCE, NAME, PROFILE,
// CLIENTPIDMAP) and N beside an FN are never counted.
VcardContacts contactsFromCards(const ContactFieldNames& names, const std::vector<VcardCard>& cards);

// The records of a file's cards as its bytes come, one per card, as
// contactsFromCards makes them.
class VcardContactReader {
 public:
  // Keeps the first detailsKept cut values, and unplaced property names, to
  // name; with lastEndMayBeMissing, takes a last card the file ends in
  // (VcardReader).
  explicit VcardContactReader(const ContactFieldNames& names,
                              std::size_t detailsKept = std::numeric_limits<std::size_t>::max(),
                              bool lastEndMayBeMissing = false);
  ~VcardContactReader();
  VcardContactReader(const VcardContactReader&) = delete;
  VcardContactReader& operator=(const VcardContactReader&) = delete;

  void feed(std::string_view bytes);
  void finish();
  // The records complete so far, in order, each handed out once.
  std::vector<ContactValues> takeRecords();
  // Where the records handed out by the last takeRecords came from, in the
  // same order.
  std::vector<CardSource> takeSources();
  // All but the records: the counts so far.
  const VcardContacts& contacts() const { return contacts_; }

 private:
  void addCards();

  struct Filler;
  std::size_t detailsKept_;
  VcardReader cards_;
  std::vector<CardSource> taken_;  // of the records last handed out
  std::unique_ptr<Filler> filler_;
  VcardContacts contacts_;
};

// Every card read as a record.
VcardContacts readContactsVcard(std::string_view bytes, const ContactFieldNames& names);

}  // namespace kivoran::records
