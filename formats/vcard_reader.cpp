// SPDX-License-Identifier: MIT
#include "formats/vcard.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/ascii.h"
#include "base/utf8.h"

namespace kivoran::records {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kMaximumLineOctets = 75;

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperAscii(c);
  return out;
}

std::string_view trimmed(std::string_view text) { return trimmedBlanks(text); }

bool isBlank(std::string_view text) { return trimmed(text).empty(); }

// ---------------------------------------------------------------- lines

struct LogicalLine {
  int number = 0;  // of its first physical line
  std::string text;
};

// Thrown by a LineReader over the start of a file when what it is asked
// depends on bytes that have not come yet.
struct NeedMoreBytes {};

// Hands out the lines of a text unfolded, one content line at a time. The
// text is the whole rest of the file when complete, else only its start:
// then a question whose answer depends on what follows (is there a next
// line, does the line go on, is a CR the first half of a CR LF) throws
// NeedMoreBytes, so that whatever it answers is what it would answer on the
// whole file.
class LineReader {
 public:
  LineReader(std::string_view text, bool complete, int firstLine)
      : text_(text), complete_(complete), number_(firstLine) {}

  bool atEnd() const {
    if (pos_ < text_.size()) return false;
    if (!complete_) throw NeedMoreBytes{};
    return true;
  }

  // Whether the next line is an END:VCARD.
  bool nextEndsCard() const {
    std::size_t after = 0;
    return !atEnd() && equalsIgnoringCase(trimmed(physicalLine(pos_, after)), "END:VCARD");
  }

  // The next line with the lines that continue it; keepFoldSpace keeps the
  // space or tab that begins each continuation.
  LogicalLine next(bool keepFoldSpace) {
    LogicalLine line{number_, std::string(take())};
    while (!atEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) {
      line.text += take().substr(keepFoldSpace ? 0 : 1);
    }
    return line;
  }

  // Where the next line begins in the text, and its number.
  std::size_t offset() const { return pos_; }
  int lineNumber() const { return number_; }

 private:
  // The physical line at pos without its line end (CR LF, LF or CR), and in
  // after where the next one begins.
  std::string_view physicalLine(std::size_t pos, std::size_t& after) const {
    const std::size_t end = text_.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      if (!complete_) throw NeedMoreBytes{};
      after = text_.size();
      return text_.substr(pos);
    }
    // CR LF, LF, CR, and the CR CR LF some phones write, each end a line.
    const bool crMayGoOn = text_[end] == '\r' &&
                           (end + 1 == text_.size() || (text_[end + 1] == '\r' && end + 2 == text_.size()));
    if (crMayGoOn && !complete_) throw NeedMoreBytes{};
    if (text_.compare(end, 3, "\r\r\n") == 0) {
      after = end + 3;
    } else {
      after = end + (text_.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return text_.substr(pos, end - pos);
  }

  std::string_view take() {
    std::size_t after = 0;
    const std::string_view line = physicalLine(pos_, after);
    pos_ = after;
    ++number_;
    return line;
  }

  std::string_view text_;
  bool complete_;
  std::size_t pos_ = 0;
  int number_;
};

// ---------------------------------------------------------------- content lines

// A content line split into its parts, the value still as written.
struct ContentLine {
  std::string group;
  std::string name;
  std::vector<VcardParameter> parameters;
  std::string value;
};

// The first position of c in text outside double quotes, or npos.
std::size_t findOutsideQuotes(std::string_view text, char c) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == c && !quoted) return i;
  }
  return std::string_view::npos;
}

std::vector<std::string_view> splitOutsideQuotes(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t end = findOutsideQuotes(text, separator); end != std::string_view::npos;
       end = findOutsideQuotes(text, separator)) {
    parts.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  parts.push_back(text);
  return parts;
}

