// SPDX-License-Identifier: MIT
#include "formats/vcard_writer.h"

#include <algorithm>

#include "base/ascii.h"
#include "formats/group_list.h"
#include "formats/vcard.h"

namespace kivoran::records {

using vcard::appendEscapedComponent;
using vcard::kMaximumLineOctets;

void vcard::appendEscapedComponent(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The plain run up to the next character that takes an escape, at once.
    const std::size_t special = std::min(text.find_first_of("\\,;\r\n", i), text.size());
    out.append(text.substr(i, special - i));
    i = special;
    if (i == text.size()) break;
    const char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ',': out += "\\,"; break;
      case ';': out += "\\;"; break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "\\n";
        break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
}

namespace {

void appendParameterValue(std::string& out, std::string_view value) {
  const bool quote = value.find_first_of(",;:\"") != std::string_view::npos || trimmedBlanks(value) != value;
  if (quote) out += '"';
  for (const char c : value) {
    switch (c) {
      case '^': out += "^^"; break;
      case '"': out += "^'"; break;
      case '\r':
      case '\n': out += "^n"; break;
      default: out += c;
    }
  }
  if (quote) out += '"';
}

bool isBase64Encoding(const VcardParameter& parameter) {
  return parameter.values.size() == 1 && (equalsIgnoringCase(trimmedBlanks(parameter.values[0]), "b") ||
                                          equalsIgnoringCase(trimmedBlanks(parameter.values[0]), "BASE64"));
}

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string contentLineOf(const VcardProperty& property) {
  std::string line;
  if (!property.group.empty()) line += property.group + '.';
  line += property.name;
  for (const VcardParameter& parameter : property.parameters) {
    // The value written is UTF-8 and plain, whatever it was read from; a
    // base64 value alone is still encoded, and says so.
    if (parameter.name == "CHARSET") continue;
    if (parameter.name == "ENCODING" && !isBase64Encoding(parameter)) continue;
    line += ';' + parameter.name + '=';
    for (std::size_t i = 0; i < parameter.values.size(); ++i) {
      if (i > 0) line += ',';
      appendParameterValue(line, parameter.values[i]);
    }
  }
  line += ':';
  for (std::size_t i = 0; i < property.components.size(); ++i) {
    if (i > 0) line += ';';
    if (equalsIgnoringCase(property.name, "CATEGORIES"))
      line += categoriesValueOf(property.components[i]);  // a list: its commas part the names
    else
      appendEscapedComponent(line, property.components[i]);
  }
  return line;
}

// Split before it passes 75 octets, each continuation beginning with a
// space, never inside a UTF-8 sequence.
void appendFoldedLine(std::string& out, std::string_view line) {
  std::size_t room = kMaximumLineOctets;
  while (line.size() > room) {
    std::size_t cut = room;
    // A UTF-8 sequence has at most three continuation bytes.
    for (int back = 0; back < 3 && isUtf8Continuation(line[cut]); ++back) --cut;
    if (isUtf8Continuation(line[cut])) cut = room;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    room = kMaximumLineOctets - 1;
  }
  out.append(line);
  out += "\r\n";
}

std::string writeVcard(const VcardCard& card) {
  std::string out = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  for (const VcardProperty& property : card.properties) appendFoldedLine(out, contentLineOf(property));
  return out + "END:VCARD\r\n";
}
}  // namespace kivoran::records
