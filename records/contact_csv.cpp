#include "records/contact_csv.h"

#include <csv.h>

#include <algorithm>
#include <new>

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

class Parser {
 public:
  Parser() {
    if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
  }
  ~Parser() { csv_free(&parser_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  csv_parser* get() { return &parser_; }

 private:
  csv_parser parser_{};
};

// The length of the line at pos with its line end: CR LF, LF or CR.
std::size_t lineLength(std::string_view text, std::size_t pos) {
  const std::size_t end = text.find_first_of("\r\n", pos);
  if (end == std::string_view::npos) return text.size() - pos;
  const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
  return end - pos + (crlf ? 2 : 1);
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

std::vector<CsvRow> readCsvRows(std::string_view bytes) {
  EncodingGuess guess;
  guess.see(bytes);
  guess.seeEnd();
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  std::size_t replacedBytes = 0;
  const std::string text = decodedText(bytes, *guess.encoding(), replacedBytes);

  Parser parser;
  RowCollector collector;
  bool insideQuotes = false;
  int line = 1;
  // Fed one line at a time, so that a row ends, if at all, at the end of
  // the line being fed, and an error belongs to that line.
  for (std::size_t pos = 0; pos < text.size(); ++line) {
    const std::string_view chunk = std::string_view(text).substr(pos, lineLength(text, pos));
    if (!insideQuotes) collector.rowLine = line;
    const std::size_t parsed =
        csv_parse(parser.get(), chunk.data(), chunk.size(), collectCell, collectRowEnd, &collector);
    if (parsed < chunk.size()) {
      if (csv_error(parser.get()) != CSV_EPARSE) throw std::bad_alloc();
      throwMisplacedQuote(line, chunk, parsed);
    }
    // Every quote opens or closes a quoted cell (a doubled quote does both),
    // since the strict parser refuses quotes anywhere else.
    insideQuotes ^= (std::count(chunk.begin(), chunk.end(), '"') % 2) == 1;
    pos += chunk.size();
  }
  if (csv_fini(parser.get(), collectCell, collectRowEnd, &collector) != 0) {
    throw FormatError(collector.rowLine, "a quoted cell is not closed before the end of the file");
  }
  return std::move(collector.rows);
}

std::string writeCsvRow(const std::vector<std::string>& cells) {
  if (cells.size() == 1 && cells.front().empty()) return "\"\"\r\n";
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ',';
    const std::string& cell = cells[i];
    if (!needsQuotes(cell)) {
      line += cell;
      continue;
    }
    line += '"';
    for (const char c : cell) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line + "\r\n";
}

CsvContacts readContactsCsv(std::string_view bytes, const ContactFieldNames& names) {
  const std::vector<CsvRow> rows = readCsvRows(bytes);
  CsvContacts contacts;
  if (rows.empty()) return contacts;

  std::size_t widest = 0;
  for (const CsvRow& row : rows) widest = std::max(widest, row.cells.size());
  const std::vector<std::string>& header = rows.front().cells;
  std::vector<int> fieldOfColumn = matchHeader(header, names);
  contacts.headerMatched = namesAField(header, fieldOfColumn);
  if (!contacts.headerMatched) {
    fieldOfColumn.clear();
    for (std::size_t column = 0; column < std::min<std::size_t>(widest, 6); ++column) {
      fieldOfColumn.push_back(static_cast<int>(column));
    }
  }
  fieldOfColumn.resize(widest, -1);

  for (std::size_t column = 0; column < widest; ++column) {
    if (fieldOfColumn[column] >= 0) continue;
    const bool named = contacts.headerMatched && column < header.size();
    contacts.skippedColumns.push_back({static_cast<int>(column) + 1, named ? header[column] : ""});
  }
  for (std::size_t r = contacts.headerMatched ? 1 : 0; r < rows.size(); ++r) {
    ContactValues values;
    const std::vector<std::string>& cells = rows[r].cells;
    for (std::size_t column = 0; column < cells.size(); ++column) {
      if (fieldOfColumn[column] < 0) continue;
      ShapedValue shaped = shapeFieldValue(cells[column]);
      if (shaped.cut) ++contacts.cutValues;
      values[static_cast<std::size_t>(fieldOfColumn[column])] = std::move(shaped.text);
    }
    contacts.records.push_back(std::move(values));
  }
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
