// SPDX-License-Identifier: MIT
#pragma once
// The program's record buffer: the six text fields of one contact, each
// exactly 35 characters wide, numbered 1 to 6 in column order (Nam, Tel,
// Notes, F4, F5, F6). Text is UTF-8; a character is one code point (a byte
// that is not well-formed UTF-8 counts as one character).
#include <array>
#include <string>
#include <string_view>

namespace kivoran::records {

// Text as a field stores it (setField, then storedField): its first 35
// characters, without trailing spaces; a view of utf8.
std::string_view storedFieldText(std::string_view utf8);

class PeopleRecord {
 public:
  static constexpr int kFieldCount = 6;
  static constexpr std::size_t kFieldWidth = 35;

  // A new buffer is all zero: every field is empty and reads as spaces.
  PeopleRecord() = default;

  // Field n (1..6) as 35 characters, filling spaces included; a zero field
  // reads as 35 spaces. Throws std::out_of_range for another n.
  std::string field(int n) const;

  // The field as the data file stores it: without its trailing spaces (a zero
  // field stores as the empty text).
  std::string storedField(int n) const;

  // True while field n has never been set since the buffer was made zero.
  bool isZero(int n) const;

  // Puts text into field n: its first 35 characters, padded with spaces to
  // 35; longer text is cut without notice.
  void setField(int n, std::string_view utf8);

  // Makes every field zero again.
  void clear();

  bool operator==(const PeopleRecord&) const = default;

 private:
  static std::size_t slot(int n);

  // Each field holds exactly 35 characters, or is empty while zero.
  std::array<std::string, kFieldCount> fields_;
};

}  // namespace kivoran::records
