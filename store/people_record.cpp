// SPDX-License-Identifier: MIT
#include "store/people_record.h"

#include <stdexcept>

#include "base/ascii.h"
#include "store/text_compare.h"

namespace kivoran::records {

// Cuts and pads text by characters while holding it as UTF-8 bytes. Setting a field pads it to
// full width; storing strips the trailing spaces again, and storedFieldText gives that same result
// without a record. An empty string inside the buffer means zero, which reads as spaces.
std::string_view storedFieldText(std::string_view utf8) {
  if (utf8.size() <= PeopleRecord::kFieldWidth) return withoutTrailingSpaces(utf8);  // no more characters
  std::size_t bytes = 0;
  for (std::size_t characters = 0; bytes < utf8.size() && characters < PeopleRecord::kFieldWidth;
       ++characters)
    bytes += decodeCharacter(utf8, bytes).length;
  return withoutTrailingSpaces(utf8.substr(0, bytes));
}

std::size_t PeopleRecord::slot(int n) {
  if (n < 1 || n > kFieldCount) {
    throw std::out_of_range("PeopleRecord has no field " + std::to_string(n));
  }
  return static_cast<std::size_t>(n - 1);
}

std::string PeopleRecord::field(int n) const {
  const std::string& text = fields_[slot(n)];
  return text.empty() ? std::string(kFieldWidth, ' ') : text;
}

std::string PeopleRecord::storedField(int n) const {
  return std::string(withoutTrailingSpaces(fields_[slot(n)]));
}

// setField pads even an empty text to 35 spaces, so only an untouched or cleared field is empty.
bool PeopleRecord::isZero(int n) const { return fields_[slot(n)].empty(); }

void PeopleRecord::setField(int n, std::string_view utf8) {
  std::string& text = fields_[slot(n)];
  std::size_t bytes = 0;
  std::size_t characters = 0;
  while (bytes < utf8.size() && characters < kFieldWidth) {
    bytes += decodeCharacter(utf8, bytes).length;
    ++characters;
  }
  text.assign(utf8.substr(0, bytes));
  // Padding counts characters, not bytes: "Zoë", 3 characters in 4 bytes, gets 32 spaces and takes
  // 36 bytes.
  text.append(kFieldWidth - characters, ' ');
}

void PeopleRecord::clear() { fields_ = {}; }

}  // namespace kivoran::records
