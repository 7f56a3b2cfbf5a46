// SPDX-License-Identifier: MIT
#include "store/packed_texts.h"

#include <cstddef>

namespace kivoran::records {

// Each text goes out behind its byte count, and the reader cuts by that count alone, so digits or
// colons inside a text are never taken for structure; unpackTexts gives up the whole list at the
// first broken entry.
void appendPacked(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

std::string packTexts(std::span<const std::string> texts) {
  std::string out;
  for (const std::string& text : texts) appendPacked(out, text);
  return out;
}

std::optional<std::string_view> PackedReader::next() {
  std::size_t length = 0, at = 0;
  // At most nine digits: no text this program packs is a gigabyte long.
  while (at < rest_.size() && at < 10 && rest_[at] >= '0' && rest_[at] <= '9')
    length = length * 10 + static_cast<std::size_t>(rest_[at++] - '0');
  if (at == 0 || at == 10 || at >= rest_.size() || rest_[at] != ':') return std::nullopt;
  // at is below the size here, so the subtraction cannot wrap.
  if (rest_.size() - at - 1 < length) return std::nullopt;
  const std::string_view text = rest_.substr(at + 1, length);
  // Reached only on success: a broken entry leaves rest_ as it was, so atEnd() stays false.
  rest_.remove_prefix(at + 1 + length);
  return text;
}

std::optional<std::vector<std::string>> unpackTexts(std::string_view packed) {
  std::vector<std::string> texts;
  PackedReader reader(packed);
  while (!reader.atEnd()) {
    const std::optional<std::string_view> text = reader.next();
    if (!text) return std::nullopt;
    texts.emplace_back(*text);
  }
  return texts;
}

}  // namespace kivoran::records
