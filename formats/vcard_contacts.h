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
#include "formats/contact_reader.h"
#include "formats/vcard.h"
#include "formats/vcard_fields.h"

namespace kivoran::records {

// The records of cards and what they do not show.
struct VcardContacts : ContactLosses {
  std::vector<ContactValues> records;
  std::vector<CardSource> sources;  // one per record, in the same order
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
class VcardContactReader : public ContactReader {
 public:
  // Keeps the first detailsKept cut values, and unplaced property names, to
  // name; with lastEndMayBeMissing, takes a last card the file ends in
  // (VcardReader).
  explicit VcardContactReader(const ContactFieldNames& names,
                              std::size_t detailsKept = std::numeric_limits<std::size_t>::max(),
                              bool lastEndMayBeMissing = false);
  ~VcardContactReader() override;
  VcardContactReader(const VcardContactReader&) = delete;
  VcardContactReader& operator=(const VcardContactReader&) = delete;

  void feed(std::string_view bytes) override;
  void finish() override;
  // The records complete so far, in order, each handed out once.
  std::vector<ContactValues> takeRecords();
  // The same, each with its card and the line the card began on.
  std::vector<ReadRecord> takeReadRecords() override;
  // All but the records: the counts so far.
  const VcardContacts& contacts() const { return contacts_; }
  const ContactLosses& losses() const override { return contacts_; }

 private:
  void addCards();

  struct Filler;
  std::size_t detailsKept_;
  VcardReader cards_;
  std::unique_ptr<Filler> filler_;
  VcardContacts contacts_;
};

// Every card read as a record.
VcardContacts readContactsVcard(std::string_view bytes, const ContactFieldNames& names);

}  // namespace kivoran::records
