// SPDX-License-Identifier: MIT
#pragma once
// The six fields of a contact as they travel to and from other programs:
// which kind of value a field of a given name holds (a phone number, a
// city), which vCard property it travels as and which columns of other
// programs' CSV files fill it, how field names compare, how a value from
// outside is shaped into a field and one going out made plain text, and
// which encoding a file from outside is in. The CSV and vCard units both
// build on this; the table of names lives here only.
//
// Promises: pure functions of their arguments (the encoding guess, of the
// bytes it was shown); every text returned is well-formed UTF-8 when the
// text given was, and decoded and outgoing texts always are. Never touches
// a file, the table or the settings, and never throws except
// std::bad_alloc.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "store/contact_values.h"

namespace kivoran::records {

// The most a row of a CSV file or a vCard may take, in bytes: a file
// without line ends, or with a quote or a card never closed, is refused
// there instead of being held in memory whole.
inline constexpr std::size_t kMaximumRecordBytes = std::size_t{8} << 20;

// Bytes that are not a well-formed file of the format being read. what() is
// "line N: problem", N counting from 1.
class FormatError : public std::runtime_error {
 public:
  FormatError(int line, const std::string& problem)
      : std::runtime_error("line " + std::to_string(line) + ": " + problem), line_(line) {}

  int line() const { return line_; }

 private:
  int line_;
};

// A vCard property a field travels as: its name and, for some, the one TYPE
// value it carries ("TEL" with "cell" for a mobile number). An empty type
// takes a property of that name whatever its types.
struct ContactProperty {
  std::string_view name;
  std::string_view type;

  bool operator==(const ContactProperty&) const = default;
};

// The key under which field names are looked up and matched against a
// card's own field names: the letters and digits only, each without its
// accent and in lower case ("E-mail" and "EMAIL" give "email", "Téléphone"
// gives "telephone").
std::string fieldNameKey(std::string_view name);

// The kinds of value a field may be named after. A field's name is looked
// up by its fieldNameKey among the names of each kind ("E-mail", "EMAIL" and
// "e mail" are all kEmail).
enum class ContactValueKind {
  kName,
  kGivenName,
  kMiddleName,
  kFamilyName,
  kNamePrefix,
  kNameSuffix,
  kNickname,
  kPhone,
  kMobile,
  kHomePhone,
  kWorkPhone,
  kFax,
  kEmail,
  kAddress,
  kStreet,
  kCity,
  kRegion,
  kPostcode,
  kCountry,
  kCompany,
  kTitle,
  kRole,
  kBirthday,
  kNotes,
  kWebSite,
  kGroups,  // the groups a record belongs to, comma-separated: vCard's CATEGORIES
};

// A component of a vCard property of several: N's are family 0, given 1,
// additional 2, prefix 3, suffix 4; ADR's are post office box 0, extended
// address 1, street 2, locality 3, region 4, postal code 5, country 6.
struct ContactComponent {
  std::string_view property;
  int index = 0;

  bool operator==(const ContactComponent&) const = default;
};

// How many components a property of parts has: N 5, ADR 7.
constexpr std::size_t componentCount(std::string_view property) { return property == "N" ? 5 : 7; }

// One kind of value as the table knows it.
struct ContactKind {
  ContactValueKind kind;
  // How the manual and the summary name it: "e-mail address".
  std::string_view label;
  // The property a field of this kind travels as in a vCard. The parts of a
  // name and of an address have none yet (such a field travels as a field
  // of its own): they are components of N and ADR.
  std::optional<ContactProperty> property;
  std::optional<ContactComponent> component;
  // The keys of its names, the user's short ones and the columns the common
  // programs export, in the order in which a field of this kind takes a
  // column of the file (the first the file has, see columnRank). A "#"
  // stands for a number ("email#address" is "E-mail 2 Address"); a field's
  // name never holds one.
  std::span<const std::string_view> names;
  // The kinds whose columns a field of this kind takes after its own, in
  // this order: a Phone field takes a home, a work, then a mobile number.
  std::span<const ContactValueKind> alsoTakes;
};

// Every kind, in the order of ContactValueKind.
std::span<const ContactKind> contactKinds();
const ContactKind& contactKind(ContactValueKind kind);

// The kind a field of this name holds, or nothing for a name of no kind
// ("Field #3", "Hobby").
std::optional<ContactValueKind> kindOfFieldName(std::string_view name);

// The property a field of this name travels as ("Phone" → TEL, "Mobile" →
// TEL with type cell), or nothing when the name is not a common property
// name and the field travels as a field of its own.
std::optional<ContactProperty> propertyForFieldName(std::string_view name);

// The component of N or ADR a field of this name is ("City" → ADR 3,
// "Given Name" → N 1), or nothing for a field that is none.
std::optional<ContactComponent> partOfFieldName(std::string_view name);

// Whether a key matches a name of the table, its "#" standing for one
// number or more.
bool keyMatchesName(std::string_view name, std::string_view key);

// Where a column of a CSV file stands among those a field of this kind
// takes, by its fieldNameKey: 0 for the kind's first name, then on through
// its names and those of the kinds it also takes; nothing when it takes no
// such column. The parts of an address are not ranked here: see
// addressColumnOf.
std::optional<int> columnRank(ContactValueKind kind, std::string_view columnKey);

// The parts of a postal address as the columns of CSV files give them.
enum class AddressPart { kStreet, kStreetMore, kPostOfficeBox, kCity, kRegion, kPostcode, kCountry, kWhole };

// An address column: its part, and its group, the columns of one address
// ("Home City" beside "Home Street"). Groups are numbered in the order in
// which a row's address is looked for: no prefix (City), Home, Business,
// Work, Other, then Google's numbered Address 1, Address 2 and so on.
struct AddressColumn {
  int group = 0;
  AddressPart part = AddressPart::kStreet;

