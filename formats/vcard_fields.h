// SPDX-License-Identifier: MIT
#pragma once
// How the fields of a record travel in a card: the properties and
// parameters this program writes for them, and reads back.
#include <string>
#include <string_view>
#include <vector>

#include "formats/vcard.h"

namespace kivoran::records {

// The property of a record's name.
inline constexpr std::string_view kNameProperty = "FN";
// The property that carries a field whose name matches no common property:
// X-KIVORAN-FIELDn, with the field's name in the parameter X-NAME, as in
// X-KIVORAN-FIELD3;X-NAME=Notes:text.
inline constexpr std::string_view kOwnFieldProperty = "X-KIVORAN-FIELD";
inline constexpr std::string_view kOwnFieldNameParameter = "X-NAME";
// The parameter that ties a property to its field where two fields travel
// as the same property: TEL;X-KIVORAN-FIELD=2:555.
inline constexpr std::string_view kFieldParameter = "X-KIVORAN-FIELD";
// The parameter that marks an FN this program made up for a card without a
// name (every card needs one): FN;X-KIVORAN-MADE-UP=1:(no name). A reader
// takes no field's value from it.
inline constexpr std::string_view kMadeUpParameter = "X-KIVORAN-MADE-UP";

// N as a name: "prefix given additional family suffix", the parts that
// are there.
std::string nameFromStructuredName(const VcardProperty& property);

// The parts that are not empty, joined by the separator.
std::string joinNonEmpty(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace kivoran::records
