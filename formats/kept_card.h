// SPDX-License-Identifier: MIT
#pragma once
// A card kept whole: the text a card from outside is kept as beside its
// record, and the card an export gives back for that record, with what
// the user changed since written into the card and everything else as it
// came (a second TEL, a PHOTO, a BDAY, unknown X- properties and groups).
//
// Promises: pure functions of their arguments, never throwing but
// std::bad_alloc; every text they return is well-formed UTF-8.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_card_writer.h"
#include "formats/contact_fields.h"
#include "store/card_identities.h"

namespace kivoran::records {

// The most a card is kept whole, the most a card may be: a phone's card
// with a photo of a megabyte or two is taken whole; a larger card is
// refused by the import and skipped by a sync.
inline constexpr std::size_t kMaximumKeptCardBytes = kMaximumRecordBytes;

// The card as it is kept: BEGIN, VERSION (its own), each property's line as
// the file held it, END, each line ending CR LF and none folded. A line
// that is not well-formed UTF-8 or holds a control character (but a tab and
// the line breaks of a quoted-printable value) is written from its decoded
// property instead. A card without a UID gets the uid given (unless empty),
// as its last line, so that every other property keeps its place.
std::string keptCardText(const VcardCard& card, std::string_view uid);

// The card of a record kept whole, as a current vCard (outgoing_card.h: a
// 2.1 card goes out as 3.0, a line that is not valid as it was written is
// made again, one no line could hold is dropped and named): the kept card,
// in which every field whose value differs from what the import made of it
// is written into the property it came from, and REV is set to rev when
// anything changed.
//  - A field that came from no property gets one; a part of a name or an
//    address goes into the card's one N or ADR when it has one, else into a
//    new one.
//  - A field emptied drops its property; another property of the kind (a
//    second TEL) then fills the field when the card is read again. The name
//    stays: a card whose FN is empty gets one made up (madeUpName).
//  - A name changed rewrites N too (structuredNameOf), and drops the other
//    lines of the changed FN's or N's ALTID: they said the old name.
//  - A tel: URI stays a valid URI.
// Every card has an FN, and one turned into 3.0 an N. Lines unchanged come back as
// they were, folded at 75 octets. A kept card that cannot be read gives
// the card of the fields alone, with the UID.
struct MergedCard {
  std::string text;                  // the card as it goes out
  bool changed = false;              // some field differed from what the import made
  CardIdentity identity;             // what to keep from now on: this card, these values
  std::vector<std::string> dropped;  // the names of the properties no line could hold
};
MergedCard mergedCard(const ContactCardWriter& writer, const CardIdentity& kept, const ContactValues& now,
                      std::string_view rev);

// The card of a record that never came from a card: the card of its fields,
// with its UID after FN.
std::string cardOfFields(const ContactCardWriter& writer, const ContactValues& values, std::string_view uid);

// A time as REV takes it: 20261224T083000Z, from seconds since 1970.
std::string revisionStamp(long long secondsSinceEpoch);

}  // namespace kivoran::records
