#include "records/contact_csv.h"

#include <csv.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "base/ascii.h"
#include "base/utf8.h"
#include "records/text_compare.h"

namespace kivoran::records {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

bool needsQuotes(std::string_view cell) {
  if (cell.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  // Unquoted at the start of a file, it would read as a byte order mark.
  if (cell.starts_with(kByteOrderMark)) return true;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  return !cell.empty() && (isBlank(cell.front()) || isBlank(cell.back()));
}

// Which field (0..5) each column of the header fills, -1 for none.
std::vector<int> matchHeader(const std::vector<std::string>& header, const ContactFieldNames& names) {
  std::vector<int> fieldOfColumn(header.size(), -1);
  std::array<bool, 6> taken{};
  for (std::size_t column = 0; column < header.size(); ++column) {
    for (std::size_t field = 0; field < names.size(); ++field) {
      if (!taken[field] && compareText(header[column], names[field]) == 0) {
        taken[field] = true;
        fieldOfColumn[column] = static_cast<int>(field);
        break;
      }
    }
  }
  return fieldOfColumn;
}

// A header names a field when a cell that is not empty matches one, or when
// it is the six names themselves (as written for six empty names).
bool namesAField(const std::vector<std::string>& header, const std::vector<int>& fieldOfColumn) {
  const std::size_t matched = static_cast<std::size_t>(
      std::count_if(fieldOfColumn.begin(), fieldOfColumn.end(), [](int field) { return field >= 0; }));
  if (matched == 6 && header.size() == 6) return true;
  for (std::size_t column = 0; column < header.size(); ++column) {
    if (fieldOfColumn[column] >= 0 && !header[column].empty()) return true;
  }
  return false;
}

}  // namespace

struct CsvRowReader::Impl {
  Impl() {
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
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

  // Feeds libcsv one line at a time, so that a row ends, if at all, at the
  // end of the line being fed, and an error belongs to that line. A line is
  // fed once its end is known: a CR last in the text may be the first half
  // of a CR LF.
  void parseLines(bool atEnd) {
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

CsvRowReader::CsvRowReader() : impl_(std::make_unique<Impl>()) {}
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

std::vector<CsvRow> readCsvRows(std::string_view bytes) {
  CsvRowReader reader;
  reader.feed(bytes);
  reader.finish();
  return reader.takeRows();
}

std::string writeCsvRow(const std::vector<std::string>& cells) {
  std::vector<std::string_view> views(cells.begin(), cells.end());
  std::string line;
  appendCsvRow(line, views);
  return line;
}

void appendCsvRow(std::string& out, std::span<const std::string_view> cells) {
  if (cells.size() == 1 && cells.front().empty()) {
    out += "\"\"\r\n";
    return;
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    const std::string_view cell = cells[i];
    if (!needsQuotes(cell)) {
      out += cell;
      continue;
    }
    out += '"';
    for (std::size_t from = 0;;) {
      const std::size_t quote = cell.find('"', from);
      out.append(cell.substr(from, quote == std::string_view::npos ? std::string_view::npos : quote + 1 - from));
      if (quote == std::string_view::npos) break;
      out += '"';
      from = quote + 1;
    }
    out += '"';
  }
  out += "\r\n";
}

CsvContactReader::CsvContactReader(const ContactFieldNames& names) : names_(names) {}

void CsvContactReader::feed(std::string_view bytes) {
  rows_.feed(bytes);
  addRows(rows_.takeRows());
  contacts_.replacedBytes = rows_.replacedBytes();
}

void CsvContactReader::finish() {
  rows_.finish();
  addRows(rows_.takeRows());
  contacts_.replacedBytes = rows_.replacedBytes();
  for (std::size_t column = 0; column < widest_; ++column) {
    if (fieldOfColumn(column) >= 0) continue;
    const bool named = contacts_.headerMatched && column < header_.size();
    contacts_.skippedColumns.push_back({static_cast<int>(column) + 1, named ? header_[column] : ""});
  }
}

std::vector<ContactValues> CsvContactReader::takeRecords() { return std::exchange(contacts_.records, {}); }

void CsvContactReader::addRows(std::vector<CsvRow> rows) {
  for (CsvRow& row : rows) {
    widest_ = std::max(widest_, row.cells.size());
    if (!headerRead_) {
      headerRead_ = true;
      fieldOfColumn_ = matchHeader(row.cells, names_);
      contacts_.headerMatched = namesAField(row.cells, fieldOfColumn_);
      if (contacts_.headerMatched) {
        header_ = std::move(row.cells);
        continue;
      }
      fieldOfColumn_ = {0, 1, 2, 3, 4, 5};
    }
    ContactValues values;
    for (std::size_t column = 0; column < row.cells.size(); ++column) {
      const int field = fieldOfColumn(column);
      if (field < 0) continue;
      ShapedValue shaped = shapeFieldValue(row.cells[column]);
      if (shaped.cut) ++contacts_.cutValues;
      values[static_cast<std::size_t>(field)] = std::move(shaped.text);
    }
    contacts_.records.push_back(std::move(values));
  }
}

CsvContacts readContactsCsv(std::string_view bytes, const ContactFieldNames& names) {
  CsvContactReader reader(names);
  reader.feed(bytes);
  reader.finish();
  std::vector<ContactValues> records = reader.takeRecords();
  CsvContacts contacts = reader.contacts();
  contacts.records = std::move(records);
  return contacts;
}

std::string writeContactsCsv(const ContactFieldNames& names, const std::vector<ContactValues>& records) {
  std::string text = writeCsvRow(std::vector<std::string>(names.begin(), names.end()));
  for (const ContactValues& values : records) {
    std::vector<std::string> cells;
    for (const std::string& value : values) cells.emplace_back(withoutTrailingSpaces(value));
    text += writeCsvRow(cells);
  }
  return text;
}

}  // namespace kivoran::records
