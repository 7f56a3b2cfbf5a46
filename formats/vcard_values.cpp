// SPDX-License-Identifier: MIT
#include "formats/vcard_values.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/ascii.h"
#include "base/utf8.h"
#include "formats/vcard_lines.h"

namespace kivoran::records::vcard {
namespace {

// Turns a content line into a property in a fixed order: quoted-printable to bytes, bytes to
// UTF-8, then the text split into components. Splitting comes last because in some character sets
// a byte of a longer character equals a backslash. The ValueDecoding passed along brings in the
// encoding of the file and adds up the replaced bytes over all properties decoded with it.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = lowerAscii(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

std::string utf16ToUtf8(const std::u16string& units) {
  std::u32string text;
  const auto length = static_cast<int32_t>(units.size());
  // U16_NEXT moves i on by one unit, or by two for a surrogate pair, so the loop has no step of
  // its own.
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U16_NEXT(units.data(), i, length, c);
    // A surrogate left without its partner has no UTF-8 form, so U+FFFD stands in for it.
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
  // With no room for output ICU only measures: the overflow error is the expected result, and
  // length is the number of UTF-16 units needed.
  const int32_t length = ucnv_toUChars(converter.get(), nullptr, 0, bytes.data(), byteCount, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  // ICU functions do nothing when status already holds an error, so the overflow must be cleared
  // before the real conversion.
  status = U_ZERO_ERROR;
  std::u16string units(static_cast<std::size_t>(length), u'\0');
  ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(units.data()), length, bytes.data(), byteCount,
                &status);
  // The buffer has no room for a closing zero. ICU reports that as a warning, which U_FAILURE does
  // not count.
  if (U_FAILURE(status)) return std::nullopt;
  return utf16ToUtf8(units);
}

// Tries the charset by name first and falls back on a guess. Bytes that ICU replaces are not added
// to replacedBytes.
std::string toUtf8FromCharset(std::string_view bytes, std::string_view charset, bool quotedPrintable,
                              ValueDecoding& decoding) {
  const std::string name = upperAsciiText(trimmedBlanks(charset));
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
  // Reached without a charset, or with one ICU could not convert.
  const TextEncoding encoding = quotedPrintable ? utf8EvidenceOf(bytes).verdict() : decoding.fileEncoding;
  return decodedText(bytes, encoding, decoding.replacedBytes);
}

// The components of a value, split at each semicolon that is not escaped,
// with the escapes resolved.
std::vector<std::string> splitComponents(std::string_view text) {
  // Starting with one component makes an empty value one empty component, and n unescaped
  // semicolons give n + 1.
  std::vector<std::string> components(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ';') {
      components.emplace_back();
      continue;
    }
    // A backslash that ends the text has nothing to escape and is kept.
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
      // An unknown escape keeps its backslash, so \x stays \x.
      default: components.back() += {'\\', escaped};
    }
  }
  return components;
}

}  // namespace

bool isQuotedPrintable(const ContentLine& line) {
  return equalsIgnoringCase(firstValue(line.parameters, "ENCODING"), "QUOTED-PRINTABLE");
}
std::string decodeQuotedPrintable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && isBlank(text.substr(i + 1))) break;
    // Both digits must be there: =C3 gives 12 * 16 + 3 = 195, while =4 at the end stays as
    // written.
    if (text[i] == '=' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

VcardProperty decodeProperty(ContentLine line, ValueDecoding& decoding) {
  const bool quotedPrintable = isQuotedPrintable(line);
  // Whether the value is quoted-printable is settled before this line, and CHARSET is read before
  // the parameters are decoded in place below.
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

}  // namespace kivoran::records::vcard