  bool operator==(const AddressColumn&) const = default;
};
std::optional<AddressColumn> addressColumnOf(std::string_view columnKey);
// The part of an address a field of this kind is, if it is one.
std::optional<AddressPart> addressPartOf(ContactValueKind kind);

// The parts of a birthday Thunderbird exports in columns of their own.
enum class DatePart { kYear, kMonth, kDay };
// A column "Birth Year", "Birth Month" or "Birth Day". Whether "Birth Day"
// is the day or the whole birthday the header decides: it is the day beside
// a month.
std::optional<DatePart> birthdayPartOf(std::string_view columnKey);

// Whether a column holds nothing of its own: the type or label of the
// numbered value beside it ("E-mail 1 - Type"), another form of a value
// ("E-mail Display Name"), the initials. Its values are never counted as
// values that found no field.
bool isBookkeepingColumn(std::string_view columnKey);
// Whether a value stands for nothing in a column of this key: the defaults
// some programs write into every row ("Unspecified" in Gender, "Normal" in
// Priority, "0/0/00" in a date, Google's "* myContacts" label).
bool isPlaceholderValue(std::string_view columnKey, std::string_view value);
// Whether some value is a placeholder in a column of this key.
bool holdsPlaceholders(std::string_view columnKey);
// Whether the table knows the column: a name of a kind, a part of an
// address or a birthday, or bookkeeping. A first row that holds one is a
// header.
bool isKnownColumn(std::string_view columnKey);

// The values of one cell: Google joins the e-mail addresses (or phone
// numbers, or labels) of one kind in one cell with " ::: ".
inline constexpr std::string_view kValueSeparator = " ::: ";

// A value from outside as one line: every line break (CR LF counts as one,
// NEL, U+2028 and U+2029 too) and every other control character becomes a
// space, and trailing spaces go.
std::string oneLine(std::string_view utf8);

// A value from outside, shaped into a field: made oneLine, then cut after
// 35 characters, the width of a field. Replaced control characters are not
// counted; a cut is.
struct ShapedValue {
  std::string text;
  bool cut = false;
};
ShapedValue shapeFieldValue(std::string_view utf8);

// A value cut to fit its field, as the summary of an import names it.
struct CutValue {
  int line = 0;        // where its row or card begins in the file; 0 when not known
  std::string record;  // the first field of its record that is not empty
  int field = 0;       // 1 to 6
  std::string value;   // the whole value, oneLine
  bool operator==(const CutValue&) const = default;
};

// Whether the bytes are UTF-8 in which every sequence is well formed.
bool isWellFormedUtf8(std::string_view bytes);

// The two encodings a file from another program is read in.
enum class TextEncoding { kUtf8, kWindows1252 };

// What bytes say about their encoding: the well-formed UTF-8 sequences of
// two bytes or more, and the bytes outside ASCII that are no part of one.
// Text in Windows-1252 seldom forms a UTF-8 sequence (an accented letter
// would have to be followed by a byte of 0x80..0xBF), so the sequences
// outweigh the stray bytes only in UTF-8, even in UTF-8 with a few bytes
// broken.
struct Utf8Evidence {
  std::size_t sequences = 0;
  std::size_t strayBytes = 0;

