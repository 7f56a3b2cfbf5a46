// SPDX-License-Identifier: MIT
#include "formats/encoded_words.h"

#include <unicode/ucnv.h>

#include <array>
#include <optional>

#include "formats/contact_fields.h"

namespace kivoran::records {

namespace {

// Turns the encoded words of a header into UTF-8 and leaves the text around them in place.
// decodeEncodedWords tries encodedWordAt at each "=" it meets; the payload goes through fromBase64
// or fromQuoted to bytes in the word's charset, which toUtf8 then converts. A failure on that path
// comes back as nullopt, and the word's characters then count as plain text, which rawText
// converts. No state is kept between calls.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Padding and stray characters are passed over, as mail readers do.
std::string fromBase64(std::string_view text) {
  // bits is never masked: old bits shift out at the top, and only the lowest held ones still
  // count. "SGk=" gives 18, 6 and 36, that is 18 bits: the bytes "Hi" and two spare bits, which
  // are dropped.
  std::string bytes;
  unsigned bits = 0;
  int held = 0;
  for (const char c : text) {
    const int value = base64Value(c);
    if (value < 0) continue;
    bits = (bits << 6) | static_cast<unsigned>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return bytes;
}

std::string fromQuoted(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      bytes += ' ';
    } else if (text[i] == '=' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      // "=E9" gives 14 * 16 + 9 = 233 as one byte; an "=" without two hex digits after it is
      // copied as it stands.
      bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// The bytes of a charset as UTF-8, through ICU; nothing for a charset ICU
// does not know. Bytes the charset has no character for become U+FFFD.
std::optional<std::string> toUtf8(std::string_view bytes, const std::string& charset) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(charset.c_str(), &status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out(bytes.size() * 4 + 4, '\0');
  status = U_ZERO_ERROR;
  UConverter* utf8 = ucnv_open("UTF-8", &status);
  if (U_FAILURE(status)) {
    ucnv_close(converter);
    return std::nullopt;
  }
  char* target = out.data();
  const char* source = bytes.data();
  std::array<UChar, 256> pivot{};
  UChar* pivotSource = pivot.data();
  UChar* pivotTarget = pivot.data();
  // ICU refills the pivot as often as needed, so its 256 units set no limit on the length. Reset
  // and flush are both true because this one call is the whole conversion.
  ucnv_convertEx(utf8, converter, &target, out.data() + out.size(), &source, bytes.data() + bytes.size(),
                 pivot.data(), &pivotSource, &pivotTarget, pivot.data() + pivot.size(), true, true, &status);
  ucnv_close(utf8);
  ucnv_close(converter);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(target - out.data()));
  return out;
}

// An encoded word at the start of text: its decoded text and its length.
struct EncodedWord {
  std::string text;
  std::size_t length = 0;
};

std::optional<EncodedWord> encodedWordAt(std::string_view text) {
  if (!text.starts_with("=?")) return std::nullopt;
  const std::size_t charsetEnd = text.find('?', 2);
  if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= text.size() || text[charsetEnd + 2] != '?')
    return std::nullopt;
  // The search starts past the "?" after the encoding letter, or the "?=" in "?Q?=C3" would pass
  // for the end of the word.
  const std::size_t end = text.find("?=", charsetEnd + 3);
  if (end == std::string_view::npos) return std::nullopt;
  std::string charset(text.substr(2, charsetEnd - 2));
  charset = charset.substr(0, charset.find('*'));  // RFC 2231's language
  const std::string_view encoded = text.substr(charsetEnd + 3, end - charsetEnd - 3);
  if (charset.empty() || encoded.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  const char encoding = text[charsetEnd + 1];
  std::string bytes;
  if (encoding == 'B' || encoding == 'b')
    bytes = fromBase64(encoded);
  else if (encoding == 'Q' || encoding == 'q')
    bytes = fromQuoted(encoded);
  else
    return std::nullopt;
  std::optional<std::string> utf8 = toUtf8(bytes, charset);
  if (!utf8) return std::nullopt;
  // The length counts the closing "?=": "=?UTF-8?Q?=C3=BC?=" has end 16 and length 18.
  return EncodedWord{std::move(*utf8), end + 2};
}

// Raw header bytes as UTF-8: as they are when they are UTF-8.
std::string rawText(std::string_view bytes) {
  return isWellFormedUtf8(bytes) ? std::string(bytes) : windows1252ToUtf8(bytes);
}

}  // namespace

std::string decodeEncodedWords(std::string_view text) {
  std::string out;
  // Text before plainStart is already dealt with; from there to i it is still to be copied.
  std::size_t plainStart = 0;
  bool afterWord = false;
  for (std::size_t i = 0; i < text.size();) {
    std::optional<EncodedWord> word = text[i] == '=' ? encodedWordAt(text.substr(i)) : std::nullopt;
    if (!word) {
      ++i;
      continue;
    }
    const std::string_view between = text.substr(plainStart, i - plainStart);
    // White space before the first word, or beside other text, is kept.
    if (!(afterWord && between.find_first_not_of(" \t\r\n") == std::string_view::npos))
      out += rawText(between);
    out += word->text;
    i += word->length;
    plainStart = i;
    afterWord = true;
  }
  out += rawText(text.substr(plainStart));
  return oneLine(out);
}

}  // namespace kivoran::records
