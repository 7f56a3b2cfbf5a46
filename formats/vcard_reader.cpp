// SPDX-License-Identifier: MIT
#include "formats/vcard.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/ascii.h"
#include "formats/vcard_content_line.h"
#include "formats/vcard_lines.h"
#include "formats/vcard_values.h"

namespace kivoran::records {

using namespace vcard;

namespace {

// The rest of a card after its BEGIN line, up to and with its END; with
// endMayBeMissing, the last card of a file may end with the file.
VcardCard readCard(LineReader& reader, int beginLine, ValueDecoding& decoding, bool endMayBeMissing) {
  VcardCard card;
  card.line = beginLine;
  int nestedCards = 0;
  while (!reader.atEnd()) {
    // 2.1 folds at white space and keeps it when unfolding.
    const bool keepFoldSpace = card.version == "2.1";
    const LogicalLine line = reader.next(keepFoldSpace);
    if (isBlank(line.text)) continue;
    std::string raw = line.text;
    std::optional<ContentLine> content = parseContentLine(line.text);
    if (!content) throw FormatError(line.number, "a line without a colon inside a card");
    if (content->name.empty()) throw FormatError(line.number, "a property without a name");
    if (isQuotedPrintable(*content)) {
      // A soft line break: "=" at the end of a line joins the next one,
      // unless that one ends the card, as a careless writer's last "=" would.
      while (content->value.ends_with('=') && !reader.atEnd() && !reader.nextEndsCard()) {
        content->value.pop_back();
        const std::string following = reader.next(keepFoldSpace).text;
        content->value += following;
        raw += "\r\n" + following;
      }
    }
    if (isCardBoundary(*content, "BEGIN")) {
      if (nestedCards++ == 0) ++card.nestedCards;
    } else if (isCardBoundary(*content, "END")) {
      if (nestedCards == 0) return card;
      --nestedCards;
    } else if (nestedCards > 0) {
      continue;
    } else if (content->name == "VERSION" && card.version.empty()) {
      card.version = std::string(trimmedBlanks(content->value));
    } else {
      card.properties.push_back(decodeProperty(std::move(*content), decoding));
      card.rawLines.push_back(std::move(raw));
    }
  }
  if (!endMayBeMissing) throw FormatError(beginLine, "the card that begins here has no END:VCARD");
  card.endMissing = true;
  return card;
}

std::string_view withoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return bytes;
}

[[noreturn]] void throwTooLong(int line) {
  throw FormatError(
      line, "the card that begins here is longer than " + std::to_string(kMaximumRecordBytes >> 20) + " MiB");
}
}  // namespace

std::optional<bool> looksLikeVcard(std::string_view bytes, bool whole) {
  if (!whole && bytes.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(bytes))
    return std::nullopt;
  try {
    LineReader reader(withoutByteOrderMark(bytes), whole, 1);
    while (!reader.atEnd()) {
      const LogicalLine line = reader.next(false);
      if (isBlank(line.text)) continue;
      const std::optional<ContentLine> content = parseContentLine(trimmedBlanks(line.text));
      return content && isCardBoundary(*content, "BEGIN");
    }
    return false;
  } catch (const NeedMoreBytes&) {
    return std::nullopt;
  }
}

bool looksLikeVcard(std::string_view bytes) { return *looksLikeVcard(bytes, true); }

void VcardReader::feed(std::string_view bytes) {
  guess_.see(bytes);
  buffer_.append(bytes);
  read(false);
}

void VcardReader::finish() {
  guess_.seeEnd();
  read(true);
}

std::vector<VcardCard> VcardReader::takeCards() { return std::exchange(cards_, {}); }

void VcardReader::read(bool atEnd) {
  if (!byteOrderMarkSeen_) {
    if (!atEnd && buffer_.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(buffer_)) return;
    byteOrderMarkSeen_ = true;
    if (buffer_.starts_with(kByteOrderMark)) {
      buffer_.erase(0, kByteOrderMark.size());
      bufferOffset_ += kByteOrderMark.size();
    }
  }
  // Until the guess decides, only the ASCII start is read: its values read
  // the same in either encoding (a quoted-printable one is judged by its
  // own bytes).
  const std::optional<TextEncoding> encoding = guess_.encoding();
  std::size_t available = buffer_.size();
  if (!encoding) {
    const std::uint64_t ascii =
        guess_.asciiPrefix() > bufferOffset_ ? guess_.asciiPrefix() - bufferOffset_ : 0;
    available = static_cast<std::size_t>(std::min<std::uint64_t>(ascii, buffer_.size()));
  }
  const std::string_view text(buffer_.data(), available);
  std::size_t done = 0;  // the blank lines and whole cards read
  int line = line_;
  try {
    for (;;) {
      LineReader reader(text.substr(done), atEnd, line);
      if (reader.atEnd()) break;
      const LogicalLine first = reader.next(false);
      if (!isBlank(first.text)) {
        const std::optional<ContentLine> content = parseContentLine(first.text);
        if (!content || !isCardBoundary(*content, "BEGIN"))
          throw FormatError(first.number, "text outside a card");
        ValueDecoding decoding{encoding.value_or(TextEncoding::kUtf8)};
        VcardCard card = readCard(reader, first.number, decoding, lastEndMayBeMissing_);
        if (reader.offset() > kMaximumRecordBytes) throwTooLong(first.number);
        cards_.push_back(std::move(card));
        replacedBytes_ += decoding.replacedBytes;
      }
      done += reader.offset();
      line = reader.lineNumber();
    }
  } catch (const NeedMoreBytes&) {
    // A card ends, at the latest, two bytes after its last: the LF of a CR
    // LF and the first byte of the next line, which could continue it.
    if (available - done > kMaximumRecordBytes + 2) throwTooLong(line);
  }
  buffer_.erase(0, done);
  bufferOffset_ += done;
  line_ = line;
}

std::vector<VcardCard> readVcards(std::string_view bytes) {
  VcardReader reader;
  reader.feed(bytes);
  reader.finish();
  return reader.takeCards();
}
}  // namespace kivoran::records