  // UTF-8 unless there are more stray bytes than sequences.
  TextEncoding verdict() const {
    return strayBytes > sequences ? TextEncoding::kWindows1252 : TextEncoding::kUtf8;
  }
};
Utf8Evidence utf8EvidenceOf(std::string_view bytes);

// The encoding of a file, decided from its first bytes as they come: a
// file beginning with a UTF-8 byte order mark is UTF-8; otherwise the
// evidence of the kEvidenceBytes that begin at the first byte outside ASCII
// decides (of fewer when the file ends sooner). The ASCII bytes before that
// byte read the same in either encoding, and a file of ASCII alone is
// UTF-8. Looks at each byte once and keeps at most three of them.
class EncodingGuess {
 public:
  static constexpr std::size_t kEvidenceBytes = std::size_t{64} << 10;

  // The next bytes of the file.
  void see(std::string_view bytes);
  // The end of the file: decides with the evidence there is.
  void seeEnd();

  // The encoding, once decided.
  std::optional<TextEncoding> encoding() const { return encoding_; }
  // While undecided: the count of bytes from the start of the file that are
  // ASCII, which read the same whatever is decided.
  std::uint64_t asciiPrefix() const { return asciiPrefix_; }

 private:
  void decide(TextEncoding encoding) { encoding_ = encoding; }

  std::optional<TextEncoding> encoding_;
  std::string start_;  // the first three bytes, for the byte order mark
  std::uint64_t asciiPrefix_ = 0;
  bool gathering_ = false;    // the first byte outside ASCII has come
  std::size_t gathered_ = 0;  // bytes of evidence looked at
  std::string held_;          // the start of a sequence the next bytes may complete
  Utf8Evidence evidence_;
};

// UTF-8 from bytes in one of the two encodings, appended to out. In UTF-8
// each byte that is no part of a well-formed sequence becomes U+FFFD and is
// counted in replacedBytes. Windows-1252 (which agrees with ISO-8859-1
// outside 0x80..0x9F) maps every byte; the five bytes that code page leaves
// undefined become the control characters of the same number. Unless
// atEnd, the start of a UTF-8 sequence that the following bytes may
// complete is left; returns the count of bytes decoded.
std::size_t appendDecoded(std::string& out, std::string_view bytes, TextEncoding encoding, bool atEnd,
                          std::size_t& replacedBytes);
// All of the bytes, as appendDecoded at the end.
std::string decodedText(std::string_view bytes, TextEncoding encoding, std::size_t& replacedBytes);
std::string windows1252ToUtf8(std::string_view bytes);

// UTF-16, which some programs write their CSV and vCard files in, always
// beginning with a byte order mark: the two byte orders, and the one a
// file's first two bytes name, if any.
enum class ByteOrder { kLittleEndian, kBigEndian };
std::optional<ByteOrder> utf16ByteOrderMark(std::string_view start);

// UTF-16 made UTF-8 as its bytes come: fed in any pieces, it gives the text
// of the whole. Its byte order mark becomes UTF-8's. A surrogate without its
// other half, and an odd byte at the end, become U+FFFD and are counted.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(ByteOrder order) : order_(order) {}

  // Appends the UTF-8 of the bytes to out; a unit or a surrogate pair split
  // by the end of the bytes waits for the next ones.
  void decode(std::string_view bytes, std::string& out);
  // The end of the file: what waits becomes U+FFFD.
  void finish(std::string& out);
  // The units that were no character, read as U+FFFD.
  std::size_t replacedUnits() const { return replaced_; }

 private:
  void unit(char16_t unit, std::string& out);

  ByteOrder order_;
  std::string oddByte_;  // the first byte of a unit, or nothing
  char16_t lead_ = 0;    // a lead surrogate waiting for its trail, or 0
  std::size_t replaced_ = 0;
};

// A stored value as it goes to another program: well-formed UTF-8 without
// control characters or anything a reader may take for a line break. Each
// byte that is not well-formed UTF-8 becomes U+FFFD; each control character
// (a line break, CR LF counting as one, a tab, an escape, C1 controls with
// NEL among them) and each line or paragraph separator (U+2028, U+2029)
// becomes a space, as an import would make of it; trailing spaces go.
struct OutgoingCounts {
  std::size_t replacedBytes = 0;      // went out as U+FFFD
  std::size_t controlCharacters = 0;  // went out as spaces
  std::size_t lineSeparators = 0;     // U+2028 and U+2029, went out as spaces
};
std::string outgoingText(std::string_view stored, OutgoingCounts& counts);
// The same text without a copy where it is plain already: a view of stored,
// or else of scratch, which holds it made plain.
std::string_view outgoingView(std::string_view stored, std::string& scratch, OutgoingCounts& counts);

}  // namespace kivoran::records
