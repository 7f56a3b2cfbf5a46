// SPDX-License-Identifier: MIT
#include "formats/card_values.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/ascii.h"

namespace kivoran::records {

namespace {

// Properties that say nothing a user reads about the contact.
constexpr std::string_view kBookkeeping[] = {"PRODID", "UID",     "REV",     "KIND",
                                             "SOURCE", "NAME",    "PROFILE", "CLIENTPIDMAP",
                                             "XML",    "VERSION", "X-ABUID", "X-KIVORAN-MADE-UP"};

// The words of the properties that need no more than a name.
struct PlainLabel {
  // Matched exactly by labelIn, so it has to be written in upper case.
  std::string_view property;
  std::string_view label;
};
constexpr PlainLabel kPlainLabels[] = {
    {"FN", "Name"},
    {"N", "Name"},
    {"NICKNAME", "Nickname"},
    {"NOTE", "Note"},
    {"CATEGORIES", "Groups"},
    {"ORG", "Company"},
    {"TITLE", "Job title"},
    {"ROLE", "Role"},
    {"IMPP", "Chat"},
    {"GEO", "Location"},
    {"TZ", "Time zone"},
    {"LANG", "Language"},
    {"GENDER", "Gender"},
    {"MEMBER", "Member"},
    {"RELATED", "Related"},
    {"LABEL", "Address label"},
    {"MAILER", "Mail program"},
    {"FBURL", "Free/busy"},
    {"CALURI", "Calendar"},
    {"CALADRURI", "Calendar requests"},
    {"X-SKYPE", "Skype"},
};

// The properties a label in words places, with "(home)" or "(work)".
constexpr PlainLabel kPlacedLabels[] = {
    {"EMAIL", "E-mail"},
    {"ADR", "Address"},
    {"URL", "Web"},
};

// Properties that may hold a file: their words and the kind named in it.
constexpr PlainLabel kMediaLabels[] = {
    {"PHOTO", "Photo"},
    {"LOGO", "Logo"},
    {"SOUND", "Sound"},
    {"KEY", "Key"},
};

// Indexed by month less one, so a month must be checked to be 1 to 12 before it is looked up here.
constexpr std::string_view kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};

// Taking the table by reference lets one function serve tables of different lengths. The view
// returned points to a string literal and stays valid after the call.
template <std::size_t N>
std::optional<std::string_view> labelIn(const PlainLabel (&table)[N], std::string_view property) {
  for (const PlainLabel& p : table)
    if (p.property == property) return p.label;
  return std::nullopt;
}

bool isBookkeeping(const VcardProperty& property) {
  if (std::ranges::find(kBookkeeping, property.name) != std::end(kBookkeeping)) return true;
  // An FN counts as bookkeeping when it carries the made-up mark. cardValues relies on this twice:
  // to hide such an FN, and to keep showing the N beside it.
  return property.name == "FN" && !property.parameterText(kMadeUpParameter).empty();
}

// "home" or "work", as the types say; empty for neither.
std::string_view placeOf(const VcardProperty& property) {
  // Home is asked first, so a property typed both home and work is labelled home.
  if (property.hasType("home")) return "home";
  if (property.hasType("work")) return "work";
  return {};
}

// What an X-ABLABEL of the property's group says: Apple writes its own
// labels as _$!<HomePage>!$_.
std::string groupLabel(const VcardCard& card, const VcardProperty& property) {
  // Without this return, a property with no group would match an X-ABLABEL that has no group
  // either and take a label not meant for it.
  if (property.group.empty()) return {};
  for (const VcardProperty& other : card.properties) {
    if (other.name != "X-ABLABEL" || !equalsIgnoringCase(other.group, property.group)) continue;
    std::string label = oneLine(other.text());
    // Four characters go at each end: "_$!<HomePage>!$_" has 16, so substr(4, 8) leaves
    // "HomePage". The two marks cannot overlap, as one ends in "<" where the other begins with
    // ">", so the size is at least 8 and the subtraction cannot wrap.
    if (label.starts_with("_$!<") && label.ends_with(">!$_")) label = label.substr(4, label.size() - 8);
    // The first label found in the group decides, even if it is empty.
    return label;
  }
  return {};
}

std::string withQualifier(std::string label, std::string_view qualifier) {
  if (!qualifier.empty()) label += " (" + std::string(qualifier) + ")";
  return label;
}

std::string phoneLabel(const VcardProperty& tel) {
  const std::string_view place = placeOf(tel);
  // The kind of device is asked before the place, since a number often has both: types home and
  // fax give "Fax (home)", while home alone gives "Home phone". Moving the place tests up would
  // hide the kind.
  if (tel.hasType("fax")) return withQualifier("Fax", place);
  if (tel.hasType("pager")) return withQualifier("Pager", place);
  if (tel.hasType("cell") || tel.hasType("iphone") || tel.hasType("mobile"))
    return withQualifier("Mobile", place);
  if (place == "home") return "Home phone";
  if (place == "work") return "Work phone";
  return "Phone";
}

// An ADR as a line: the street (with a post office box and extended
// address before it), the postcode before the city, the region and the
// country, those that are there.
std::string addressText(const VcardProperty& adr) {
  // A card may leave out the last components of an ADR; those read as empty here instead of past
  // the end of the vector.
  auto part = [&](std::size_t i) {
    return i < adr.components.size() ? oneLine(adr.components[i]) : std::string();
  };
  // Component 5 is the postcode and 3 the city. The space is added when both are there, so ";;Main
  // St 5;Bonn;;53111;Germany" becomes "Main St 5, 53111 Bonn, Germany".
  std::string town = part(5);
  const std::string city = part(3);
  if (!town.empty() && !city.empty()) town += ' ';
  town += city;
  std::string text;
  for (const std::string& piece : {part(0), part(1), part(2), town, part(4), part(6)}) {
    if (piece.empty()) continue;
    if (!text.empty()) text += ", ";
    text += piece;
  }
  return text;
}

// The components that hold anything, joined by ", " (an ORG's company and
// department).
std::string componentsText(const VcardProperty& property) {
  std::string text;
  for (const std::string& component : property.components) {
    const std::string piece = oneLine(component);
    // Skipping empty pieces keeps stray commas out. It also makes the result empty when no
    // component holds anything, which is how cardValues tells that a property has no value.
    if (piece.empty()) continue;
    if (!text.empty()) text += ", ";
    text += piece;
  }
  return text;
}

// "12 KB": bytes in whole kilobytes (at least one), megabytes from 1024 KB.
std::string sizeInWords(std::size_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  // Adding 512 rounds to the nearest kilobyte: 1536 bytes give 2048 / 1024 = "2 KB", and 1535 give
  // "1 KB".
  if (bytes < 1024 * 1024) return std::to_string((bytes + 512) / 1024) + " KB";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// The size of the decoded bytes, found without decoding: four digits carry three bytes. Padding
// and white space are not counted, so "QUJD" gives 4 * 3 / 4 = 3 and "QQ==" gives 2 * 3 / 4 = 1.
// The digits "-" and "_" belong to the URL form of base64.
std::size_t base64Bytes(std::string_view encoded) {
  std::size_t digits = 0;
  for (char c : encoded)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
        c == '-' || c == '_')
      ++digits;
  return digits * 3 / 4;
}

// A media type's kind in capitals: JPEG of image/jpeg, JPG or jpeg.
std::string mediaKind(std::string_view type) {
  // Text without a slash, such as a TYPE of JPEG, is taken whole.
  if (const std::size_t slash = type.find('/'); slash != std::string_view::npos)
    type.remove_prefix(slash + 1);
  std::string kind = upperAsciiText(oneLine(type));
  if (kind == "JPG" || kind == "PJPEG") kind = "JPEG";
  return kind;
}

// A file held in the card (base64, or a data: URI) by its kind and size;
// one the card points to by its address.
CardValue mediaValue(std::string_view label, const VcardProperty& property) {
  const std::string value = property.text();
  std::string kind = property.parameterText("MEDIATYPE");
  if (kind.empty()) kind = property.parameterText("TYPE");
  // A view into `value`, which therefore has to stay alive and unchanged until the size has been
  // counted.
  std::string_view encoded;
  if (value.starts_with("data:")) {
    const std::size_t comma = value.find(',');
    // The header is what stands between "data:" (5 characters) and the comma. With no comma the
    // length is 0, which avoids arithmetic on npos, and the next test returns the value as plain
    // text.
    const std::string_view header =
        std::string_view(value).substr(5, comma == std::string::npos ? 0 : comma - 5);
    if (comma == std::string::npos || !header.ends_with(";base64"))
      return {std::string(label), oneLine(value)};
    // The media type in the URI takes the place of one from the parameters. For
    // "data:image/png;base64,..." the header is "image/png;base64" and the kind becomes
    // "image/png", shown as PNG.
    kind = std::string(header.substr(0, header.find(';')));
    encoded = std::string_view(value).substr(comma + 1);
  } else {
    const std::string encoding = property.parameterText("ENCODING");
    // Without a base64 encoding the value is not a file held here but, as a rule, its address, so
    // it is shown as text.
    if (!equalsIgnoringCase(encoding, "b") && !equalsIgnoringCase(encoding, "BASE64"))
      return {std::string(label), oneLine(value)};
    encoded = value;
  }
  kind = mediaKind(kind);
  const std::string size = sizeInWords(base64Bytes(encoded));
  // The text is left empty on purpose, so that cardValueLine gives the label alone. With no kind
  // known, the brackets hold just the size.
  return {std::string(label) + " (" + (kind.empty() ? size : kind + ", " + size) + ")", {}};
}

CardValue dateValue(std::string_view label, const VcardProperty& property) {
  const std::string value = oneLine(property.text());
  // A date that can be read becomes part of the label, "Birthday 12 April 1985", with no text.
  // Other wording is kept as written: "Birthday: circa 1985".
  if (std::optional<std::string> words = dateInWords(value)) return {std::string(label) + " " + *words, {}};
  return {std::string(label), value};
}

// The label of a property of no known kind: a field of this program's own
// by its field name, anything else by its property name.
std::string ownLabel(const VcardProperty& property) {
  // The test is on the start of the name because a number follows it. A field without a usable
  // name parameter falls through to its property name.
  if (property.name.starts_with(kOwnFieldProperty)) {
    const std::string name = oneLine(property.parameterText(kOwnFieldNameParameter));
    if (!name.empty()) return name;
  }
  return oneLine(property.name);
}

// Reads exactly `count` digits, or gives nothing if the text ends sooner or holds another
// character. Callers ask for 2 or 4 digits, which an int holds easily.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int n = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// Does not check the month itself: callers pass it through valid() in dateInWords first.
std::string dayAndMonth(int day, int month) {
  return std::to_string(day) + " " + std::string(kMonths[static_cast<std::size_t>(month - 1)]);
}

}  // namespace

