// SPDX-License-Identifier: MIT
#pragma once
// The lines of a vCard file as its readers see them: unfolded, one content
// line at a time, from a text that may be only the start of the file.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace kivoran::records::vcard {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

inline bool isBlank(std::string_view text) { return trimmedBlanks(text).empty(); }

struct LogicalLine {
  int number = 0;  // of its first physical line
  std::string text;
};

// Thrown by a LineReader over the start of a file when what it is asked
// depends on bytes that have not come yet.
struct NeedMoreBytes {};

// Hands out the lines of a text unfolded, one content line at a time. The
// text is the whole rest of the file when complete, else only its start:
// then a question whose answer depends on what follows (is there a next
// line, does the line go on, is a CR the first half of a CR LF) throws
// NeedMoreBytes, so that whatever it answers is what it would answer on the
// whole file.
class LineReader {
 public:
  LineReader(std::string_view text, bool complete, int firstLine)
      : text_(text), complete_(complete), number_(firstLine) {}

  bool atEnd() const;
  // Whether the next line is an END:VCARD.
  bool nextEndsCard() const;
  // The next line with the lines that continue it; keepFoldSpace keeps the
  // space or tab that begins each continuation.
  LogicalLine next(bool keepFoldSpace);

  // Where the next line begins in the text, and its number.
  std::size_t offset() const { return pos_; }
  int lineNumber() const { return number_; }

 private:
  // The physical line at pos without its line end (CR LF, LF or CR), and in
  // after where the next one begins.
  std::string_view physicalLine(std::size_t pos, std::size_t& after) const;
  std::string_view take();

  std::string_view text_;
  bool complete_;
  std::size_t pos_ = 0;
  int number_;
};

}  // namespace kivoran::records::vcard
