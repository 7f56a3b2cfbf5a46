// SPDX-License-Identifier: MIT
// Fuzz target of the help topic reader. The first byte picks the topic
// (0 to 7), the rest is the help file. Checks that no text line holds a NUL,
// byte 26 or a CR that could have ended it; that the lines are, in order,
// pieces of the file as it reads with NULs dropped; and that reading the file
// in pieces gives the same lines and outcome as reading it whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "services/help_topic.h"

namespace {

using kivoran::HelpTopicReader;
using kivoran::TopicEnd;

struct TopicRead {
  std::vector<std::string> lines;
  TopicEnd end;
  bool operator==(const TopicRead&) const = default;
};

void check(bool condition) {
  if (!condition) std::abort();
}

TopicRead readInPieces(std::string_view file, int topic, std::size_t pieceSize) {
  TopicRead read{{}, TopicEnd::notFound};
  HelpTopicReader reader(
      topic, [&](std::string_view line) { read.lines.emplace_back(line); }, kivoran::helpLineEndOf(file));
  for (std::size_t pos = 0; pos < file.size() && reader.wantsMore(); pos += pieceSize)
    reader.feed(file.substr(pos, pieceSize));
  read.end = reader.finish();
  return read;
}

void checkLine(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    check(line[i] != '\0' && line[i] != '\x1A');
    // A CR stays in a line only right after an LF of the text.
    if (line[i] == '\r') check(i > 0 && line[i - 1] == '\n');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int topic = data[0] % 8;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

  TopicRead whole{{}, TopicEnd::notFound};
  whole.end =
      kivoran::readHelpTopic(file, topic, [&](std::string_view line) { whole.lines.emplace_back(line); });

  // The file up to byte 26, NULs dropped: every line is found in it, in order.
  std::string text;
  for (const char byte : file.substr(0, file.find('\x1A'))) {
    if (byte != '\0') text += byte;
  }
  std::size_t searchFrom = 0;
  for (const auto& line : whole.lines) {
    checkLine(line);
    const auto at = text.find(line, searchFrom);
    check(at != std::string::npos);
    searchFrom = at + line.size();
  }
  if (whole.end == TopicEnd::notFound) check(whole.lines.empty());
  if (topic == 0) check(whole.end == TopicEnd::notFound);

  for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{3}, std::size_t{64}})
    check(readInPieces(file, topic, pieceSize) == whole);
  return 0;
}