std::string cardValueLine(const CardValue& value) {
  return value.text.empty() ? value.label : value.label + ": " + value.text;
}

// The index must be one of the card's properties; it is not checked. The whole card is needed, and
// not just the property, because the label may stand in another property of the same group.
CardValue labelledValue(const VcardCard& card, std::size_t index) {
  const VcardProperty& property = card.properties[index];
  const std::string name = property.name;
  const std::string fromGroup = groupLabel(card, property);
  CardValue value;
  if (name == "TEL") {
    std::string number = oneLine(property.text());
    // Only a number with something after the scheme loses it, so a bare "tel:" still shows.
    if (number.size() > 4 && equalsIgnoringCase(std::string_view(number).substr(0, 4), "tel:"))
      number.erase(0, 4);
    value = {phoneLabel(property), number};
  } else if (std::optional<std::string_view> placed = labelIn(kPlacedLabels, name)) {
    value = {withQualifier(std::string(*placed), placeOf(property)),
             name == "ADR" ? addressText(property) : oneLine(property.text())};
  } else if (name == "BDAY" || name == "ANNIVERSARY" || name == "DEATHDATE") {
    value = dateValue(name == "BDAY" ? "Birthday" : name == "ANNIVERSARY" ? "Anniversary" : "Died", property);
  } else if (std::optional<std::string_view> media = labelIn(kMediaLabels, name)) {
    value = mediaValue(*media, property);
  } else if (std::optional<std::string_view> plain = labelIn(kPlainLabels, name)) {
    // These values are made of parts, so the parts are joined with ", ". The other plain
    // properties are shown as one text.
    const bool structured = name == "ORG" || name == "N" || name == "GENDER";
    value = {std::string(*plain), structured ? componentsText(property) : oneLine(property.text())};
    if (name == "CATEGORIES" || name == "NICKNAME") {
      // Lists come with bare commas; "Friends,Work" is shown as "Friends, Work".
      std::string spaced;
      for (char c : value.text) spaced += c == ',' ? std::string(", ") : std::string(1, c);
      value.text = spaced;
    }
  } else {
    value = {ownLabel(property), componentsText(property)};
  }
  // The group's label is added after the other words, so an address can have two brackets: "E-mail
  // (home) (Holiday)".
  value.label = withQualifier(std::move(value.label), fromGroup);
  return value;
}

