// SPDX-License-Identifier: MIT
#pragma once
// Reading one numbered topic of the help file.
//
// The file is a text of lines. A line ends at CR; an LF right after that CR
// belongs to the line end. Any other LF is text, and so is a CR right after
// such an LF. A file that holds no CR at all (one edited on this system)
// has its lines end at LF instead. NUL bytes are dropped as if they were not there (so a NUL
// between a CR and its LF does not keep them apart). Byte 26 ends the file:
// nothing from it on is read. Lines have no length limit, and the last line
// needs no line end.
//
// A line's first non-blank character is its first one after leading spaces
// (only spaces: a tab is not skipped). A line whose first non-blank is "<"
// starts a topic, the rest of it being a title; topics are numbered 1, 2, 3
// by their start lines from the top of the file. A line whose first
// non-blank is ">" ends the topic being read. The text of topic n is every
// line after its start line up to the next end line, as it stands. While
// topic n is read, a "<" line is text of it; while the file is searched for
// topic n, every "<" line counts, even one that an earlier topic holds as
// text.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kivoran {

// How a topic ended.
enum class TopicEnd {
  complete,   // its end line was read
  noEndLine,  // the file ended inside it
  notFound,   // the file holds fewer start lines than the number asked for
};

// What ends a line of a help file.
enum class HelpLineEnd { kAtCr, kAtLf };

// kAtLf for bytes without a CR before their end (byte 26 or the last byte),
// else kAtCr. Pure.
HelpLineEnd helpLineEndOf(std::string_view fileBytes);

// Receives each text line of the topic, without its line end. The view is
// valid only during the call.
using TopicLineSink = std::function<void(std::string_view line)>;

// Topic `topic` (from 1; any other number is not found) of a help file held
// in memory: each text line goes to sink, in order. Pure: touches nothing
// but the sink.
TopicEnd readHelpTopic(std::string_view fileBytes, int topic, const TopicLineSink& sink);

// The same, reading the file at path in pieces, so that only the line being
// read is held in memory and reading stops at the topic's end line. The
// file is closed on every outcome, a sink that throws included. A file that
// cannot be opened or read throws Failure numbered from the system error;
// lines handed over before the error stay handed over.
TopicEnd readHelpTopicFile(const std::filesystem::path& path, int topic, const TopicLineSink& sink);

// The reader behind both: takes the file's bytes in pieces of any size.
class HelpTopicReader {
 public:
  HelpTopicReader(int topic, TopicLineSink sink, HelpLineEnd lineEnd = HelpLineEnd::kAtCr);

  // Whether more bytes can change the outcome: false once the end line or
  // byte 26 was read.
  bool wantsMore() const { return !stopped_; }

  // Reads the next piece of the file; returns wantsMore().
  bool feed(std::string_view bytes);

  // The file ended (or byte 26 was read): hands over a last line that has
  // no line end and tells how the topic ended. Call once.
  TopicEnd finish();

 private:
  void takeTextByte(char byte);
  void endLine();

  int topic_;
  TopicLineSink sink_;
  HelpLineEnd lineEnd_;
  int startLinesSeen_ = 0;
  bool reading_ = false;  // inside the topic asked for
  bool complete_ = false;
  bool stopped_ = false;

  // The line being read; its bytes are kept only inside the topic.
  std::string line_;
  bool lineHasBytes_ = false;
  char firstNonBlank_ = 0;  // 0 until a byte other than a space was read
  bool afterTextLf_ = false;
  bool afterLineEndCr_ = false;
};

}  // namespace kivoran
