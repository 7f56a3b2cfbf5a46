// SPDX-License-Identifier: MIT
#pragma once
// What a card says, apart from how it is written: a digest that two cards
// share when they differ only in their bytes. Servers and phones write a
// card back in their own way (LF line ends, lines folded elsewhere or not
// at all, the properties in another order, parameter names in lower case,
// TYPE=a;TYPE=b for TYPE=a,b, QUOTED-PRINTABLE decoded, N without its empty
// last parts); none of that is a change. REV is left out: it says when a
// card changed, not what it holds; so is VERSION: the same properties say
// the same whatever version a card states.
//
// Promises: pure functions of their arguments, never throwing but
// std::bad_alloc.
#include <optional>
#include <string>
#include <string_view>

#include "formats/contact_card_writer.h"

namespace kivoran::records {

// The card's properties, each as one canonical text, sorted: what the
// digest is taken of.
std::string canonicalCardText(const VcardCard& card);

// A digest of canonicalCardText, in hex.
std::string cardDigest(const VcardCard& card);

// The digest of a file's bytes that hold exactly one card; nothing when
// they are not one readable card.
std::optional<std::string> cardDigestOf(std::string_view bytes);

// The digest of the card of a record that never came as a card
// (cardOfFields in kept_card.h), taken from the card the writer makes
// rather than from its text read again: the same digest, for less.
std::string digestOfFieldsCard(const ContactCardWriter& writer, const ContactValues& values,
                               std::string_view uid);

}  // namespace kivoran::records