std::vector<CardValue> cardValues(const VcardCard& card, std::span<const int> shownElsewhere) {
  // A made-up FN does not count as a name here. If it did, both it and the N would be hidden and
  // the contact's name would be missing from the view.
  const bool hasFormattedName = std::ranges::any_of(
      card.properties, [](const VcardProperty& p) { return p.name == "FN" && !isBookkeeping(p); });
  std::vector<CardValue> values;
  for (std::size_t i = 0; i < card.properties.size(); ++i) {
    const VcardProperty& property = card.properties[i];
    // The indexes are positions in this very card, such as propertiesShownByFields returns; those
    // of another card would hide the wrong values.
    if (std::ranges::find(shownElsewhere, static_cast<int>(i)) != shownElsewhere.end()) continue;
    if (isBookkeeping(property) || property.name == "X-ABLABEL") continue;
    if (property.name == "N" && hasFormattedName) continue;
    // Emptiness is judged on the property and not on the finished CardValue, whose text is empty
    // for photos and dates that do have a value.
    if (componentsText(property).empty()) continue;
    values.push_back(labelledValue(card, i));
  }
  return values;
}

std::vector<int> propertiesShownByFields(const VcardCard& card, const CardIdentity& kept,
                                         const ContactCardWriter& writer) {
  std::vector<int> shown;
  for (std::size_t f = 0; f < kept.origins.size(); ++f) {
    // The place in the card of the property that field f came from. A negative number, or one
    // beyond the card's properties, is passed over; the sign is tested before the cast, which
    // would turn it into a huge index.
    const int origin = kept.origins[f];
    if (origin < 0 || static_cast<std::size_t>(origin) >= card.properties.size() || writer.partOf(f))
      continue;
    const VcardProperty& property = card.properties[static_cast<std::size_t>(origin)];
    const bool joined = property.name == "ADR" || property.name == "ORG";
    // A value that had to be cut is not reported as shown, so cardValues still lists it in full.
    // ADR and ORG are measured as their parts joined, the others as one text.
    if (!shapeFieldValue(joined ? componentsText(property) : property.text()).cut) shown.push_back(origin);
  }
  return shown;
}