// The values of a parameter: unquoted, split at commas outside quotes, with
// ^n ^^ and ^' decoded.
std::vector<std::string> parameterValues(std::string_view text) {
  std::vector<std::string> values(1);
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char following = i + 1 < text.size() ? text[i + 1] : '\0';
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

bool isEncodingName(std::string_view upper) {
  return upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "8BIT" || upper == "7BIT";
}

VcardParameter parseParameter(std::string_view text) {
  const std::size_t equals = findOutsideQuotes(text, '=');
  if (equals == std::string_view::npos) {
    // A 2.1 parameter given by its value alone.
    const std::string value(trimmed(text));
    return {isEncodingName(upperCase(value)) ? "ENCODING" : "TYPE", {value}};
  }
  return {upperCase(trimmed(text.substr(0, equals))), parameterValues(trimmed(text.substr(equals + 1)))};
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
  const std::string_view groupAndName = trimmed(parts.front());
  const std::size_t dot = groupAndName.rfind('.');
  if (dot != std::string_view::npos) content.group = std::string(groupAndName.substr(0, dot));
  content.name =
      upperCase(trimmed(dot == std::string_view::npos ? groupAndName : groupAndName.substr(dot + 1)));
  for (std::size_t i = 1; i < parts.size(); ++i) content.parameters.push_back(parseParameter(parts[i]));
  return content;
}

bool isCardBoundary(const ContentLine& line, std::string_view name) {
  return line.name == name && equalsIgnoringCase(trimmed(line.value), "VCARD");
}

// ---------------------------------------------------------------- values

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

bool isQuotedPrintable(const ContentLine& line) {
  return equalsIgnoringCase(firstValue(line.parameters, "ENCODING"), "QUOTED-PRINTABLE");
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = lowerAscii(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// "=XX" becomes the byte XX; an "=" at the end (a soft line break with no
// line after it) goes; an "=" before anything else stays as written.
std::string decodeQuotedPrintable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && isBlank(text.substr(i + 1))) break;
    if (text[i] == '=' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string utf16ToUtf8(const std::u16string& units) {
  std::u32string text;
  const auto length = static_cast<int32_t>(units.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U16_NEXT(units.data(), i, length, c);
    text += U_IS_SURROGATE(c) ? U'\uFFFD' : static_cast<char32_t>(c);
  }
  return toUtf8(text);
}

// Bytes in a character set ICU knows, as UTF-8; nothing when it does not
// know the name.
std::optional<std::string> convertThroughIcu(std::string_view bytes, const std::string& charset) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(charset.c_str(), &status),
                                                               ucnv_close);
  if (U_FAILURE(status) || converter == nullptr) return std::nullopt;
  const auto byteCount = static_cast<int32_t>(bytes.size());
  const int32_t length = ucnv_toUChars(converter.get(), nullptr, 0, bytes.data(), byteCount, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  status = U_ZERO_ERROR;
  std::u16string units(static_cast<std::size_t>(length), u'\0');
  ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(units.data()), length, bytes.data(), byteCount,
                &status);
  if (U_FAILURE(status)) return std::nullopt;
  return utf16ToUtf8(units);
}

// How a card's values are turned into UTF-8: by the CHARSET they name,
// else by the encoding of the file, except for quoted-printable values,
// whose bytes the file's own bytes did not show: each of those is judged by
// its own evidence.
struct ValueDecoding {
  TextEncoding fileEncoding = TextEncoding::kUtf8;
  std::size_t replacedBytes = 0;  // bytes that were not UTF-8 where UTF-8 was due
};

std::string toUtf8FromCharset(std::string_view bytes, std::string_view charset, bool quotedPrintable,
                              ValueDecoding& decoding) {
  const std::string name = upperCase(trimmed(charset));
  if (name == "UTF-8" || name == "UTF8") {
    return decodedText(bytes, TextEncoding::kUtf8, decoding.replacedBytes);
  }
  // Text marked Latin-1 is most often Windows-1252, its superset.
  if (name == "ISO-8859-1" || name == "ISO8859-1" || name == "LATIN1" || name == "WINDOWS-1252" ||
      name == "CP1252" || name == "US-ASCII" || name == "ASCII") {
    return windows1252ToUtf8(bytes);
  }
  if (!name.empty()) {
    if (std::optional<std::string> converted = convertThroughIcu(bytes, name)) return *converted;
  }
  const TextEncoding encoding = quotedPrintable ? utf8EvidenceOf(bytes).verdict() : decoding.fileEncoding;
  return decodedText(bytes, encoding, decoding.replacedBytes);
}

// The components of a value, split at each semicolon that is not escaped,
// with the escapes resolved.
std::vector<std::string> splitComponents(std::string_view text) {
  std::vector<std::string> components(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ';') {
      components.emplace_back();
      continue;
    }
    if (c != '\\' || i + 1 == text.size()) {
      components.back() += c;
      continue;
    }
    const char escaped = text[++i];
    switch (escaped) {
      case 'n':
      case 'N': components.back() += '\n'; break;
      case ',':
      case ';':
      case ':':
      case '\\': components.back() += escaped; break;
      default: components.back() += {'\\', escaped};
    }
  }
  return components;
}

VcardProperty decodeProperty(ContentLine line, ValueDecoding& decoding) {
  const bool quotedPrintable = isQuotedPrintable(line);
  std::string bytes = quotedPrintable ? decodeQuotedPrintable(line.value) : std::move(line.value);
  const std::string utf8 =
      toUtf8FromCharset(bytes, firstValue(line.parameters, "CHARSET"), quotedPrintable, decoding);
  // The rest of the line is in the encoding of the file, whatever CHARSET
  // says of the value, so that all of a card is UTF-8.
  const auto decode = [&](std::string& text) {
    text = decodedText(text, decoding.fileEncoding, decoding.replacedBytes);
  };
  decode(line.group);
  decode(line.name);
  for (VcardParameter& parameter : line.parameters) {
    decode(parameter.name);
    for (std::string& value : parameter.values) decode(value);
  }
  return {std::move(line.group), std::move(line.name), std::move(line.parameters), splitComponents(utf8)};
}

// ---------------------------------------------------------------- reading cards

