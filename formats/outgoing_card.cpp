// SPDX-License-Identifier: MIT
#include "formats/outgoing_card.h"

#include <algorithm>

#include "base/ascii.h"
#include "formats/contact_fields.h"

namespace kivoran::records {

namespace {

// Plain UTF-8 text on one line: no control character but a tab, nothing a
// reader takes for a line break (NEL is a C1 control; U+2028, U+2029).
bool isPlainLine(std::string_view raw) {
  if (!isWellFormedUtf8(raw)) return false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    // C1 controls are C2 80..C2 9F; the separators E2 80 A8 and E2 80 A9.
    if (c == 0xC2 && i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) < 0xA0) return false;
    if (c == 0xE2 && raw.substr(i, 3) == "\xE2\x80\xA8") return false;
    if (c == 0xE2 && raw.substr(i, 3) == "\xE2\x80\xA9") return false;
  }
  return true;
}

// Whether the group, name and parameters of a line are sound as written:
// a colon ends them outside any quote, and each quote opens a whole
// parameter value (after "=" or ",") and closes it (before ";", "," or the
// colon). A reader takes a line with an unclosed quote its own way; no
// other reader need.
bool hasSoundParameters(std::string_view raw) {
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      const char before = i > 0 ? raw[i - 1] : ';';
      const char after = i + 1 < raw.size() ? raw[i + 1] : '\0';
      if (!quoted && before != '=' && before != ',') return false;
      if (quoted && after != ';' && after != ',' && after != ':') return false;
      quoted = !quoted;
    } else if (c == ':' && !quoted) {
      return true;
    }
  }
  return false;
}

bool hasParameter(const VcardProperty& property, std::string_view name) {
  return std::any_of(property.parameters.begin(), property.parameters.end(),
                     [&](const VcardParameter& parameter) { return parameter.name == name; });
}

// The encoding a property states, in upper case; empty when none.
std::string encodingOf(const VcardProperty& property) {
  std::string encoding = upperAsciiText(trimmedBlanks(property.parameterText("ENCODING")));
  return encoding == "B" ? "BASE64" : encoding;
}

// The media type a TYPE of a base64 value names (JPEG, image/png).
std::string mediaTypeOf(const VcardProperty& property) {
  const std::string type = property.parameterText("TYPE");
  if (type.find('/') != std::string::npos) return lowerAsciiText(type);
  const std::string lower = lowerAsciiText(type);
  const std::string kind = property.name == "SOUND" ? "audio/"
                           : property.name == "KEY" ? "application/"
                                                    : "image/";
  return lower.empty() ? "application/octet-stream" : kind + lower;
}

// A value as a line made again holds it: its line breaks stay (the line
// writes them escaped, as \n), every other control character and each line
// or paragraph separator, which a reader may take for a break, is a space.
std::string plainValue(std::string_view text) {
  OutgoingCounts ignored;
  std::string out;
  while (true) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    out += outgoingText(text.substr(0, end), ignored);
    if (end == text.size()) return out;
    out += '\n';
    text.remove_prefix(end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1));
  }
}

VcardProperty plain(VcardProperty property) {
  OutgoingCounts ignored;
  for (VcardParameter& parameter : property.parameters)
    for (std::string& value : parameter.values) value = outgoingText(value, ignored);
  for (std::string& component : property.components) component = plainValue(component);
  return property;
}

}  // namespace

std::string outgoingVersion(const VcardCard& card) {
  const std::string_view version = trimmedBlanks(card.version);
  return version == "4.0" ? "4.0" : "3.0";
}

bool goesOutAsWritten(std::string_view raw, const VcardProperty& property, std::string_view kept,
                      std::string_view out) {
  if (trimmedBlanks(kept) != out || framesACard(property) || !isPlainLine(raw) || !hasSoundParameters(raw))
    return false;
  if (hasParameter(property, "CHARSET")) return false;
  const std::string encoding = encodingOf(property);
  if (!encoding.empty() && (out == "4.0" || encoding != "BASE64")) return false;
  if (property.name == "TEL" && equalsIgnoringCase(property.parameterText("VALUE"), "uri"))
    return property.text() == telUri(property.text());
  return true;
}

std::string telUri(std::string_view number) {
  std::string_view rest = trimmedBlanks(number);
  if (rest.size() >= 4 && equalsIgnoringCase(rest.substr(0, 4), "tel:")) rest.remove_prefix(4);
  std::string uri = "tel:";
  bool blank = false;
  for (const char c : rest) {
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') ||
                      std::string_view("+-.()*#;=,").find(c) != std::string_view::npos;
    if (!kept) continue;
    if (blank && uri.size() > 4 && uri.back() != '-' && c != '-') uri += '-';
    blank = false;
    uri += c;
  }
  return uri;
}

std::optional<std::string> outgoingLine(const VcardProperty& property, std::string_view out) {
  if (framesACard(property)) return std::nullopt;
  VcardProperty made = plain(property);
  const bool base64 = encodingOf(made) == "BASE64";
  std::erase_if(made.parameters, [](const VcardParameter& parameter) {
    return parameter.name == "CHARSET" || parameter.name == "ENCODING";
  });
  if (made.name == "TEL" && equalsIgnoringCase(made.parameterText("VALUE"), "uri"))
    made.components = {telUri(made.text())};
  if (!base64) return contentLineOf(made);
  std::string data = made.text();
  std::erase_if(data, [](char c) { return c == ' ' || c == '\t'; });
  if (out != "4.0") {
    made.parameters.insert(made.parameters.begin(), {"ENCODING", {"b"}});
    made.components = {data};
    return contentLineOf(made);
  }
  // A URI is written as it is: its ";" and "," are no separators.
  const std::string media = mediaTypeOf(made);
  std::erase_if(made.parameters, [](const VcardParameter& parameter) { return parameter.name == "TYPE"; });
  made.components = {""};
  return contentLineOf(made) + "data:" + media + ";base64," + data;
}

std::string madeUpName(const VcardCard& card) {
  for (const std::string_view name : {"N", "ORG", "EMAIL"}) {
    for (const VcardProperty& property : card.properties) {
      if (property.name != name) continue;
      OutgoingCounts ignored;
      const std::string text =
          outgoingText(name == "N"     ? nameFromStructuredName(property)
                       : name == "ORG" ? (property.components.empty() ? "" : property.components[0])
                                       : property.text(),
                       ignored);
      if (!trimmedBlanks(text).empty()) return std::string(trimmedBlanks(text));
    }
  }
  return "(no name)";
}

VcardProperty madeUpNameProperty(const VcardCard& card) {
  return {"", "FN", {{std::string(kMadeUpParameter), {"1"}}}, {madeUpName(card)}};
}

}  // namespace kivoran::records