std::optional<VcardCard> readKeptCard(std::string_view text) {
  try {
    std::vector<VcardCard> cards = readVcards(text);
    // No card, several cards and a format error all end in the same empty result.
    if (cards.size() == 1) return std::move(cards.front());
  } catch (const FormatError&) {
  }
  return std::nullopt;
}

std::optional<std::string> dateInWords(std::string_view value) {
  // Drops a time: "19850412T102200Z" becomes "19850412". Without a "T", find gives npos and the
  // value stays whole.
  value = value.substr(0, value.find('T'));
  // Keeps the month within kMonths; a day is checked against 31 whatever the month.
  auto valid = [](int day, int month) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; };
  if (value.starts_with("--")) {
    // The two forms differ in length: "--0412" has 6 characters with the day at 4, "--04-12" has 7
    // with the day at 5.
    const bool dashed = value.size() == 7 && value[4] == '-';
    if (value.size() != 6 && !dashed) return std::nullopt;
    const auto month = digitsAt(value, 2, 2), day = digitsAt(value, dashed ? 5 : 4, 2);
    if (!month || !day || !valid(*day, *month)) return std::nullopt;
    return dayAndMonth(*day, *month);
  }
  const auto year = digitsAt(value, 0, 4);
  if (!year) return std::nullopt;
  // "1985-04" has no day, so 1 stands in for it to have the month checked.
  if (value.size() == 7 && value[4] == '-') {
    const auto month = digitsAt(value, 5, 2);
    if (!month || !valid(1, *month)) return std::nullopt;
    return std::string(kMonths[static_cast<std::size_t>(*month - 1)]) + " " + std::to_string(*year);
  }
  // "1985-04-12" has its month at 5 and its day at 8, "19850412" at 4 and 6. Other lengths are
  // refused before digits are read at those places.
  const bool dashed = value.size() == 10 && value[4] == '-' && value[7] == '-';
  if (value.size() != 8 && !dashed) return std::nullopt;
  const auto month = digitsAt(value, dashed ? 5 : 4, 2), day = digitsAt(value, dashed ? 8 : 6, 2);
  if (!month || !day || !valid(*day, *month)) return std::nullopt;
  return dayAndMonth(*day, *month) + " " + std::to_string(*year);
}

}  // namespace kivoran::records