// The rest of a card after its BEGIN line, up to and with its END.
// The rest of a card after its BEGIN line, up to and with its END; with
// endMayBeMissing, the last card of a file may end with the file.
VcardCard readCard(LineReader& reader, int beginLine, ValueDecoding& decoding, bool endMayBeMissing) {
  VcardCard card;
  card.line = beginLine;
  int nestedCards = 0;
  while (!reader.atEnd()) {
    // 2.1 folds at white space and keeps it when unfolding.
    const bool keepFoldSpace = card.version == "2.1";
    const LogicalLine line = reader.next(keepFoldSpace);
    if (isBlank(line.text)) continue;
    std::string raw = line.text;
    std::optional<ContentLine> content = parseContentLine(line.text);
    if (!content) throw FormatError(line.number, "a line without a colon inside a card");
    if (content->name.empty()) throw FormatError(line.number, "a property without a name");
    if (isQuotedPrintable(*content)) {
      // A soft line break: "=" at the end of a line joins the next one,
      // unless that one ends the card, as a careless writer's last "=" would.
      while (content->value.ends_with('=') && !reader.atEnd() && !reader.nextEndsCard()) {
        content->value.pop_back();
        const std::string following = reader.next(keepFoldSpace).text;
        content->value += following;
        raw += "\r\n" + following;
      }
    }
    if (isCardBoundary(*content, "BEGIN")) {
      if (nestedCards++ == 0) ++card.nestedCards;
    } else if (isCardBoundary(*content, "END")) {
      if (nestedCards == 0) return card;
      --nestedCards;
    } else if (nestedCards > 0) {
      continue;
    } else if (content->name == "VERSION" && card.version.empty()) {
      card.version = std::string(trimmed(content->value));
    } else {
      card.properties.push_back(decodeProperty(std::move(*content), decoding));
      card.rawLines.push_back(std::move(raw));
    }
  }
  if (!endMayBeMissing) throw FormatError(beginLine, "the card that begins here has no END:VCARD");
  card.endMissing = true;
  return card;
}

std::string_view withoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return bytes;
}

[[noreturn]] void throwTooLong(int line) {
  throw FormatError(
      line, "the card that begins here is longer than " + std::to_string(kMaximumRecordBytes >> 20) + " MiB");
}

// ---------------------------------------------------------------- writing

void appendEscapedComponent(std::string& out, std::string_view text) {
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

void appendParameterValue(std::string& out, std::string_view value) {
  const bool quote = value.find_first_of(",;:\"") != std::string_view::npos || trimmed(value) != value;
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
  return parameter.values.size() == 1 && (equalsIgnoringCase(trimmed(parameter.values[0]), "b") ||
                                          equalsIgnoringCase(trimmed(parameter.values[0]), "BASE64"));
}

std::string contentLine(const VcardProperty& property) {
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
    appendEscapedComponent(line, property.components[i]);
  }
  return line;
}

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A line as it is written: split before it passes 75 octets, each
// continuation beginning with a space, never inside a UTF-8 sequence.
void appendFolded(std::string& out, std::string_view line) {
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

// ---------------------------------------------------------------- mapping

constexpr std::string_view kNameProperty = "FN";

constexpr std::string_view kBookkeeping[] = {"PRODID", "UID",  "REV",     "KIND",
                                             "SOURCE", "NAME", "PROFILE", "CLIENTPIDMAP"};

bool isBookkeeping(std::string_view name) {
  for (const std::string_view entry : kBookkeeping) {
    if (entry == name) return true;
  }
  return false;
}

// A birthday written as a date (19900517, 1990-05-17, --0517) needs no
// value type; any other text says it is text.
bool isDate(std::string_view text) {
  return text.find_first_not_of("0123456789-") == std::string_view::npos &&
         text.find_first_of("0123456789") != std::string_view::npos;
}

VcardProperty propertyOfField(const ContactProperty& kind, const std::string& value) {
  VcardProperty property{"", std::string(kind.name), {}, {value}};
  if (!kind.type.empty()) property.parameters.push_back({"TYPE", {std::string(kind.type)}});
  if (kind.name == "ADR") property.components = {"", "", value, "", "", "", ""};
  if (kind.name == "BDAY" && !isDate(value)) property.parameters.push_back({"VALUE", {"text"}});
  return property;
}

VcardProperty ownFieldProperty(int number, const std::string& name, const std::string& value) {
  return {"",
          std::string(kOwnFieldProperty) + std::to_string(number),
          {{std::string(kOwnFieldNameParameter), {name}}},
          {value}};
}

// The field number of an X-KIVORAN-FIELDn, or 0 for any other property.
int ownFieldNumber(std::string_view name) {
  if (!name.starts_with(kOwnFieldProperty)) return 0;
  const std::string_view digits = name.substr(kOwnFieldProperty.size());
  if (digits.size() != 1 || digits[0] < '1' || digits[0] > '6') return 0;
  return digits[0] - '0';
}

std::string joinNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

}  // namespace

// N's components are family, given, additional, prefix and suffix.
std::string nameFromStructuredName(const VcardProperty& property) {
  std::vector<std::string> parts;
  for (const std::size_t component : std::array<std::size_t, 5>{3, 1, 2, 0, 4}) {
    if (component < property.components.size()) parts.push_back(property.components[component]);
  }
  return joinNonEmpty(parts, " ");
}

