// SPDX-License-Identifier: MIT
// Fuzz target of the UTF-16 decoder an import reads UTF-16 files with.
//
// `make fuzz` builds and runs it; once built, on its own:
//   build-fuzz/fuzz/kivoran_utf16_fuzz fuzz/corpus/utf16
//
// The first byte of the input picks the byte order, the rest is the file.
// Checks that the text is well-formed UTF-8, that the decoder fed the bytes
// in pieces (of sizes drawn from the input itself) gives the text and the
// count of the whole, and that UTF-16 without a unit replaced encodes back
// to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "formats/contact_fields.h"

namespace {

using namespace kivoran::records;

#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

std::string encoded(std::u32string_view text, ByteOrder order) {
  std::string bytes;
  const auto unit = [&](char32_t u) {
    const auto high = static_cast<char>(u >> 8);
    const auto low = static_cast<char>(u & 0xFF);
    bytes += order == ByteOrder::kLittleEndian ? std::string{low, high} : std::string{high, low};
  };
  for (const char32_t c : text) {
    if (c < 0x10000) {
      unit(c);
    } else {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ByteOrder order = (data[0] & 1) != 0 ? ByteOrder::kBigEndian : ByteOrder::kLittleEndian;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  Utf16Decoder whole(order);
  std::string text;
  whole.decode(bytes, text);
  whole.finish(text);
  require(isWellFormedUtf8(text));

  Utf16Decoder pieces(order);
  std::string again;
  std::size_t piece = 1 + data[0] % 7;
  for (std::size_t at = 0; at < bytes.size(); at += piece, piece = 1 + (piece * 5 + 3) % 7)
    pieces.decode(bytes.substr(at, piece), again);
  pieces.finish(again);
  require(again == text);
  require(pieces.replacedUnits() == whole.replacedUnits());

  if (whole.replacedUnits() == 0) require(encoded(kivoran::toUtf32(text), order) == bytes);
  return 0;
}
