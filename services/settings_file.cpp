// SPDX-License-Identifier: MIT
#include "services/settings_file.h"

#include <string>

#include "base/control_characters.h"
#include "base/failure.h"
#include "base/files.h"

namespace kivoran {

namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';

// Reads settings values one after another from the start of the bytes.
class ValueReader {
 public:
  explicit ValueReader(std::string_view bytes) : bytes_(bytes) {}

  std::string next() {
    skipSpaces();
    if (atEnd()) throw Failure(error::kInputPastEnd);
    return peek() == kQuote ? readQuoted() : readUnquoted();
  }

  // The last value ended at the end of the bytes, not at its delimiter.
  bool ranToTheEnd() const { return ranToTheEnd_; }

 private:
  bool atEnd() const { return pos_ >= bytes_.size(); }
  char peek() const { return bytes_[pos_]; }

  void skipSpaces() {
    while (!atEnd() && peek() == ' ') ++pos_;
  }

  // A CR ends a line; an LF right after it belongs to the same line end.
  void consumeLineEnd() {
    ++pos_;
    if (!atEnd() && peek() == kLf) ++pos_;
  }

  // Up to the next double quote, separators included. A missing closing
  // quote lets the value run to the end of the file.
  std::string readQuoted() {
    ++pos_;
    std::string value;
    while (!atEnd() && peek() != kQuote) {
      if (peek() != kNul) value += peek();
      ++pos_;
    }
    ranToTheEnd_ = atEnd();
    if (atEnd()) return value;
    ++pos_;
    skipSpaces();
    // Anything but a separator stays to begin the next value.
    if (!atEnd() && peek() == kComma) {
      ++pos_;
    } else if (!atEnd() && peek() == kCr) {
      consumeLineEnd();
    }
    return value;
  }

  // Up to the next comma or CR. LF and NUL are dropped before trimming, so
  // they count as absent: "\n\ta" reads as "a".
  std::string readUnquoted() {
    std::string value;
    while (!atEnd() && peek() != kComma && peek() != kCr) {
      if (peek() != kLf && peek() != kNul) value += peek();
      ++pos_;
    }
    ranToTheEnd_ = atEnd();
    if (!atEnd()) {
      if (peek() == kComma) {
        ++pos_;
      } else {
        consumeLineEnd();
      }
    }
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = value.find_last_not_of(' ');
    return value.substr(first, last - first + 1);
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool ranToTheEnd_ = false;
};

void appendQuoted(std::string& line, std::string_view value) {
  line += kQuote;
  line += value;
  line += kQuote;
}

}  // namespace

SettingsValues readSettingsValues(std::string_view bytes, bool fileGoesOn) {
  ValueReader reader(bytes);
  SettingsValues values;
  for (auto& value : values) value = reader.next();
  if (fileGoesOn && reader.ranToTheEnd()) throw Failure(error::kInputPastEnd);
  return values;
}

SettingsValues readSettingsFile(const std::filesystem::path& path) {
  bool cut = false;
  const std::string bytes = readFileStart(path, kSettingsReadLimit, cut);
  return readSettingsValues(bytes, cut);
}

std::string writeSettingsLine(const FieldNames& names, std::string_view port) {
  std::string line;
  for (const auto& name : names) {
    appendQuoted(line, name);
    line += kComma;
  }
  appendQuoted(line, port);
  line += "\r\n";
  return line;
}

}  // namespace kivoran