namespace {

// ADR's components are post office box, extended address, street,
// locality, region, postal code and country: as one line, "street,
// postcode city, region, country".
std::string addressLine(const std::vector<std::string>& components) {
  const auto part = [&](std::size_t i) { return i < components.size() ? components[i] : std::string(); };
  return joinNonEmpty({part(0), part(1), part(2), joinNonEmpty({part(5), part(3)}, " "), part(4), part(6)},
                      ", ");
}

std::string fieldTextOf(const VcardProperty& property) {
  if (property.name == "ADR") return addressLine(property.components);
  if (property.name == "ORG") return joinNonEmpty(property.components, ", ");
  std::string text = property.text();
  const bool telephoneUri =
      property.name == "TEL" && equalsIgnoringCase(firstValue(property.parameters, "VALUE"), "uri");
  if (telephoneUri && text.size() >= 4 && equalsIgnoringCase(std::string_view(text).substr(0, 4), "tel:")) {
    text.erase(0, 4);
  }
  return text;
}

// A value of a card waiting for a field.
struct Candidate {
  std::string name;  // the property it fills as: FN for an N standing in
  const VcardProperty* property;
  ShapedValue value;
  bool taken = false;
  int field = -1;  // the field it went to, from 0
};

std::vector<Candidate> candidatesOf(const VcardCard& card) {
  const auto madeUp = [](const VcardProperty& property) {
    return property.name == kNameProperty && !property.parameterText(kMadeUpParameter).empty();
  };
  bool hasName = false;
  for (const VcardProperty& property : card.properties) {
    if (property.name == kNameProperty && !madeUp(property) && !shapeFieldValue(property.text()).text.empty())
      hasName = true;
  }
  std::vector<Candidate> candidates;
  for (const VcardProperty& property : card.properties) {
    // An FN this program made up for a card without a name names nobody.
    if (isBookkeeping(property.name) || madeUp(property) || framesACard(property) ||
        (property.name == "N" && hasName))
      continue;
    const bool standsForName = property.name == "N";
    Candidate candidate{
        standsForName ? std::string(kNameProperty) : property.name, &property,
        shapeFieldValue(standsForName ? nameFromStructuredName(property) : fieldTextOf(property))};
    if (!candidate.value.text.empty()) candidates.push_back(std::move(candidate));
  }
  return candidates;
}

// The field number a parameter X-KIVORAN-FIELD gives, 0 when it has none.
int taggedField(const VcardProperty& property) {
  const std::string tag = property.parameterText(kFieldParameter);
  return tag.size() == 1 && tag[0] >= '1' && tag[0] <= '6' ? tag[0] - '0' : 0;
}

// Fills the fields of one record from the candidates of its card.
class RecordFiller {
 public:
  explicit RecordFiller(const ContactFieldNames& names, std::size_t detailsKept) : detailsKept_(detailsKept) {
    for (std::size_t f = 0; f < names.size(); ++f) {
      kinds_[f] = propertyForFieldName(names[f]);
      keys_[f] = fieldNameKey(names[f]);
      parts_[f] = partOfFieldName(names[f]);
      if (parts_[f] && parts_[f]->property == "ADR") addressParts_ = true;
    }
  }

  void fill(const VcardCard& card, std::vector<Candidate>& candidates, VcardContacts& contacts) {
    values_ = {};
    cutParts_.clear();
    nameOfParts_ = nullptr;
    filled_ = {};
    origins_.fill(-1);
    properties_ = card.properties.data();
    for (Candidate& candidate : candidates) {
      if (ownFieldNumber(candidate.name) > 0) placeOwnField(candidate);
    }
    for (Candidate& candidate : candidates) {
      if (!candidate.taken && taggedField(*candidate.property) > 0) placeTagged(candidate);
    }
    // The parts of the name before the name itself, so that an N the
    // fields of its parts took does not also stand in for FN.
    placeParts(card, candidates, "N");
    // Typed fields first, so that a plain Phone does not take the mobile
    // number a Mobile field waits for.
    placeByProperty(candidates, true);
    placeByProperty(candidates, false);
    placeParts(card, candidates, "ADR");
    for (const Candidate& candidate : candidates) {
      if (candidate.taken) {
        if (candidate.value.cut && candidate.field >= 0)
          noteCut(card, candidate.field, fieldTextOf(*candidate.property), contacts);
      } else if (!holds(candidate.value.text) && !isNameOfParts(candidate)) {
        noteUnplaced(candidate.property->name, contacts);
      }
    }
    for (const auto& [field, whole] : cutParts_) noteCut(card, field, whole, contacts);
    contacts.records.push_back(values_);
    CardSource source{"", card, origins_};
    for (const VcardProperty& property : card.properties) {
      if (property.name == "UID") {
        source.uid = std::string(trimmed(property.text()));
        break;
      }
    }
    contacts.sources.push_back(std::move(source));
  }

 private:
  // Field n when its name is the one the card gives, else the first empty
  // field of that name, else field n when it is no property's field.
  void placeOwnField(Candidate& candidate) {
    const auto n = static_cast<std::size_t>(ownFieldNumber(candidate.name) - 1);
    if (findParameter(candidate.property->parameters, kOwnFieldNameParameter) != nullptr) {
      const std::string key = fieldNameKey(candidate.property->parameterText(kOwnFieldNameParameter));
      if (!filled_[n] && keys_[n] == key) return place(candidate, n);
      for (std::size_t f = 0; f < keys_.size(); ++f) {
        if (!filled_[f] && keys_[f] == key) return place(candidate, f);
      }
    }
    if (!filled_[n] && !kinds_[n]) place(candidate, n);
  }

