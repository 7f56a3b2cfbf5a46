#pragma once
// The six fields of a contact as they travel to and from other programs:
// which vCard property a field of a given name travels as, how field names
// compare, how a value from outside is shaped into a field and one going
// out made plain text, and which encoding a file from outside is in. The
// CSV and vCard units both build on this; the table of property names lives
// here only.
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
#include <stdexcept>
#include <string>
#include <string_view>

namespace kivoran::records {

// The values of fields 1 to 6 of one record, without the filling spaces.
using ContactValues = std::array<std::string, 6>;
// The names of fields 1 to 6, as the settings give them.
using ContactFieldNames = std::array<std::string, 6>;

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

// The property a field of this name travels as ("Phone" → TEL, "Mobile" →
// TEL with type cell), or nothing when the name is not a common property
// name and the field travels as a field of its own.
std::optional<ContactProperty> propertyForFieldName(std::string_view name);

// A value from outside, shaped into a field: every line break (CR LF counts
// as one) and every other control character becomes a space, trailing
// spaces go, and what is left is cut after 35 characters, the width of a
// field. Replaced control characters are not counted; a cut is.
struct ShapedValue {
  std::string text;
  bool cut = false;
};
ShapedValue shapeFieldValue(std::string_view utf8);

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

// A stored value as it goes to another program: well-formed UTF-8 without
// control characters. Each byte that is not well-formed UTF-8 becomes
// U+FFFD; each control character (a line break, CR LF counting as one, a
// tab, an escape, C1 controls) becomes a space, as an import would make of
// it; trailing spaces go.
struct OutgoingCounts {
  std::size_t replacedBytes = 0;      // went out as U+FFFD
  std::size_t controlCharacters = 0;  // went out as spaces
};
std::string outgoingText(std::string_view stored, OutgoingCounts& counts);
// The same text without a copy where it is plain already: a view of stored,
// or else of scratch, which holds it made plain.
std::string_view outgoingView(std::string_view stored, std::string& scratch, OutgoingCounts& counts);

}  // namespace kivoran::records
