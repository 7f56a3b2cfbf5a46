// SPDX-License-Identifier: MIT
#include "formats/csv_rows.h"

#include <csv.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "base/utf8.h"

namespace kivoran::records {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// What libcsv's callbacks build up.
struct RowCollector {
  std::vector<CsvRow> rows;
  CsvRow current;
  int rowLine = 1;  // the line on which the current row began
};

void collectCell(void* data, std::size_t size, void* collector) {
  auto& rows = *static_cast<RowCollector*>(collector);
  rows.current.cells.emplace_back(size == 0 ? "" : static_cast<const char*>(data), size);
}

void collectRowEnd(int, void* collector) {
  auto& rows = *static_cast<RowCollector*>(collector);
  rows.current.line = rows.rowLine;
  rows.rows.push_back(std::move(rows.current));
  rows.current = CsvRow{};
}

std::size_t characterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); i += decodeCharacter(utf8, i).length) ++count;
  return count;
}

[[noreturn]] void throwMisplacedQuote(int line, std::string_view text, std::size_t offset) {
  const std::string column = std::to_string(characterCount(text.substr(0, offset)) + 1);
  if (text[offset] == '"') throw FormatError(line, "a misplaced quote at column " + column);
  throw FormatError(line, "text after a closing quote at column " + column);
}

}  // namespace

struct CsvRowReader::Impl {
  explicit Impl(CsvCellKnown knownCell) : known(std::move(knownCell)) {
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
    if (!known) delimiter = ',';
  }
  ~Impl() { csv_free(&parser); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The bytes not yet decoded go to text as far as the guess allows: all of
  // them once it has decided, before that the ASCII start, which reads the
  // same either way.
  void decode(bool atEnd) {
    if (!byteOrderMarkSeen) {
      if (!atEnd && raw.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(raw)) return;
      byteOrderMarkSeen = true;
      if (raw.starts_with(kByteOrderMark)) {
        raw.erase(0, kByteOrderMark.size());
        rawOffset += kByteOrderMark.size();
      }
    }
    std::size_t decoded = 0;
    if (const std::optional<TextEncoding> encoding = guess.encoding()) {
      decoded = appendDecoded(text, raw, *encoding, atEnd, replacedBytes);
    } else {
      // The guess has decided before a byte order mark is taken off.
      const std::uint64_t ascii = guess.asciiPrefix() > rawOffset ? guess.asciiPrefix() - rawOffset : 0;
      decoded = static_cast<std::size_t>(std::min<std::uint64_t>(ascii, raw.size()));
      text.append(raw, 0, decoded);
    }
    raw.erase(0, decoded);
    rawOffset += decoded;
  }

  // Tells the delimiter from the first line that is not blank, once that
  // line has ended, or is longer than a row may be; false while it waits.
  bool sniff(bool atEnd) {
    for (;;) {
      const std::size_t end = text.find_first_of("\r\n", std::max(sniffFrom, sniffed));
      if (end == std::string::npos && !atEnd && text.size() - sniffFrom <= kMaximumRecordBytes) {
        sniffed = text.size();  // a long line is searched once, not at every feed
        return false;
      }
      const std::string_view first = std::string_view(text).substr(sniffFrom, end - sniffFrom);
      if (withoutBlanks(first).empty() && end != std::string::npos) {
        sniffFrom = end + 1;  // a blank line gives no row
        continue;
      }
      delimiter = sniffCsvDelimiter(first.substr(0, kMaximumRecordBytes + 1), known);
      csv_set_delim(&parser, static_cast<unsigned char>(*delimiter));
      return true;
    }
  }

  // Feeds libcsv one line at a time, so that a row ends, if at all, at the
  // end of the line being fed, and an error belongs to that line. A line is
  // fed once its end is known: a CR last in the text may be the first half
  // of a CR LF.
  void parseLines(bool atEnd) {
    if (!delimiter && !sniff(atEnd)) return;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t end = text.find_first_of("\r\n", pos == 0 ? searched : pos);
      searched = 0;
      std::size_t length = 0;
      if (end == std::string::npos) {
        if (!atEnd) {
          searched = text.size() - pos;  // a long line is searched once, not at every feed
          break;
        }
        length = text.size() - pos;
      } else if (text[end] == '\r' && end + 1 == text.size() && !atEnd) {
        break;
      } else {
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        length = end - pos + (crlf ? 2 : 1);
      }
      parseLine(std::string_view(text).substr(pos, length));
      pos += length;
    }
    text.erase(0, pos);
    // The line still open counts towards its row already.
    if (!text.empty() && (insideQuotes ? rowBytes : 0) + text.size() > kMaximumRecordBytes) {
      throwTooLong(insideQuotes ? collector.rowLine : line);
    }
  }