  // A property tagged with its field goes there when that field takes it.
  void placeTagged(Candidate& candidate) {
    const auto f = static_cast<std::size_t>(taggedField(*candidate.property) - 1);
    if (!filled_[f] && takes(f, candidate)) place(candidate, f);
  }

  // Each field of a part of the name or the address (of: N or ADR) takes
  // that component of the card's first such property; beside fields of the
  // address's parts, an Address field holds the street alone.
  void placeParts(const VcardCard& card, std::vector<Candidate>& candidates, std::string_view of) {
    for (std::size_t f = 0; f < parts_.size(); ++f) {
      if (filled_[f] || !parts_[f] || parts_[f]->property != of) continue;
      for (std::size_t p = 0; p < card.properties.size(); ++p) {
        const VcardProperty& property = card.properties[p];
        if (property.name != parts_[f]->property) continue;
        const auto index = static_cast<std::size_t>(parts_[f]->index);
        if (property.name == "N") nameOfParts_ = &property;
        if (index < property.components.size()) {
          const ShapedValue value = shapeFieldValue(property.components[index]);
          if (!value.text.empty()) {
            filled_[f] = true;
            values_[f] = value.text;
            origins_[f] = static_cast<int>(p);
            if (value.cut) cutParts_.emplace_back(static_cast<int>(f), property.components[index]);
          }
        }
        for (Candidate& candidate : candidates) {
          if (candidate.property == &property) candidate.taken = true;
        }
        break;
      }
    }
    if (of != "ADR" || !addressParts_) return;
    for (std::size_t f = 0; f < kinds_.size(); ++f) {
      if (!filled_[f] || !kinds_[f] || kinds_[f]->name != "ADR" || origins_[f] < 0) continue;
      const VcardProperty& address = properties_[origins_[f]];
      const std::string street = address.components.size() > 2 ? address.components[2] : "";
      const ShapedValue value = shapeFieldValue(street);
      values_[f] = value.text;
      if (value.cut) cutParts_.emplace_back(static_cast<int>(f), street);
      for (Candidate& candidate : candidates) {
        if (candidate.property == &address) candidate.field = -1;  // its cut is the street's, if any
      }
    }
  }

  void placeByProperty(std::vector<Candidate>& candidates, bool typed) {
    for (std::size_t f = 0; f < kinds_.size(); ++f) {
      if (filled_[f] || !kinds_[f] || kinds_[f]->type.empty() == typed) continue;
      for (Candidate& candidate : candidates) {
        if (!candidate.taken && takes(f, candidate)) {
          place(candidate, f);
          break;
        }
      }
    }
  }

  bool takes(std::size_t field, const Candidate& candidate) const {
    const std::optional<ContactProperty>& kind = kinds_[field];
    return kind && candidate.name == kind->name &&
           (kind->type.empty() || candidate.property->hasType(kind->type));
  }

  void place(Candidate& candidate, std::size_t field) {
    candidate.taken = true;
    candidate.field = static_cast<int>(field);
    filled_[field] = true;
    values_[field] = candidate.value.text;
    origins_[field] = static_cast<int>(candidate.property - properties_);
  }

  // A value cut to fit field f, named by the first field of its record
  // that is not empty, once the record is whole.
  void noteCut(const VcardCard& card, int f, std::string_view whole, VcardContacts& contacts) const {
    ++contacts.cutValues;
    if (contacts.cuts.size() >= detailsKept_) return;
    const auto named =
        std::find_if(values_.begin(), values_.end(), [](const std::string& v) { return !v.empty(); });
    contacts.cuts.push_back({card.line, named == values_.end() ? "" : *named, f + 1, oneLine(whole)});
  }

  void noteUnplaced(const std::string& name, VcardContacts& contacts) const {
    ++contacts.unplacedValues;
    const auto at = std::find_if(contacts.unplaced.begin(), contacts.unplaced.end(),
                                 [&](const UnplacedProperty& p) { return p.name == name; });
    if (at != contacts.unplaced.end()) {
      ++at->values;
    } else if (contacts.unplaced.size() < detailsKept_) {
      contacts.unplaced.push_back({name, 1});
    }
  }

  // An FN that is the name the parts in the fields make is no loss: it is
  // what the card of those fields would say.
  bool isNameOfParts(const Candidate& candidate) const {
    return nameOfParts_ != nullptr && candidate.property->name == kNameProperty &&
           candidate.value.text == shapeFieldValue(nameFromStructuredName(*nameOfParts_)).text;
  }

  bool holds(const std::string& text) const {
    for (const std::string& value : values_) {
      if (value == text) return true;
    }
    return false;
  }

  std::array<std::optional<ContactProperty>, 6> kinds_;
  std::array<std::string, 6> keys_;
  ContactValues values_;
  std::array<bool, 6> filled_{};
  std::array<int, 6> origins_{};
  std::array<std::optional<ContactComponent>, 6> parts_;  // of N or ADR, of each field that is one
  bool addressParts_ = false;
  std::size_t detailsKept_;
  std::vector<std::pair<int, std::string>> cutParts_;  // of the card being filled: field, whole component
  const VcardProperty* nameOfParts_ = nullptr;         // the N whose parts fields took
  const VcardProperty* properties_ = nullptr;          // of the card being filled
};

}  // namespace

