/*
 * Reshapes text that passes between the program and other software: the bytes of a foreign file,
 * single values in both directions, and field names. For a file, EncodingGuess is shown the chunks
 * in order through see and then told of the end through seeEnd; the encoding it settles on is what
 * appendDecoded has to be given. The walks over UTF-8 share one pattern: decodeCharacter reads at
 * an index and the length it gives moves the index on. A field name is looked up by its key, the
 * form in which the table's entries are written.
 */
#include "records/contact_fields.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/ascii.h"
#include "base/utf8.h"
#include "records/people_record.h"

namespace kivoran::records {
namespace {

struct NamedProperty {
  std::string_view key;  // a fieldNameKey
  ContactProperty property;
};

// The field names that travel as a property of their own, by key. Every
// other field travels as a field of this program's own.
// clang-format off
constexpr NamedProperty kPropertyOfName[] = {
    // key            property  type
    {"name",          {"FN", ""}},
    {"fullname",      {"FN", ""}},
    {"phone",         {"TEL", ""}},
    {"tel",           {"TEL", ""}},
    {"telephone",     {"TEL", ""}},
    {"mobile",        {"TEL", "cell"}},
    {"mobilephone",   {"TEL", "cell"}},
    {"cell",          {"TEL", "cell"}},
    {"cellphone",     {"TEL", "cell"}},
    {"homephone",     {"TEL", "home"}},
    {"workphone",     {"TEL", "work"}},
    {"fax",           {"TEL", "fax"}},
    {"email",         {"EMAIL", ""}},
    {"mail",          {"EMAIL", ""}},
    {"address",       {"ADR", ""}},
    {"notes",         {"NOTE", ""}},
    {"note",          {"NOTE", ""}},
    {"comment",       {"NOTE", ""}},
    {"comments",      {"NOTE", ""}},
    {"company",       {"ORG", ""}},
    {"organization",  {"ORG", ""}},
    {"organisation",  {"ORG", ""}},
    {"birthday",      {"BDAY", ""}},
    {"url",           {"URL", ""}},
    {"web",           {"URL", ""}},
    {"website",       {"URL", ""}},
    {"homepage",      {"URL", ""}},
    {"title",         {"TITLE", ""}},
    {"jobtitle",      {"TITLE", ""}},
    {"role",          {"ROLE", ""}},
    {"nickname",      {"NICKNAME", ""}},
};
// clang-format on

// The key of an ASCII name, for when ICU cannot normalize.
std::string asciiKey(std::string_view name) {
  // Bytes outside ASCII are dropped whole, so "Téléphone" gives "tlphone" here and finds no
  // property, while "E-mail" still gives "email".
  std::string key;
  for (const char c : name) {
    const char lower = lowerAscii(c);
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) key += lower;
  }
  return key;
}

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  for (const char32_t c : toUtf32(utf8)) {
    const auto codePoint = static_cast<UChar32>(c);
    // A code point above U+FFFF needs two UTF-16 units: U+1F600 goes out as D83D DE00.
    if (U_IS_BMP(codePoint)) {
      out += static_cast<char16_t>(codePoint);
    } else {
      out += static_cast<char16_t>(U16_LEAD(codePoint));
      out += static_cast<char16_t>(U16_TRAIL(codePoint));
    }
  }
  return out;
}

// The 32 characters of Windows-1252 at 0x80..0x9F; the undefined five keep
// their own number.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// Takes a decoded code point, not a raw byte: 0x80 is a control as a character, but also the
// second byte of "À" (C3 80).
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

std::string fieldNameKey(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return asciiKey(name);
  const std::u16string source = toUtf16(name);
  const auto* sourceUnits = reinterpret_cast<const UChar*>(source.data());
  const auto sourceLength = static_cast<int32_t>(source.size());
  // Two units for each one given suffice where a letter splits into itself and one accent:
  // "Téléphone" has 9 units, becomes 11 and gets 19.
  std::vector<UChar> decomposed(source.size() * 2 + 1);
  int32_t length = unorm2_normalize(nfd, sourceUnits, sourceLength, decomposed.data(),
                                    static_cast<int32_t>(decomposed.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    // The status is cleared first because ICU functions do nothing when handed one that already
    // holds a failure. The length returned with the overflow is the one needed, so the second try
    // has room.
    status = U_ZERO_ERROR;
    decomposed.resize(static_cast<std::size_t>(length));
    // This leaves no room for a closing zero, which ICU reports as a warning that U_FAILURE does
    // not count; the loop below goes by length alone.
    length = unorm2_normalize(nfd, sourceUnits, sourceLength, decomposed.data(), length, &status);
  }
  if (U_FAILURE(status)) return asciiKey(name);
  // Accents are combining marks after NFD, and marks are not alphanumeric.
  std::u32string key;
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    // Moves i itself, by two for a surrogate pair, which is why the loop header has no step.
    U16_NEXT(decomposed.data(), i, length, c);
    if (u_isalnum(c)) key += static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
  }
  return toUtf8(key);
}

