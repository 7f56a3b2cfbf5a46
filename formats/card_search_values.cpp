// SPDX-License-Identifier: MIT
#include "formats/card_search_values.h"

#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "formats/vcard.h"
#include "formats/vcard_fields.h"
#include "store/card_value_reader.h"

namespace kivoran::records {

namespace {

// Properties that hold no text a person reads or types.
constexpr std::array<std::string_view, 12> kUnreadProperties = {"PHOTO",   "LOGO", "SOUND",  "KEY",
                                                                "UID",     "REV",  "PRODID", "CLIENTPIDMAP",
                                                                "X-ABUID", "KIND", "SOURCE", "XML"};

// Names are compared exactly, so the list works for property names held in upper case. ENCODING is
// compared without regard to case.
bool isUnread(const VcardProperty& property) {
  if (std::ranges::find(kUnreadProperties, property.name) != kUnreadProperties.end()) return true;
  const std::string encoding = property.parameterText("ENCODING");
  if (equalsIgnoringCase(encoding, "b") || equalsIgnoringCase(encoding, "BASE64")) return true;
  // A made-up FN is recognised by its parameter having some value, whatever that value is; an FN
  // without it stays searchable.
  return property.name == "FN" && !property.parameterText(kMadeUpParameter).empty();
}

// A value without the URI scheme a tel: or mailto: value is written with.
std::string_view withoutScheme(std::string_view text) {
  for (const std::string_view scheme : {std::string_view("tel:"), std::string_view("mailto:")}) {
    // The comparison of sizes is strict, so a bare "tel:" comes back as it is and not as an empty
    // text.
    if (text.size() > scheme.size() && equalsIgnoringCase(text.substr(0, scheme.size()), scheme))
      return text.substr(scheme.size());
  }
  return text;
}

}  // namespace

std::vector<CardText> cardTextValues(std::string_view card) {
  std::vector<CardText> values;
  std::vector<VcardCard> cards;
  try {
    cards = readVcards(card);
  } catch (const FormatError&) {
    // An unreadable card gives an empty list, the same answer as a text that holds no card.
    return values;
  }
  if (cards.empty()) return values;
  // Of a text with several cards, the first one alone is read.
  const std::vector<VcardProperty>& properties = cards.front().properties;
  for (std::size_t n = 0; n < properties.size(); ++n) {
    const VcardProperty& property = properties[n];
    if (isUnread(property)) continue;
    for (const std::string& component : property.components) {
      const std::string_view text = withoutScheme(component);
      // An empty component and one of spaces both give npos here and are skipped, as are data:
      // URIs, which hold a file and not words.
      if (text.find_first_not_of(' ') == std::string_view::npos || text.starts_with("data:")) continue;
      // The index counts the properties skipped above too, so it can be used on the properties of
      // the same card read again. The parts of one N share it.
      values.push_back({property.name, std::string(text), static_cast<int>(n)});
    }
  }
  return values;
}

std::vector<std::string> cardSearchTexts(std::string_view card) {
  std::vector<std::string> texts;
  // The list is a temporary that lives until the loop ends, so its texts can be moved out rather
  // than copied.
  for (CardText& value : cardTextValues(card)) texts.push_back(std::move(value.text));
  return texts;
}

void installCardSearch() { installCardValueReader(&cardSearchTexts); }

}  // namespace kivoran::records