std::string VcardProperty::text() const {
  std::string joined;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) joined += ';';
    joined += components[i];
  }
  return joined;
}

bool VcardProperty::hasType(std::string_view type) const {
  for (const VcardParameter& parameter : parameters) {
    if (parameter.name != "TYPE") continue;
    for (const std::string& value : parameter.values) {
      // TYPE="voice,home" lists two types, as the examples of 4.0 write it.
      for (const std::string_view item : splitOutsideQuotes(value, ',')) {
        if (equalsIgnoringCase(trimmed(item), type)) return true;
      }
    }
  }
  return false;
}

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

std::optional<bool> looksLikeVcard(std::string_view bytes, bool whole) {
  if (!whole && bytes.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(bytes))
    return std::nullopt;
  try {
    LineReader reader(withoutByteOrderMark(bytes), whole, 1);
    while (!reader.atEnd()) {
      const LogicalLine line = reader.next(false);
      if (isBlank(line.text)) continue;
      const std::optional<ContentLine> content = parseContentLine(trimmed(line.text));
      return content && isCardBoundary(*content, "BEGIN");
    }
    return false;
  } catch (const NeedMoreBytes&) {
    return std::nullopt;
  }
}

bool looksLikeVcard(std::string_view bytes) { return *looksLikeVcard(bytes, true); }

void VcardReader::feed(std::string_view bytes) {
  guess_.see(bytes);
  buffer_.append(bytes);
  read(false);
}

void VcardReader::finish() {
  guess_.seeEnd();
  read(true);
}

std::vector<VcardCard> VcardReader::takeCards() { return std::exchange(cards_, {}); }

void VcardReader::read(bool atEnd) {
  if (!byteOrderMarkSeen_) {
    if (!atEnd && buffer_.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(buffer_)) return;
    byteOrderMarkSeen_ = true;
    if (buffer_.starts_with(kByteOrderMark)) {
      buffer_.erase(0, kByteOrderMark.size());
      bufferOffset_ += kByteOrderMark.size();
    }
  }
  // Until the guess decides, only the ASCII start is read: its values read
  // the same in either encoding (a quoted-printable one is judged by its
  // own bytes).
  const std::optional<TextEncoding> encoding = guess_.encoding();
  std::size_t available = buffer_.size();
  if (!encoding) {
    const std::uint64_t ascii =
        guess_.asciiPrefix() > bufferOffset_ ? guess_.asciiPrefix() - bufferOffset_ : 0;
    available = static_cast<std::size_t>(std::min<std::uint64_t>(ascii, buffer_.size()));
  }
  const std::string_view text(buffer_.data(), available);
  std::size_t done = 0;  // the blank lines and whole cards read
  int line = line_;
  try {
    for (;;) {
      LineReader reader(text.substr(done), atEnd, line);
      if (reader.atEnd()) break;
      const LogicalLine first = reader.next(false);
      if (!isBlank(first.text)) {
        const std::optional<ContentLine> content = parseContentLine(first.text);
        if (!content || !isCardBoundary(*content, "BEGIN"))
          throw FormatError(first.number, "text outside a card");
        ValueDecoding decoding{encoding.value_or(TextEncoding::kUtf8)};
        VcardCard card = readCard(reader, first.number, decoding, lastEndMayBeMissing_);
        if (reader.offset() > kMaximumRecordBytes) throwTooLong(first.number);
        cards_.push_back(std::move(card));
        replacedBytes_ += decoding.replacedBytes;
      }
      done += reader.offset();
      line = reader.lineNumber();
    }
  } catch (const NeedMoreBytes&) {
    // A card ends, at the latest, two bytes after its last: the LF of a CR
    // LF and the first byte of the next line, which could continue it.
    if (available - done > kMaximumRecordBytes + 2) throwTooLong(line);
  }
  buffer_.erase(0, done);
  bufferOffset_ += done;
  line_ = line;
}

