#pragma once
// The six fields of a contact as they travel to and from other programs:
// which vCard property a field of a given name travels as, how field names
// compare, and how a value from outside is shaped into a field. The CSV and
// vCard units both build on this; the table of property names lives here
// only.
//
// Promises: pure functions of their arguments; every text returned is
// well-formed UTF-8 when the text given was. Never touches a file, the
// table or the settings, and never throws except std::bad_alloc.
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kivoran::records {

// The values of fields 1 to 6 of one record, without the filling spaces.
using ContactValues = std::array<std::string, 6>;
// The names of fields 1 to 6, as the settings give them.
using ContactFieldNames = std::array<std::string, 6>;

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

// Windows-1252 (which agrees with ISO-8859-1 outside 0x80..0x9F) as UTF-8.
// The five bytes that code page leaves undefined become the control
// characters of the same number.
std::string windows1252ToUtf8(std::string_view bytes);

// The bytes themselves when they are well-formed UTF-8, else the bytes read
// as Windows-1252: what a file from another program most often holds when
// it is not UTF-8.
std::string utf8OrWindows1252(std::string_view bytes);

}  // namespace kivoran::records
