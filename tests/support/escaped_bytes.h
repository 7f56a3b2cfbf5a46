// SPDX-License-Identifier: MIT
#pragma once
// Bytes as a C string literal would spell them, so that a failure message
// shows CR, LF, NUL, tabs and other control bytes. Long texts are cut in the
// middle, so that a case of a huge line still gives a readable message.
#include <cstdio>
#include <string>
#include <string_view>

namespace kivoran::testing {

inline std::string escapedBytes(std::string_view bytes, std::size_t maxShown = 200) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.size() > maxShown && i == maxShown / 2) {
      out += "\"...(" + std::to_string(bytes.size() - maxShown) + " bytes)...\"";
      i = bytes.size() - maxShown / 2;
    }
    const char c = bytes[i];
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", byte);
          out += hex;
        } else {
          out += c;
        }
      }
    }
  }
  return out + "\"";
}

}  // namespace kivoran::testing
