// SPDX-License-Identifier: MIT
#include "formats/vcard_content_line.h"

#include "base/ascii.h"

namespace kivoran::records {
namespace vcard {
namespace {

// The values of a parameter: unquoted, split at commas outside quotes, with
// ^n ^^ and ^' decoded.
std::vector<std::string> parameterValues(std::string_view text) {
  // Starting from one empty string, an empty text gives one empty value, and "a," gives "a" and an
  // empty one.
  std::vector<std::string> values(1);
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char following = i + 1 < text.size() ? text[i + 1] : '\0';
    // Escapes are tested before quotes and commas, so a decoded ^' adds a quote character without
    // opening or closing a quoted stretch. Skipping the second character makes ^^n come out as ^n,
    // not as a caret and a line break. A ^ before anything else stays as written.
    if (c == '^' && (following == 'n' || following == '^' || following == '\'')) {
      values.back() += following == 'n' ? '\n' : following == '\'' ? '"' : '^';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      values.emplace_back();
    } else {
      values.back() += c;
    }
  }
  return values;
}

// Compares exactly, so the caller has to pass the name in upper case.
bool isEncodingName(std::string_view upper) {
  return upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "8BIT" || upper == "7BIT";
}

VcardParameter parseParameter(std::string_view text) {
  const std::size_t equals = findOutsideQuotes(text, '=');
  if (equals == std::string_view::npos) {
    // A 2.1 parameter given by its value alone.
    const std::string value(trimmedBlanks(text));
    // The value is not split at commas here: a bare HOME,WORK stays one value of TYPE, which
    // hasType splits when asked.
    return {isEncodingName(upperAsciiText(value)) ? "ENCODING" : "TYPE", {value}};
  }
  // Names are stored in upper case because findParameter compares them exactly; values keep their
  // case.
  return {upperAsciiText(trimmedBlanks(text.substr(0, equals))),
          parameterValues(trimmedBlanks(text.substr(equals + 1)))};
}

}  // namespace

std::size_t findOutsideQuotes(std::string_view text, char c) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == c && !quoted) return i;
  }
  return std::string_view::npos;
}

// The parts are views into the caller's text, so that text must outlive them. There is at least
// one part, even for an empty text, which lets parseContentLine call parts.front() unchecked.
std::vector<std::string_view> splitOutsideQuotes(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t end = findOutsideQuotes(text, separator); end != std::string_view::npos;
       end = findOutsideQuotes(text, separator)) {
    parts.push_back(text.substr(0, end));
    // The next search starts afresh as unquoted, which holds because a separator is found only
    // outside quotes.
    text.remove_prefix(end + 1);
  }
  parts.push_back(text);
  return parts;
}

// Nothing when the line has no colon. A colon inside a quoted parameter
// value does not end the name; an unclosed quote falls back to the first
// colon.
std::optional<ContentLine> parseContentLine(std::string_view line) {
  std::size_t colon = findOutsideQuotes(line, ':');
  if (colon == std::string_view::npos) colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;

  ContentLine content;
  content.value = std::string(line.substr(colon + 1));
  const std::vector<std::string_view> parts = splitOutsideQuotes(line.substr(0, colon), ';');
  const std::string_view groupAndName = trimmedBlanks(parts.front());
  // The last dot divides group from name: "a.b.tel" gives group "a.b" and name "TEL".
  const std::size_t dot = groupAndName.rfind('.');
  if (dot != std::string_view::npos) content.group = std::string(groupAndName.substr(0, dot));
  content.name = upperAsciiText(
      trimmedBlanks(dot == std::string_view::npos ? groupAndName : groupAndName.substr(dot + 1)));
  // Part 0 was the group and name. An empty part, as in "TEL;;HOME:1", becomes a TYPE with an
  // empty value.
  for (std::size_t i = 1; i < parts.size(); ++i) content.parameters.push_back(parseParameter(parts[i]));
  return content;
}

bool isCardBoundary(const ContentLine& line, std::string_view name) {
  return line.name == name && equalsIgnoringCase(trimmedBlanks(line.value), "VCARD");
}

// The pointer leads into the vector given, so it lasts only while that vector is left unchanged.
const VcardParameter* findParameter(const std::vector<VcardParameter>& parameters, std::string_view name) {
  for (const VcardParameter& parameter : parameters) {
    if (parameter.name == name) return &parameter;
  }
  return nullptr;
}

std::string firstValue(const std::vector<VcardParameter>& parameters, std::string_view name) {
  const VcardParameter* parameter = findParameter(parameters, name);
  return parameter == nullptr || parameter->values.empty() ? "" : parameter->values.front();
}

}  // namespace vcard

using vcard::findParameter;
using vcard::splitOutsideQuotes;

// Empty components keep their place: "a", "" and "b" give "a;;b".
std::string VcardProperty::text() const {
  std::string joined;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) joined += ';';
    joined += components[i];
  }
  return joined;
}

// Looks through every TYPE parameter, not just the first as findParameter would, so
// TYPE=home;TYPE=cell has both types.
bool VcardProperty::hasType(std::string_view type) const {
  for (const VcardParameter& parameter : parameters) {
    if (parameter.name != "TYPE") continue;
    for (const std::string& value : parameter.values) {
      // TYPE="voice,home" lists two types, as the examples of 4.0 write it.
      for (const std::string_view item : splitOutsideQuotes(value, ',')) {
        if (equalsIgnoringCase(trimmedBlanks(item), type)) return true;
      }
    }
  }
  return false;
}

// A missing parameter and an empty one both give "", so placeOwnField asks findParameter first to
// tell them apart.
std::string VcardProperty::parameterText(std::string_view parameterName) const {
  const VcardParameter* parameter = findParameter(parameters, parameterName);
  if (parameter == nullptr) return "";
  std::string joined;
  for (std::size_t i = 0; i < parameter->values.size(); ++i) {
    if (i > 0) joined += ',';
    joined += parameter->values[i];
  }
  return joined;
}

namespace {

bool isNameToken(std::string_view text, bool emptyAllowed) {
  if (text.empty()) return emptyAllowed;
  for (const char c : text) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// True also for names that could not stand in a content line as they are, such as one holding a
// colon or a line break. candidatesOf leaves such properties out of the fields, and addCards
// counts them.
bool framesACard(const VcardProperty& property) {
  if (property.name == "BEGIN" || property.name == "END" || property.name == "VERSION") return true;
  if (!isNameToken(property.name, false) || !isNameToken(property.group, true)) return true;
  for (const VcardParameter& parameter : property.parameters)
    if (!isNameToken(parameter.name, false)) return true;
  return false;
}

}  // namespace kivoran::records
