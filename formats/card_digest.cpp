// SPDX-License-Identifier: MIT
#include "formats/card_digest.h"

#include <algorithm>
#include <vector>

#include "base/ascii.h"
#include "store/sync_state.h"

namespace kivoran::records {

namespace {

// Parameters whose values are names, compared without regard to case.
bool isTokenParameter(std::string_view name) {
  return name == "TYPE" || name == "VALUE" || name == "ENCODING" || name == "LANGUAGE" || name == "PREF";
}

std::string lowered(std::string_view text) { return lowerAsciiText(text); }

// One text for each parameter name, its values (of every parameter of that
// name, and of lists inside a value) sorted. CHARSET and a QUOTED-PRINTABLE
// ENCODING say how a value was written, and are left out: the value is
// decoded already. BASE64 and B are the same encoding.
std::vector<std::string> canonicalParameters(const VcardProperty& property) {
  std::vector<std::pair<std::string, std::string>> items;  // name, value
  for (const VcardParameter& parameter : property.parameters) {
    if (parameter.name == "CHARSET") continue;
    for (const std::string& value : parameter.values) {
      std::string_view rest = value;
      while (true) {
        const std::size_t comma = parameter.name == "TYPE" ? rest.find(',') : std::string_view::npos;
        std::string item(trimmedBlanks(rest.substr(0, comma)));
        if (isTokenParameter(parameter.name)) item = lowered(item);
        if (parameter.name == "ENCODING" && item == "quoted-printable") item.clear();
        if (parameter.name == "ENCODING" && item == "base64") item = "b";
        if (!item.empty() || parameter.name != "ENCODING") items.emplace_back(parameter.name, item);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    }
  }
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  std::vector<std::string> texts;
  for (const auto& [name, value] : items) {
    if (texts.empty() || !texts.back().starts_with(name + "=")) {
      texts.push_back(name + "=");
    } else {
      texts.back() += ',';
    }
    texts.back() += value;
  }
  return texts;
}

bool isBase64(const VcardProperty& property) {
  for (const VcardParameter& parameter : property.parameters) {
    if (parameter.name != "ENCODING") continue;
    for (const std::string& value : parameter.values) {
      const std::string item = lowered(trimmedBlanks(value));
      if (item == "b" || item == "base64") return true;
    }
  }
  return false;
}

// A component with what would end it escaped, so that the joined text
// reads back one way only.
void appendEscaped(std::string& out, std::string_view component, bool base64) {
  for (const char c : component) {
    if (base64 && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) continue;
    if (c == '\\' || c == ';' || c == '\n' || c == '\r') out += '\\';
    out += c == '\n' ? 'n' : c == '\r' ? 'r' : c;
  }
}

std::string canonicalProperty(const VcardProperty& property) {
  std::string text = lowered(property.group);
  text += '.';
  text += property.name;
  for (const std::string& parameter : canonicalParameters(property)) text += ";" + parameter;
  text += ':';
  const bool base64 = isBase64(property);
  std::size_t count = property.components.size();
  // N:Doe;Ann and N:Doe;Ann;;; say the same.
  while (count > 1 && property.components[count - 1].empty()) --count;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ';';
    appendEscaped(text, property.components[i], base64);
  }
  return text;
}

}  // namespace

std::string canonicalCardText(const VcardCard& card) {
  std::vector<std::string> lines;
  lines.reserve(card.properties.size());
  for (const VcardProperty& property : card.properties) {
    if (property.name == "REV") continue;
    lines.push_back(canonicalProperty(property));
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string cardDigest(const VcardCard& card) { return contentDigest(canonicalCardText(card)); }

std::optional<std::string> cardDigestOf(std::string_view bytes) {
  try {
    const std::vector<VcardCard> cards = readVcards(bytes);
    if (cards.size() != 1) return std::nullopt;
    return cardDigest(cards.front());
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

std::string digestOfFieldsCard(const ContactCardWriter& writer, const ContactValues& values,
                               std::string_view uid) {
  VcardCard card = writer.card(values);
  card.properties.push_back({"", "UID", {}, {std::string(uid)}});
  return cardDigest(card);
}

}  // namespace kivoran::records
