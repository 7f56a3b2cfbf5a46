// SPDX-License-Identifier: MIT
#pragma once
// The values of a card kept whole as the card view lists them: one line
// each, labelled in words a user knows ("Mobile", "E-mail (home)",
// "Birthday 12 April 1985", "Photo (JPEG, 12 KB)"), and by its property
// name where there are no such words (X-SKYPE).
//
// Promises: pure functions of their arguments, never throwing but
// std::bad_alloc; every text they return is well-formed UTF-8 on one line
// (a line break or control character of a value shows as a space).
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_card_writer.h"
#include "formats/vcard.h"
#include "formats/vcard_fields.h"
#include "store/card_identities.h"

namespace kivoran::records {

// One value, labelled. The text is empty where the label says all there is
// to say (a photo's kind and size, a date in words).
struct CardValue {
  std::string label;
  std::string text;

  bool operator==(const CardValue&) const = default;
};

// The value as its line: "label: text", or the label alone.
std::string cardValueLine(const CardValue& value);

// Property `index` of the card, labelled: a TEL by its types ("Mobile",
// "Work phone", "Fax (home)"), an EMAIL, ADR or URL with "(home)" or
// "(work)", the label an X-ABLABEL of its group gives in brackets, an ADR
// as "street, postcode city, region, country", a BDAY or ANNIVERSARY in
// words, a PHOTO, LOGO, SOUND or KEY held in the card by its kind and
// size, a X-KIVORAN-FIELDn by the field name it carries.
CardValue labelledValue(const VcardCard& card, std::size_t index);

// The card's values in its order, but for those at the indexes in
// `shownElsewhere` (what the record's fields show), the bookkeeping no user
// reads (PRODID, UID, REV, KIND, SOURCE, NAME, PROFILE, CLIENTPIDMAP, the
// X-KIVORAN-MADE-UP FN), N beside an FN, an X-ABLABEL (it labels the
// property of its group) and values that are empty.
std::vector<CardValue> cardValues(const VcardCard& card, std::span<const int> shownElsewhere);

// The properties of a kept card whose values the record's fields show
// whole: the origins of the fields that are not one part of an N or ADR
// (writer.partOf), whose other parts the card view still shows, and whose
// value was not cut to fit the field. `card` is the kept card, read.
std::vector<int> propertiesShownByFields(const VcardCard& card, const CardIdentity& kept,
                                         const ContactCardWriter& writer);

// The kept card's text read as its card; none where it does not read as
// one card.
std::optional<VcardCard> readKeptCard(std::string_view text);

// A vCard date in words: "12 April 1985" of 19850412, 1985-04-12 (a time
// after it left out), "12 April" of --0412 and --04-12, "April 1985" of
// 1985-04; none for anything else.
std::optional<std::string> dateInWords(std::string_view value);

}  // namespace kivoran::records
