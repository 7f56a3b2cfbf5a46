// SPDX-License-Identifier: MIT
#pragma once
// What the properties of a card kept whole become when it goes out, so that
// every card this program writes is a current vCard that address books and
// servers take:
//
//  - a card of version 3.0 or 4.0 goes out in its version, one of any other
//    (2.1, none) as 3.0, the version closest to it;
//  - a line goes out as the file held it when it is valid as it is in that
//    version: plain UTF-8 text, without a control character, a line or
//    paragraph separator, a quoted-printable soft break, CHARSET or a
//    QUOTED-PRINTABLE encoding, and (in 4.0) without ENCODING;
//  - any other line is made again from its decoded property: CHARSET and
//    QUOTED-PRINTABLE go (the value is decoded already), a 2.1 type given
//    alone is written TYPE=, a BASE64 value goes out as ENCODING=b (3.0) or
//    as a data: URI (4.0), a tel: URI without blanks;
//  - a property that no line could hold (a BEGIN, END or VERSION inside a
//    card, a name or group that is no name) is dropped, and named.
//
// Promises: pure functions; every line returned is well-formed UTF-8
// without control characters.
#include <optional>
#include <string>
#include <string_view>

#include "formats/vcard.h"
#include "formats/vcard_fields.h"

namespace kivoran::records {

// The version a kept card goes out as: "3.0" or "4.0".
std::string outgoingVersion(const VcardCard& card);

// Whether a property's line as the file held it (rawLines) goes out as it
// is in a card of version out, the card having stated kept.
bool goesOutAsWritten(std::string_view raw, const VcardProperty& property, std::string_view kept,
                      std::string_view out);

// The content line of a property in a card of version out, made from the
// property; nothing when no line can hold it.
std::optional<std::string> outgoingLine(const VcardProperty& property, std::string_view out);

// A number as a tel: URI takes it: "tel:" and the number with its blanks
// as hyphens, and nothing a URI of a number does not hold.
std::string telUri(std::string_view number);

// What the FN of a card without one is: its N as a name, else its first
// ORG, else its first e-mail address, else "(no name)".
std::string madeUpName(const VcardCard& card);
// The FN property of that name, marked as made up (kMadeUpParameter).
VcardProperty madeUpNameProperty(const VcardCard& card);

}  // namespace kivoran::records
