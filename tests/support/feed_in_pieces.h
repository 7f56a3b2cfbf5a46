// SPDX-License-Identifier: MIT
// Input fed to a reader in pieces of sizes drawn from the input itself, so
// that a fuzz target checks a streaming reader against the whole read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kivoran::fuzz {

// Piece sizes from 1 to 64, the same for the same input.
class PieceSizes {
 public:
  explicit PieceSizes(std::string_view bytes) {
    for (const char c : bytes) state_ = (state_ ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  }
  std::size_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return 1 + state_ % 64;
  }

 private:
  std::uint64_t state_ = 0xCBF29CE484222325ull;
};

// Calls feed with each piece of bytes in order.
template <typename Feed>
void feedInPieces(std::string_view bytes, Feed&& feed) {
  PieceSizes sizes(bytes);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t size = sizes.next();
    feed(bytes.substr(at, size));
    at += size;
  }
}

}  // namespace kivoran::fuzz