std::optional<ContactProperty> propertyForFieldName(std::string_view name) {
  const std::string key = fieldNameKey(name);
  // The whole key has to match: "Work phone" gives "workphone" and finds TEL with work, but "Phone
  // 2" gives "phone2" and finds nothing.
  for (const NamedProperty& entry : kPropertyOfName) {
    if (entry.key == key) return entry.property;
  }
  return std::nullopt;
}

ShapedValue shapeFieldValue(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // compare stops at the end of the text, so a CR as the last byte does not match here and is
    // replaced below as a single control.
    if (utf8.compare(i, 2, "\r\n") == 0) {
      text += ' ';
      i += 2;
      continue;
    }
    const Utf8Character c = decodeCharacter(utf8, i);
    if (isControl(c.codePoint)) {
      text += ' ';
    } else {
      text.append(utf8.substr(i, c.length));
    }
    i += c.length;
  }
  // Trimmed before measuring, so that a value of 35 characters followed by spaces or a line break
  // is not reported as cut.
  text.resize(withoutTrailingSpaces(text).size());

  ShapedValue shaped;
  std::size_t bytes = 0;
  std::size_t characters = 0;
  // The width counts characters while the text is measured in bytes: 35 times "é" is 70 bytes and
  // fits. Stepping by whole characters also keeps the cut from splitting one.
  while (bytes < text.size() && characters < PeopleRecord::kFieldWidth) {
    bytes += decodeCharacter(text, bytes).length;
    ++characters;
  }
  if (bytes < text.size()) {
    shaped.cut = true;
    text.erase(bytes);
    // The cut can leave a space at the end: 34 letters, a space and another word come out as the
    // 34 letters.
    text.resize(withoutTrailingSpaces(text).size());
  }
  shaped.text = std::move(text);
  return shaped;
}

bool isWellFormedUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Character c = decodeCharacter(bytes, i);
    if (isUndecodedByte(c.codePoint)) return false;
    i += c.length;
  }
  return true;
}

Utf8Evidence utf8EvidenceOf(std::string_view bytes) {
  Utf8Evidence evidence;
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Character c = decodeCharacter(bytes, i);
    // ASCII characters count for neither side. "é" as C3 A9 is one sequence; as the single byte E9
    // before a letter it is one stray byte.
    if (isUndecodedByte(c.codePoint)) {
      ++evidence.strayBytes;
    } else if (c.length > 1) {
      ++evidence.sequences;
    }
    i += c.length;
  }
  return evidence;
}

void EncodingGuess::see(std::string_view bytes) {
  if (encoding_) return;
  if (start_.size() < kByteOrderMark.size()) {
    // The mark may be split between calls, so its bytes are gathered here and also go on as
    // evidence below. With EF in one call and BB BF in the next, EF is held as a cut sequence
    // until the second call completes the mark and decides.
    start_ += bytes.substr(0, kByteOrderMark.size() - start_.size());
    if (start_ == kByteOrderMark) return decide(TextEncoding::kUtf8);
  }
  if (!gathering_) {
    std::size_t ascii = 0;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    asciiPrefix_ += ascii;
    if (ascii == bytes.size()) return;
    gathering_ = true;
    bytes.remove_prefix(ascii);
  }
  // Held bytes go back in front of the new ones. The subtraction cannot wrap, since reaching the
  // limit decides and ends the gathering: with 65530 bytes gathered and 2 held, at most 4 more are
  // taken.
  const std::string text = held_ + std::string(bytes.substr(0, kEvidenceBytes - gathered_ - held_.size()));
  held_.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const std::string_view rest = std::string_view(text).substr(i);
    if (isCutUtf8Sequence(rest)) {
      held_ = std::string(rest);
      break;
    }
    const Utf8Character c = decodeCharacter(text, i);
    if (isUndecodedByte(c.codePoint)) {
      ++evidence_.strayBytes;
    } else if (c.length > 1) {
      ++evidence_.sequences;
    }
    i += c.length;
  }
  // Held bytes are left out of gathered_, because they are read again with the next chunk. They do
  // count towards the limit below, so a sequence cut by the limit itself is evidence for neither
  // side.
  gathered_ += i;
  if (gathered_ + held_.size() >= kEvidenceBytes) decide(evidence_.verdict());
}

