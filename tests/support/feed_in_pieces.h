// SPDX-License-Identifier: MIT
// A reader fed its input in pieces, as a stream brings it, so that a test
// or a fuzz target checks a streaming reader against the whole read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace kivoran::testing {

// The sizes of the pieces: all the same, or from 1 to 64 drawn from the
// input itself, the same for the same input.
class PieceSizes {
 public:
  static PieceSizes fixed(std::size_t size) { return PieceSizes(size); }
  static PieceSizes drawnFrom(std::string_view bytes) {
    PieceSizes sizes(0);
    for (const char c : bytes)
      sizes.state_ = (sizes.state_ ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return sizes;
  }

  std::size_t next() {
    if (fixed_ > 0) return fixed_;
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return 1 + state_ % 64;
  }

 private:
  explicit PieceSizes(std::size_t fixed) : fixed_(fixed) {}

  std::size_t fixed_;
  std::uint64_t state_ = 0xCBF29CE484222325ull;
};

// Feeds reader each piece of bytes in order, then finishes it; take(reader)
// after each piece and after the end collects what it handed out.
template <typename Reader, typename Take>
void feedInPieces(Reader& reader, std::string_view bytes, PieceSizes sizes, Take&& take) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t size = sizes.next();
    reader.feed(bytes.substr(at, size));
    take(reader);
    at += size;
  }
  reader.finish();
  take(reader);
}

// The records a reader of contacts hands out, fed the bytes in pieces.
template <typename Reader>
auto recordsFedInPieces(Reader& reader, std::string_view bytes, PieceSizes sizes) {
  decltype(reader.takeRecords()) records;
  feedInPieces(reader, bytes, sizes, [&](Reader& fed) {
    for (auto& record : fed.takeRecords()) records.push_back(std::move(record));
  });
  return records;
}

}  // namespace kivoran::testing
