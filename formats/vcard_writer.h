// SPDX-License-Identifier: MIT
#pragma once
// The pieces of a written vCard that the writers of cards share.
#include <cstddef>
#include <string>
#include <string_view>

namespace kivoran::records::vcard {

// The longest line written, before a fold.
inline constexpr std::size_t kMaximumLineOctets = 75;

// A component added to out as a content line holds it: backslashes,
// commas, semicolons and line breaks escaped.
void appendEscapedComponent(std::string& out, std::string_view text);

}  // namespace kivoran::records::vcard
