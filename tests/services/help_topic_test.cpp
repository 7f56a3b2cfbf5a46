// SPDX-License-Identifier: MIT
#include "services/help_topic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/failure.h"
#include "support/escaped_bytes.h"
#include "support/temp_folder.h"

namespace kivoran {

// GoogleTest finds this printer by argument-dependent lookup, so it stands in kivoran and outside
// the unnamed namespace. Without it a failed comparison would not show the outcome by name.
void PrintTo(TopicEnd end, std::ostream* out) {
  switch (end) {
    case TopicEnd::complete: *out << "complete"; break;
    case TopicEnd::noEndLine: *out << "noEndLine"; break;
    case TopicEnd::notFound: *out << "notFound"; break;
  }
}

namespace {

using namespace std::string_literals;
using testing::escapedBytes;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Holds what one read gives: the lines handed to the sink, in order, and the outcome returned at
// the end. The defaulted comparison covers both, so a test that expects no lines also fails when
// the outcome is right but a stray line came through.
struct TopicRead {
  Lines lines;
  TopicEnd end;
  bool operator==(const TopicRead&) const = default;
};

// Lines in these tests hold CR, LF, NUL and bytes that are not UTF-8, so each is escaped before it
// goes into a failure message.
void PrintTo(const TopicRead& read, std::ostream* out) {
  *out << "{";
  for (const auto& line : read.lines) *out << escapedBytes(line) << ", ";
  // The qualified name picks the printer for TopicEnd; this function has the same name.
  kivoran::PrintTo(read.end, out);
  *out << "}";
}

// Reads the bytes in one call. The sink builds a std::string from each view, so the result does
// not depend on how long the reader's view stays valid.
TopicRead readFromMemory(std::string_view bytes, int topic) {
  TopicRead read{};
  read.end = readHelpTopic(bytes, topic, [&](std::string_view line) { read.lines.emplace_back(line); });
  return read;
}

// The same file handed to the reader in pieces of `pieceSize` bytes.
TopicRead readInPieces(std::string_view bytes, int topic, std::size_t pieceSize) {
  TopicRead read{};
  // The line end is worked out from all the bytes before the first piece is fed. A piece alone
  // could not settle it, because a CR further on makes LF plain text for the lines before it as
  // well.
  HelpTopicReader reader(
      topic, [&](std::string_view line) { read.lines.emplace_back(line); }, helpLineEndOf(bytes));
  // The last piece may be shorter, as substr stops at the end: 7 bytes in pieces of 3 go in as 3,
  // 3 and 1. An empty file feeds nothing, and the outcome then comes from finish() alone.
  for (std::size_t pos = 0; pos < bytes.size() && reader.wantsMore(); pos += pieceSize)
    reader.feed(bytes.substr(pos, pieceSize));
  // Has to follow the last piece: a last line without a line end, such as "b" in "<\na\nb", is not
  // known to be whole until the input is over.
  read.end = reader.finish();
  return read;
}

// An exception from the file reader passes through to the test, and the lines gathered so far are
// lost with it.
TopicRead readFromFile(const fs::path& path, int topic) {
  TopicRead read{};
  read.end = readHelpTopicFile(path, topic, [&](std::string_view line) { read.lines.emplace_back(line); });
  return read;
}

// One row of the table. The file is a std::string because some rows hold NUL bytes; their literals
// carry the s suffix, without which the text would stop at the first NUL.
struct TopicCase {
  const char* what;
  std::string file;
  int topic;
  TopicRead expected;
};

// A file of seven lines: two topics, the first with an indented line.
const std::string kSevenLines = "<General\r\nFirst line\r\n  indented\r\n>\r\n<Second\r\nOnly line\r\n>\r\n";
// Longer than the largest piece size tried below, 4096 bytes, so in those reads the line is spread
// over at least 25 pieces.
const std::string kLongLine(100'000, 'x');

// Built at the first call and shared by the tests that walk through it. Some literals are split in
// two, as in "ab\x1A" "cd", because a hex escape takes in every hex digit that follows: unsplit,
// the c and d would become part of the escape.
const std::vector<TopicCase>& topicCases() {
  // Topics are counted by the start lines met while searching. In the row with "<inner", topic 1
  // keeps that line as text, yet a search for topic 2 counts it as the second start and yields
  // "b". In the row where one CR stands among LFs, the start line ends at CR LF and the rest,
  // "a\nb\n>\n", is a single line, so the ">" in it ends nothing.
  static const std::vector<TopicCase> cases = {
      {"seven lines, topic 1", kSevenLines, 1, {{"First line", "  indented"}, TopicEnd::complete}},
      {"seven lines, topic 2", kSevenLines, 2, {{"Only line"}, TopicEnd::complete}},
      {"seven lines, topic 3", kSevenLines, 3, {{}, TopicEnd::notFound}},
      {"topic 0 is never found", kSevenLines, 0, {{}, TopicEnd::notFound}},
      {"a negative topic is never found", kSevenLines, -1, {{}, TopicEnd::notFound}},
      {"empty file", "", 1, {{}, TopicEnd::notFound}},

      // Start and end lines.
      {"an indented start line counts", "   <Title\r\ntext\r\n>\r\n", 1, {{"text"}, TopicEnd::complete}},
      {"an indented end line ends the topic",
       "<\r\ntext\r\n    > anything\r\nafter\r\n",
       1,
       {{"text"}, TopicEnd::complete}},
      {"a tab before < is text of the topic being read",
       "<\r\n\t<not a start\r\n>\r\n",
       1,
       {{"\t<not a start"}, TopicEnd::complete}},
      {"a tab before < is no start line while searching",
       "<\r\n>\r\n\t<skipped\r\nx\r\n>\r\n<\r\nfound\r\n>",
       2,
       {{"found"}, TopicEnd::complete}},
      {"a tab before > is text, not an end line", "<\r\n\t>\r\n>\r\n", 1, {{"\t>"}, TopicEnd::complete}},
      {"end line right after the start line",
       "<Empty\r\n>\r\n<Next\r\nx\r\n>\r\n",
       1,
       {{}, TopicEnd::complete}},
      {"a < line inside a topic is its text",
       "<One\r\na\r\n<inner\r\nb\r\n>\r\n",
       1,
       {{"a", "<inner", "b"}, TopicEnd::complete}},
      {"a < line inside a topic counts while searching",
       "<One\r\na\r\n<inner\r\nb\r\n>\r\n<Three\r\nc\r\n>\r\n",
       2,
       {{"b"}, TopicEnd::complete}},
      {"lines outside topics and end lines met while searching are ignored",
       "preface\r\n>\r\n<One\r\n>\r\nbetween\r\n> stray\r\n<Two\r\nkept\r\n>\r\n",
       2,
       {{"kept"}, TopicEnd::complete}},
      {"the last topic without an end line",
       "<One\r\n>\r\n<Two\r\nlast\r\nlines",
       2,
       {{"last", "lines"}, TopicEnd::noEndLine}},
      {"a start line alone at the end of the file", "<One", 1, {{}, TopicEnd::noEndLine}},

      // Lines as they stand.
      {"an empty line inside a topic", "<\r\na\r\n\r\nb\r\n>\r\n", 1, {{"a", "", "b"}, TopicEnd::complete}},
      {"spaces only are text, kept whole",
       "<\r\n   \r\n  x  \r\n>\r\n",
       1,
       {{"   ", "  x  "}, TopicEnd::complete}},
      {"CR alone ends a line", "<\rone\rtwo\r>\r", 1, {{"one", "two"}, TopicEnd::complete}},
      {"two CRs make an empty line", "<\r\na\r\r\nb\r\n>", 1, {{"a", "", "b"}, TopicEnd::complete}},
      {"an LF alone is text", "<\r\na\nb\r\n>\r\n", 1, {{"a\nb"}, TopicEnd::complete}},
      {"a CR right after a lone LF is text too", "<\r\na\n\rb\r\n>\r\n", 1, {{"a\n\rb"}, TopicEnd::complete}},
      {"only the first CR after a lone LF is text",
       "<\r\na\n\r\r\n>\r\n",
       1,
       {{"a\n\r"}, TopicEnd::complete}},
      {"an LF after a text CR is text", "<\r\na\n\r\nb\r\n>\r\n", 1, {{"a\n\r\nb"}, TopicEnd::complete}},
      {"LF CR at the start of a line is text", "<\r\n\n\rx\r\n>\r\n", 1, {{"\n\rx"}, TopicEnd::complete}},
      {"a second LF after CR LF is text", "<\r\n\nx\r\n>\r\n", 1, {{"\nx"}, TopicEnd::complete}},
      {"an LF alone before < makes no start line", "\n<\r\n<\r\nx\r\n>", 1, {{"x"}, TopicEnd::complete}},
      {"NUL bytes are dropped", "<\r\na\0b\0\r\n\0>\r\n"s, 1, {{"ab"}, TopicEnd::complete}},
      {"a NUL between CR and LF does not part them", "<\r\0\na\r\n>\r\n"s, 1, {{"a"}, TopicEnd::complete}},
      {"a NUL before < keeps the start line", "\0<\r\nx\r\n>"s, 1, {{"x"}, TopicEnd::complete}},
      {"byte 26 ends the file",
       "<One\r\na\r\n\x1A\r\n>\r\n<Two\r\nb\r\n>\r\n",
       1,
       {{"a"}, TopicEnd::noEndLine}},
      {"nothing after byte 26 is read", "<One\r\n>\r\n\x1A<Two\r\nb\r\n>\r\n", 2, {{}, TopicEnd::notFound}},
      {"a line cut by byte 26 is still a line",
       "<\r\nab\x1A"
       "cd\r\n",
       1,
       {{"ab"}, TopicEnd::noEndLine}},
      {"an end line cut by byte 26 still ends the topic", "<\r\na\r\n>\x1A", 1, {{"a"}, TopicEnd::complete}},
      {"CR LF at the very end adds no line", "<\r\nlast\r\n", 1, {{"last"}, TopicEnd::noEndLine}},
      {"UTF-8 and other bytes pass through",
       "<\r\nStra\xC3\x9F"
       "e \xFF\t\x7F\r\n>",
       1,
       {{"Stra\xC3\x9F"
         "e \xFF\t\x7F"},
        TopicEnd::complete}},
      {"a line of 100,000 characters",
       "<\r\n" + kLongLine + "\r\n>\r\n",
       1,
       {{kLongLine}, TopicEnd::complete}},

      // A file without a CR: edited on this system, its lines end at LF.
      {"LF line ends",
       "<General\nFirst line\n  indented\n>\n<Second\nOnly\n>\n",
       2,
       {{"Only"}, TopicEnd::complete}},
      {"LF line ends, an empty line", "<\na\n\nb\n>", 1, {{"a", "", "b"}, TopicEnd::complete}},
      {"LF line ends, the last line without one", "<\na\nb", 1, {{"a", "b"}, TopicEnd::noEndLine}},
      {"LF line ends with NUL bytes", "<\na\0\n\0>\n"s, 1, {{"a"}, TopicEnd::complete}},
      {"LF line ends, a CR after byte 26 does not count", "<\na\n>\n\x1A\r", 1, {{"a"}, TopicEnd::complete}},
      {"one CR anywhere keeps LF as text", "<\r\na\nb\n>\n", 1, {{"a\nb\n>\n"}, TopicEnd::noEndLine}},
      {"a start line of 100,000 characters", "<" + kLongLine + "\r\nx\r\n>", 1, {{"x"}, TopicEnd::complete}},
  };
  return cases;
}

TEST(HelpTopicReader, ReadsEveryCaseOfTheTable) {
  for (const auto& topicCase : topicCases()) {
    // All rows fail at the same source line, so the trace tells which row it was and shows its
    // bytes.
    SCOPED_TRACE(std::string(topicCase.what) + ", topic " + std::to_string(topicCase.topic) + ": " +
                 escapedBytes(topicCase.file));
    EXPECT_EQ(readFromMemory(topicCase.file, topicCase.topic), topicCase.expected);
  }
}

// A file read in pieces gives what it gives whole, wherever the pieces part
// a CR from its LF, a line from its end or the marks from their lines.
TEST(HelpTopicReader, PiecesOfAnySizeReadLikeTheWholeFile) {
  for (const auto& topicCase : topicCases()) {
    // Size 1 parts every CR from its LF. Size 2 cuts "<\r\nx" into "<\r" and "\nx", while 3 and 7
    // move the cuts elsewhere. With 4096 the short files go in as one piece and the long lines are
    // still cut.
    for (const std::size_t pieceSize : {1u, 2u, 3u, 7u, 4096u}) {
      SCOPED_TRACE(std::string(topicCase.what) + ", pieces of " + std::to_string(pieceSize));
      EXPECT_EQ(readInPieces(topicCase.file, topicCase.topic, pieceSize), topicCase.expected);
    }
  }
}

TEST(HelpTopicReader, StopsTakingBytesAtTheEndLine) {
  // The sink drops the lines: what counts here is the value feed() returns and the outcome.
  HelpTopicReader reader(1, [](std::string_view) {});
  EXPECT_TRUE(reader.feed("<\r\ntext\r\n"));
  // The end line and a new start line come in one piece. The reader refuses more bytes after the
  // first, and the "<more" behind it must not change the outcome that finish() reports.
  EXPECT_FALSE(reader.feed(">\r\n<more"));
  EXPECT_EQ(reader.finish(), TopicEnd::complete);
}

class HelpTopicFile : public ::testing::Test {
 protected:
  // Binary mode keeps CR and LF as given. The stream is a temporary, so it is flushed and closed
  // at the end of its statement, before a test reads the path.
  fs::path write(std::string_view name, std::string_view bytes) {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Counts this process's descriptors in Linux's /proc/self/fd. The folder being listed holds a
  // descriptor of its own, which is in both counts compared below and so cancels out.
  static std::size_t openFileCount() {
    const auto entries = fs::directory_iterator("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
  }

  testing::TempFolder folder_;
};

TEST_F(HelpTopicFile, ReadsTopicsFromAFile) {
  const auto path = write("KIVORAN.HLP", kSevenLines);
  EXPECT_EQ(readFromFile(path, 1), (TopicRead{{"First line", "  indented"}, TopicEnd::complete}));
  EXPECT_EQ(readFromFile(path, 2), (TopicRead{{"Only line"}, TopicEnd::complete}));
  EXPECT_EQ(readFromFile(path, 3), (TopicRead{{}, TopicEnd::notFound}));
}

// The first CR may come after the first piece: the file is looked through
// before its lines are read.
TEST_F(HelpTopicFile, TakesLfAsTheLineEndOnlyWhenTheFileHoldsNoCr) {
  const std::string lfTopics = "<One\nfirst\n>\n<Two\nsecond\n>\n";
  EXPECT_EQ(readFromFile(write("lf.hlp", lfTopics), 2), (TopicRead{{"second"}, TopicEnd::complete}));
  // The one CR, after 100,000 further bytes, turns every LF before it into text. The file is then
  // a single line that begins with "<": it starts topic 1, and there is no topic 2.
  const std::string crLater = lfTopics + std::string(100'000, 'x') + "\r";
  EXPECT_EQ(readFromFile(write("cr.hlp", crLater), 2), (TopicRead{{}, TopicEnd::notFound}));
}

// Longer than one piece of the file reader, with the topic's line across the
// boundary.
TEST_F(HelpTopicFile, ReadsALineLongerThanOnePiece) {
  const std::string longLine(200'000, 'y');
  // The line "short" after the long one shows that reading goes on correctly once the long line
  // has been handed over.
  const auto path = write("long.hlp", "<One\r\n>\r\n<Two\r\n" + longLine + "\r\nshort\r\n>\r\n");
  EXPECT_EQ(readFromFile(path, 2), (TopicRead{{longLine, "short"}, TopicEnd::complete}));
}

TEST_F(HelpTopicFile, AFileThatCannotBeReadFailsWithTheSystemError) {
  try {
    readFromFile(folder_ / "missing.hlp", 1);
    // Without this the test would pass when no exception comes at all.
    FAIL() << "a missing file was read";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), error::kFileNotFound);
  }
  // On Linux a folder can be opened for reading and fails when its bytes are asked for, so this is
  // a different failure from a missing file. The type of the exception is checked here, not its
  // number.
  EXPECT_THROW(readFromFile(folder_.path(), 1), Failure) << "a folder was read as a help file";
}

// Every outcome closes the file: found, without end line, not found, the
// sink throwing and the file missing.
TEST_F(HelpTopicFile, ThousandReadsLeaveNoFileOpen) {
  // Adds a third topic with no end line, so that one file gives all three outcomes.
  const auto path = write("KIVORAN.HLP", kSevenLines + "<Third\r\nno end");
  const auto before = openFileCount();
  for (int round = 0; round < 1000; ++round) {
    // Runs through topics 1 to 4: the first two are complete, the third has no end line and the
    // fourth is not found.
    const int topic = round % 4 + 1;
    EXPECT_NO_THROW(readFromFile(path, topic));
    // Topic 1 has lines, so the sink is called and throws while the read is still under way.
    EXPECT_THROW(readHelpTopicFile(path, 1, [](std::string_view) { throw std::runtime_error("sink"); }),
                 std::runtime_error);
    EXPECT_THROW(readFromFile(folder_ / "missing.hlp", 1), Failure);
  }
  // The count was taken after the file was written and closed, so a single descriptor left behind
  // in any round makes the two differ.
  EXPECT_EQ(openFileCount(), before);
}

}  // namespace
}  // namespace kivoran
