// SPDX-License-Identifier: MIT
// The help file delivered with the program, read through the topic reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "services/help_topic.h"

namespace kivoran {
namespace {

namespace fs = std::filesystem;

constexpr int kTopicCount = 6;
constexpr int kInvoiceTopic = 6;
// The help viewer's text box is 69 columns wide: its two border columns
// and its scroll bar leave 66 for the text.
constexpr std::size_t kViewerWidth = 66;
constexpr std::size_t kInvoiceWidth = 78;  // fits a printed line of 80

const fs::path kHelpFile = fs::path(KIVORAN_SOURCE_DIR) / "KIVORAN.HLP";

struct Topic {
  std::vector<std::string> lines;
  TopicEnd end;
};

Topic readTopic(int number) {
  Topic topic{};
  topic.end =
      readHelpTopicFile(kHelpFile, number, [&](std::string_view line) { topic.lines.emplace_back(line); });
  return topic;
}

TEST(DeliveredHelpFile, HoldsSixCompleteTopicsAndNoMore) {
  for (int number = 1; number <= kTopicCount; ++number) {
    const auto topic = readTopic(number);
    EXPECT_EQ(topic.end, TopicEnd::complete) << "topic " << number << " has no end line";
    EXPECT_GE(topic.lines.size(), 10u) << "topic " << number << " is nearly empty";
  }
  EXPECT_EQ(readTopic(kTopicCount + 1).end, TopicEnd::notFound);
}

TEST(DeliveredHelpFile, IsPrintableAsciiWithCrLfLineEnds) {
  const auto bytes = readWholeFile(kHelpFile);
  ASSERT_FALSE(bytes.empty());
  EXPECT_TRUE(bytes.ends_with("\r\n"));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "CR without LF at byte " << i;
    } else if (byte == '\n') {
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF without CR at byte " << i;
    } else {
      EXPECT_TRUE(byte >= 32 && byte < 127) << "byte " << int{byte} << " at " << i;
    }
  }
}

TEST(DeliveredHelpFile, TopicsFitTheViewerAndTheInvoiceFitsThePaper) {
  for (int number = 1; number <= kTopicCount; ++number) {
    const std::size_t width = number == kInvoiceTopic ? kInvoiceWidth : kViewerWidth;
    for (const auto& line : readTopic(number).lines)
      EXPECT_LE(line.size(), width) << "topic " << number << ": " << line;
  }
}

// A line of a topic that begins with ">" would end it early and drop the
// lines after it: every line of the file is a start line, an end line or
// text of a topic, but for the lines before the first topic and the one
// empty line between two topics.
TEST(DeliveredHelpFile, NoLineFallsBetweenTopics) {
  const auto bytes = readWholeFile(kHelpFile);
  std::vector<std::string> fileLines;
  for (std::size_t start = 0; start < bytes.size();) {
    const auto end = bytes.find("\r\n", start);
    fileLines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  std::size_t preface = 0;
  while (preface < fileLines.size() && !fileLines[preface].starts_with("<")) ++preface;
  std::size_t inTopics = 0;
  for (int number = 1; number <= kTopicCount; ++number) inTopics += readTopic(number).lines.size() + 2;
  const std::size_t blankBetween = kTopicCount - 1;
  EXPECT_EQ(preface + inTopics + blankBetween, fileLines.size());
}

}  // namespace
}  // namespace kivoran
