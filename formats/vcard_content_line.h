// SPDX-License-Identifier: MIT
#pragma once
// A content line of a vCard split into its group, name, parameters and
// value, and the lookups of parameters the readers and writers share.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/vcard.h"

namespace kivoran::records::vcard {

// A content line split into its parts, the value still as written.
struct ContentLine {
  std::string group;
  std::string name;
  std::vector<VcardParameter> parameters;
  std::string value;
};

// The first position of c in text outside double quotes, or npos.
std::size_t findOutsideQuotes(std::string_view text, char c);
// The parts of text between the separators outside double quotes.
std::vector<std::string_view> splitOutsideQuotes(std::string_view text, char separator);

// Nothing when the line has no colon. A colon inside a quoted parameter
// value does not end the name; an unclosed quote falls back to the first
// colon.
std::optional<ContentLine> parseContentLine(std::string_view line);
// Whether the line is a BEGIN:VCARD or END:VCARD (name: BEGIN or END).
bool isCardBoundary(const ContentLine& line, std::string_view name);

// The first parameter of this (upper-case) name, or null; the first of its
// values, or empty.
const VcardParameter* findParameter(const std::vector<VcardParameter>& parameters, std::string_view name);
std::string firstValue(const std::vector<VcardParameter>& parameters, std::string_view name);

}  // namespace kivoran::records::vcard