  void parseLine(std::string_view chunk) {
    if (!insideQuotes) {
      collector.rowLine = line;
      rowBytes = 0;
    }
    rowBytes += chunk.size();
    if (rowBytes > kMaximumRecordBytes) throwTooLong(collector.rowLine);
    const std::size_t parsed =
        csv_parse(&parser, chunk.data(), chunk.size(), collectCell, collectRowEnd, &collector);
    if (parsed < chunk.size()) {
      if (csv_error(&parser) != CSV_EPARSE) throw std::bad_alloc();
      throwMisplacedQuote(line, chunk, parsed);
    }
    // Every quote opens or closes a quoted cell (a doubled quote does both),
    // since the strict parser refuses quotes anywhere else.
    insideQuotes ^= (std::count(chunk.begin(), chunk.end(), '"') % 2) == 1;
    ++line;
  }

  [[noreturn]] static void throwTooLong(int rowLine) {
    throw FormatError(rowLine, "the row that begins here is longer than " +
                                   std::to_string(kMaximumRecordBytes >> 20) + " MiB");
  }

  csv_parser parser{};
  CsvCellKnown known;             // for the delimiter to be sniffed
  std::optional<char> delimiter;  // once known
  std::size_t sniffFrom = 0;      // while sniffing: where in text the first line not blank may begin
  std::size_t sniffed = 0;        // and the start of text known to hold no line end
  RowCollector collector;
  EncodingGuess guess;
  std::string raw;              // bytes not yet decoded
  std::uint64_t rawOffset = 0;  // where raw begins in the file
  bool byteOrderMarkSeen = false;
  std::string text;          // decoded, from the start of a line not yet fed
  std::size_t searched = 0;  // the start of text known to hold no line end
  std::size_t replacedBytes = 0;
  int line = 1;  // the line text begins with
  bool insideQuotes = false;
  std::size_t rowBytes = 0;  // of the row being read, in the lines fed
};

CsvRowReader::CsvRowReader() : impl_(std::make_unique<Impl>(nullptr)) {}
CsvRowReader::CsvRowReader(CsvCellKnown known) : impl_(std::make_unique<Impl>(std::move(known))) {}
CsvRowReader::~CsvRowReader() = default;

void CsvRowReader::feed(std::string_view bytes) {
  impl_->guess.see(bytes);
  impl_->raw.append(bytes);
  impl_->decode(false);
  impl_->parseLines(false);
}

void CsvRowReader::finish() {
  impl_->guess.seeEnd();
  impl_->decode(true);
  impl_->parseLines(true);
  RowCollector& collector = impl_->collector;
  if (csv_fini(&impl_->parser, collectCell, collectRowEnd, &collector) != 0) {
    throw FormatError(collector.rowLine, "a quoted cell is not closed before the end of the file");
  }
}

std::vector<CsvRow> CsvRowReader::takeRows() { return std::exchange(impl_->collector.rows, {}); }

std::size_t CsvRowReader::replacedBytes() const { return impl_->replacedBytes; }

std::optional<char> CsvRowReader::delimiter() const { return impl_->delimiter; }

std::optional<std::vector<std::string>> splitCsvLine(std::string_view line, char delimiter) {
  std::vector<std::string> cells;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < line.size() && line[i] != delimiter && isBlank(line[i])) ++i;
  };
  for (;;) {
    skipBlanks();
    std::string cell;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') {
          cell += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          break;
        }
      }
      if (i < line.size()) ++i;  // the closing quote
      skipBlanks();
      if (i < line.size() && line[i] != delimiter) return std::nullopt;
    } else {
      const std::size_t end = std::min(line.find(delimiter, i), line.size());
      const std::string_view text = withoutBlanks(line.substr(i, end - i));
      if (text.find('"') != std::string_view::npos) return std::nullopt;
      cell = text;
      i = end;
    }
    cells.push_back(std::move(cell));
    if (i >= line.size()) return cells;
    ++i;  // the delimiter; one last gives an empty last cell
  }
}

char sniffCsvDelimiter(std::string_view line, const CsvCellKnown& known) {
  char best = kCsvDelimiters.front();
  std::size_t bestKnown = 0;
  std::size_t bestCells = 0;
  for (const char delimiter : kCsvDelimiters) {
    const std::optional<std::vector<std::string>> cells = splitCsvLine(line, delimiter);
    if (!cells) continue;
    const auto knownCells = static_cast<std::size_t>(std::count_if(
        cells->begin(), cells->end(), [&](const std::string& cell) { return known && known(cell); }));
    if (knownCells > bestKnown || (knownCells == bestKnown && cells->size() > bestCells)) {
      best = delimiter;
      bestKnown = knownCells;
      bestCells = cells->size();
    }
  }
  return best;
}

std::vector<CsvRow> readCsvRows(std::string_view bytes) {
  CsvRowReader reader;
  reader.feed(bytes);
  reader.finish();
  return reader.takeRows();
}

}  // namespace kivoran::records
