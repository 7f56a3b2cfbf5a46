#pragma once
// Bytes as a C string literal would spell them, so that a failure message
// shows CR, LF, tabs and stray bytes.
#include <cstdio>
#include <string>
#include <string_view>

namespace kivoran::testing {

inline std::string escapedBytes(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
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