std::vector<VcardCard> readVcards(std::string_view bytes) {
  VcardReader reader;
  reader.feed(bytes);
  reader.finish();
  return reader.takeCards();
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

bool framesACard(const VcardProperty& property) {
  if (property.name == "BEGIN" || property.name == "END" || property.name == "VERSION") return true;
  if (!isNameToken(property.name, false) || !isNameToken(property.group, true)) return true;
  for (const VcardParameter& parameter : property.parameters)
    if (!isNameToken(parameter.name, false)) return true;
  return false;
}

std::string contentLineOf(const VcardProperty& property) { return contentLine(property); }

void appendFoldedLine(std::string& out, std::string_view line) { appendFolded(out, line); }

std::string writeVcard(const VcardCard& card) {
  std::string out = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  for (const VcardProperty& property : card.properties) appendFolded(out, contentLine(property));
  return out + "END:VCARD\r\n";
}

ContactCardWriter::ContactCardWriter(const ContactFieldNames& names) : names_(names) {
  for (std::size_t f = 0; f < names.size(); ++f) {
    kinds_[f] = propertyForFieldName(names[f]);
    if (!nameField_ && kinds_[f] && kinds_[f]->name == kNameProperty) nameField_ = f;
    parts_[f] = partOfFieldName(names[f]);
    if (parts_[f]) (parts_[f]->property == "N" ? nameParts_ : addressParts_) = true;
  }
  nameLine_ = templateOf(nameField_.value_or(0), true);
  for (std::size_t f = 0; f < names.size(); ++f) fieldLines_[f] = templateOf(f, false);
}

VcardProperty ContactCardWriter::propertyOf(std::size_t f, const std::string& value) const {
  // Of two fields that travel as the same property, the second would take
  // the first one's place on the way back when the first is empty.
  const auto tagIfShared = [this](VcardProperty property, std::size_t field) {
    for (std::size_t other = 0; other < kinds_.size(); ++other) {
      if (other != field && kinds_[other] == kinds_[field]) {
        property.parameters.push_back({std::string(kFieldParameter), {std::to_string(field + 1)}});
        break;
      }
    }
    return property;
  };
  if (f == nameField_) return tagIfShared(VcardProperty{"", std::string(kNameProperty), {}, {value}}, f);
  return kinds_[f] ? tagIfShared(propertyOfField(*kinds_[f], value), f)
                   : ownFieldProperty(static_cast<int>(f) + 1, names_[f], value);
}

VcardCard ContactCardWriter::card(const ContactValues& values) const {
  std::array<std::string_view, 6> views;
  for (std::size_t f = 0; f < views.size(); ++f) views[f] = withoutTrailingSpaces(values[f]);
  const Parts parts = partsOf(views);
  VcardCard card;
  card.version = "4.0";
  const std::string name = nameOfParts(parts).value_or(std::string(views[nameField_.value_or(0)]));
  if (name.empty()) {
    card.properties.push_back(
        {"", std::string(kNameProperty), {{std::string(kMadeUpParameter), {"1"}}}, {madeUpName(views)}});
  } else {
    card.properties.push_back(nameField_ ? propertyOf(*nameField_, name)
                                         : VcardProperty{"", std::string(kNameProperty), {}, {name}});
  }
  for (std::size_t f = 0; f < names_.size(); ++f) {
    if (f == nameField_ || views[f].empty() || partOf(f)) continue;
    card.properties.push_back(propertyOf(f, std::string(views[f])));
  }
  if (parts.anyName) card.properties.push_back(parts.name);
  if (parts.anyAddress) card.properties.push_back(parts.address);
  return card;
}

ContactCardWriter::Parts ContactCardWriter::partsOf(std::span<const std::string_view, 6> values) const {
  Parts parts;
  if (!nameParts_ && !addressParts_) return parts;
  parts.name.components.resize(componentCount("N"));
  parts.address.components.resize(componentCount("ADR"));
  for (std::size_t f = 0; f < parts_.size(); ++f) {
    if (!parts_[f] || values[f].empty()) continue;
    const bool ofName = parts_[f]->property == "N";
    (ofName ? parts.name : parts.address).components[static_cast<std::size_t>(parts_[f]->index)] = values[f];
    (ofName ? parts.anyName : parts.anyAddress) = true;
  }
  // An Address field beside the parts of an address is its street, unless
  // a Street field holds one.
  std::string& street = parts.address.components[2];
  for (std::size_t f = 0; f < kinds_.size() && addressParts_; ++f) {
    if (!kinds_[f] || kinds_[f]->name != "ADR" || !street.empty() || values[f].empty()) continue;
    street = values[f];
    parts.anyAddress = true;
  }
  return parts;
}

std::string ContactCardWriter::madeUpName(std::span<const std::string_view, 6> values) const {
  for (const std::string_view property : {"ORG", "EMAIL"}) {
    for (std::size_t f = 0; f < values.size(); ++f)
      if (kinds_[f] && kinds_[f]->name == property && !values[f].empty()) return std::string(values[f]);
  }
  return "(no name)";
}

std::optional<std::string> ContactCardWriter::nameOfParts(const Parts& parts) const {
  if (nameField_ || !nameParts_) return std::nullopt;
  return nameFromStructuredName(parts.name);
}

ContactCardWriter::LineTemplate ContactCardWriter::templateOf(std::size_t f, bool name) const {
  // The line of the property with a marker for its value, cut at the
  // marker: the value is the last thing in the line but ADR's empty
  // components.
  constexpr char kMarker = '\x01';
  const auto around = [&](const std::string& sample, std::string& prefix, std::string* suffix) {
    VcardProperty property = name && !nameField_ ? VcardProperty{"", std::string(kNameProperty), {}, {sample}}
                                                 : propertyOf(f, sample);
    for (std::string& component : property.components) {
      if (component == sample) component = std::string(1, kMarker);
    }
    const std::string line = contentLine(property);
    const std::size_t at = line.rfind(kMarker);
    prefix = line.substr(0, at);
    if (suffix != nullptr) *suffix = line.substr(at + 1);
  };
  LineTemplate line;
  around("x", line.prefix, &line.suffix);
  line.byDate = !name && kinds_[f] && kinds_[f]->name == "BDAY";
  if (line.byDate) around("1", line.datePrefix, nullptr);
  return line;
}

void ContactCardWriter::appendCard(std::string& out, std::span<const std::string_view, 6> values,
                                   std::string_view uid) const {
  const auto append = [&out](const LineTemplate& line, std::string_view value) {
    const std::size_t start = out.size();
    out += line.byDate && isDate(value) ? line.datePrefix : line.prefix;
    appendEscapedComponent(out, value);
    out += line.suffix;
    if (out.size() - start <= kMaximumLineOctets) {
      out += "\r\n";
      return;
    }
    const std::string whole = out.substr(start);
    out.resize(start);
    appendFolded(out, whole);
  };
  std::array<std::string_view, 6> views;
  for (std::size_t f = 0; f < views.size(); ++f) views[f] = withoutTrailingSpaces(values[f]);
  const Parts parts = partsOf(views);
  out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  const std::optional<std::string> parted = nameOfParts(parts);
  const std::string_view name = parted ? std::string_view(*parted) : views[nameField_.value_or(0)];
  if (name.empty()) {
    append(LineTemplate{"FN;" + std::string(kMadeUpParameter) + "=1:", "", "", false}, madeUpName(views));
  } else {
    append(nameLine_, name);
  }
  append(LineTemplate{"UID:", "", "", false}, uid);
  for (std::size_t f = 0; f < names_.size(); ++f) {
    if (f == nameField_ || views[f].empty() || partOf(f)) continue;
    append(fieldLines_[f], views[f]);
  }
  if (parts.anyName) appendFolded(out, contentLine(parts.name));
  if (parts.anyAddress) appendFolded(out, contentLine(parts.address));
  out += "END:VCARD\r\n";
}

VcardProperty ContactCardWriter::fieldProperty(std::size_t f, const std::string& value) const {
  if (nameField_ == f) return {"", std::string(kNameProperty), {}, {value}};
  if (parts_[f]) {
    std::vector<std::string> components(componentCount(parts_[f]->property));
    components[static_cast<std::size_t>(parts_[f]->index)] = value;
    return {"", std::string(parts_[f]->property), {}, std::move(components)};
  }
  return kinds_[f] ? propertyOfField(*kinds_[f], value)
                   : ownFieldProperty(static_cast<int>(f) + 1, names_[f], value);
}

VcardCard cardFromContact(const ContactFieldNames& names, const ContactValues& values) {
  return ContactCardWriter(names).card(values);
}

VcardContacts contactsFromCards(const ContactFieldNames& names, const std::vector<VcardCard>& cards) {
  VcardContacts contacts;
  RecordFiller filler(names, std::numeric_limits<std::size_t>::max());
  for (const VcardCard& card : cards) {
    std::vector<Candidate> candidates = candidatesOf(card);
    filler.fill(card, candidates, contacts);
  }
  return contacts;
}

struct VcardContactReader::Filler : RecordFiller {
  using RecordFiller::RecordFiller;
};

VcardContactReader::VcardContactReader(const ContactFieldNames& names, std::size_t detailsKept,
                                       bool lastEndMayBeMissing)
    : detailsKept_(detailsKept),
      cards_(lastEndMayBeMissing),
      filler_(std::make_unique<Filler>(names, detailsKept)) {}
VcardContactReader::~VcardContactReader() = default;

void VcardContactReader::feed(std::string_view bytes) {
  cards_.feed(bytes);
  addCards();
}

void VcardContactReader::finish() {
  cards_.finish();
  addCards();
}

std::vector<ContactValues> VcardContactReader::takeRecords() {
  taken_ = std::exchange(contacts_.sources, {});
  return std::exchange(contacts_.records, {});
}

std::vector<CardSource> VcardContactReader::takeSources() { return std::exchange(taken_, {}); }

void VcardContactReader::addCards() {
  for (const VcardCard& card : cards_.takeCards()) {
    if (card.endMissing) contacts_.cardsWithoutEnd.push_back(card.line);
    if (card.nestedCards > 0 && contacts_.nestedCardCount++ < detailsKept_)
      contacts_.cardsWithNestedCards.push_back(card.line);
    for (const VcardProperty& property : card.properties) {
      if (framesACard(property) && contacts_.framingPropertyCount++ < detailsKept_)
        contacts_.framingProperties.emplace_back(card.line, property.name);
    }
    std::vector<Candidate> candidates = candidatesOf(card);
    filler_->fill(card, candidates, contacts_);
  }
  contacts_.replacedBytes = cards_.replacedBytes();
}

std::string writeContactsVcard(const ContactFieldNames& names, const std::vector<ContactValues>& records) {
  const ContactCardWriter writer(names);
  std::string text;
  for (const ContactValues& values : records) text += writeVcard(writer.card(values));
  return text;
}

VcardContacts readContactsVcard(std::string_view bytes, const ContactFieldNames& names) {
  VcardContactReader reader(names);
  reader.feed(bytes);
  reader.finish();
  std::vector<ContactValues> records = reader.takeRecords();
  VcardContacts contacts = reader.contacts();
  contacts.records = std::move(records);
  return contacts;
}

}  // namespace kivoran::records
