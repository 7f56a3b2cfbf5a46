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

#include "records/card_identities.h"
#include "records/contact_fields.h"
#include "records/vcard.h"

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

// The card of a record kept whole: the kept card, in which every field
// whose value differs from what the import made of it is written into the
// property it came from (a new property for a field that came from none; a
// field emptied drops its property, but FN stays), and REV is set to rev
// when anything changed. Lines unchanged come back as they were, folded at
// 75 octets where a line of 3.0 or 4.0 is longer (a 2.1 line is left whole:
// 2.1 keeps a fold's space in the value). A kept card that cannot be read
// gives the card of the fields alone, with the UID.
struct MergedCard {
  std::string text;       // the card as it goes out
  bool changed = false;   // some field differed from what the import made
  CardIdentity identity;  // what to keep from now on: this card, these values
};
MergedCard mergedCard(const ContactCardWriter& writer, const CardIdentity& kept, const ContactValues& now,
                      std::string_view rev);

// The card of a record that never came from a card: the card of its fields,
// with its UID after FN.
std::string cardOfFields(const ContactCardWriter& writer, const ContactValues& values, std::string_view uid);

// A time as REV takes it: 20261224T083000Z, from seconds since 1970.
std::string revisionStamp(long long secondsSinceEpoch);

}  // namespace kivoran::records