void EncodingGuess::seeEnd() {
  if (encoding_) return;
  // A file of "caf" and a last E9 has that byte held until now; it makes one stray byte against no
  // sequence, hence Windows-1252.
  evidence_.strayBytes += held_.size();  // a sequence cut off by the end of the file
  held_.clear();
  decide(evidence_.verdict());
}

std::size_t appendDecoded(std::string& out, std::string_view bytes, TextEncoding encoding, bool atEnd,
                          std::size_t& replacedBytes) {
  // One byte is one character here, so nothing is ever left over and replacedBytes stays as it
  // was. Byte 0x93 takes entry 19 of the table, U+201C; 0xE9 is outside the table's range and
  // becomes U+00E9.
  if (encoding == TextEncoding::kWindows1252) {
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      appendUtf8(out, byte >= 0x80 && byte <= 0x9F ? static_cast<char32_t>(kWindows1252High[byte - 0x80])
                                                   : static_cast<char32_t>(byte));
    }
    return bytes.size();
  }
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t plain = i;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    out.append(bytes.substr(plain, i - plain));
    if (i == bytes.size()) break;
    // The caller has to pass the bytes from the returned count on again, in front of the next
    // ones. At the end nothing can complete them, and they are replaced as stray bytes.
    if (!atEnd && isCutUtf8Sequence(bytes.substr(i))) break;
    const Utf8Character c = decodeCharacter(bytes, i);
    if (isUndecodedByte(c.codePoint)) {
      out += kReplacementCharacter;
      ++replacedBytes;
    } else {
      out.append(bytes.substr(i, c.length));
    }
    i += c.length;
  }
  return i;
}

std::string decodedText(std::string_view bytes, TextEncoding encoding, std::size_t& replacedBytes) {
  std::string out;
  out.reserve(bytes.size());
  appendDecoded(out, bytes, encoding, true, replacedBytes);
  return out;
}

std::string windows1252ToUtf8(std::string_view bytes) {
  std::size_t none = 0;
  return decodedText(bytes, TextEncoding::kWindows1252, none);
}

std::string outgoingText(std::string_view stored, OutgoingCounts& counts) {
  std::string text;
  // The view may point into the local text, so it is copied into a string before that goes.
  return std::string(outgoingView(stored, text, counts));
}

std::string_view outgoingView(std::string_view stored, std::string& scratch, OutgoingCounts& counts) {
  const bool plain = std::all_of(stored.begin(), stored.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  // Also the way out for an empty value. The view lives only as long as stored, and scratch keeps
  // whatever it held before.
  if (plain) return withoutTrailingSpaces(stored);
  std::string& text = scratch;
  // stored must not be a view into scratch, whose contents go here. Counts are added to the
  // caller's totals, not started afresh.
  text.clear();
  for (std::size_t i = 0; i < stored.size();) {
    if (stored.compare(i, 2, "\r\n") == 0) {
      text += ' ';
      ++counts.controlCharacters;
      i += 2;
      continue;
    }
    const Utf8Character c = decodeCharacter(stored, i);
    // Tested before isControl, so that a byte that is no character counts as replaced and not as a
    // control.
    if (isUndecodedByte(c.codePoint)) {
      text += kReplacementCharacter;
      ++counts.replacedBytes;
    } else if (isControl(c.codePoint)) {
      text += ' ';
      ++counts.controlCharacters;
    } else {
      text.append(stored.substr(i, c.length));
    }
    i += c.length;
  }
  text.resize(withoutTrailingSpaces(text).size());
  return text;
}

}  // namespace kivoran::records
