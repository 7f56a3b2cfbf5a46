// SPDX-License-Identifier: MIT
#include "formats/vcard_lines.h"

namespace kivoran::records::vcard {

// Cuts the text into physical lines and joins folded ones. Only take() moves pos_ and number_, so
// a look ahead with nextEndsCard() consumes nothing. When next() throws NeedMoreBytes the position
// may already have moved, so a caller starts again with a new reader.
bool LineReader::atEnd() const {
  if (pos_ < text_.size()) return false;
  if (!complete_) throw NeedMoreBytes{};
  return true;
}

bool LineReader::nextEndsCard() const {
  std::size_t after = 0;
  return !atEnd() && equalsIgnoringCase(trimmedBlanks(physicalLine(pos_, after)), "END:VCARD");
}

LogicalLine LineReader::next(bool keepFoldSpace) {
  LogicalLine line{number_, std::string(take())};
  while (!atEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) {
    line.text += take().substr(keepFoldSpace ? 0 : 1);
  }
  return line;
}

std::string_view LineReader::physicalLine(std::size_t pos, std::size_t& after) const {
  const std::size_t end = text_.find_first_of("\r\n", pos);
  if (end == std::string_view::npos) {
    if (!complete_) throw NeedMoreBytes{};
    after = text_.size();
    return text_.substr(pos);
  }
  // CR LF, LF, CR, and the CR CR LF some phones write, each end a line.
  const bool crMayGoOn =
      text_[end] == '\r' && (end + 1 == text_.size() || (text_[end + 1] == '\r' && end + 2 == text_.size()));
  // A CR as the last byte, or CR CR as the last two, may yet become CR LF or CR CR LF. Ending the
  // line now would count the coming LF as another line.
  if (crMayGoOn && !complete_) throw NeedMoreBytes{};
  if (text_.compare(end, 3, "\r\r\n") == 0) {
    after = end + 3;
  } else {
    after = end + (text_.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return text_.substr(pos, end - pos);
}

std::string_view LineReader::take() {
  std::size_t after = 0;
  const std::string_view line = physicalLine(pos_, after);
  pos_ = after;
  ++number_;
  return line;
}

}  // namespace kivoran::records::vcard
