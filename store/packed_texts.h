// SPDX-License-Identifier: MIT
#pragma once
// Several texts kept as one, each as its length in decimal, a colon and its
// bytes ("3:Ann0:5:Baker"), so that any byte may stand in any of them. How
// the sync state keeps the six fields of a record and how a sync keeps what
// it plans to do.
//
// Promises: pure functions; unpackTexts never throws but std::bad_alloc and
// takes any bytes (a data file is outside input).
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivoran::records {

void appendPacked(std::string& out, std::string_view text);
std::string packTexts(std::span<const std::string> texts);

// The texts, or nothing when the bytes are not such a list.
std::optional<std::vector<std::string>> unpackTexts(std::string_view packed);

// Reads packed texts one by one.
class PackedReader {
 public:
  explicit PackedReader(std::string_view packed) : rest_(packed) {}
  // The next text; nothing when the list has ended or is broken.
  std::optional<std::string_view> next();
  bool atEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace kivoran::records
