// SPDX-License-Identifier: MIT
#include "formats/contact_csv.h"

#include "base/ascii.h"

namespace kivoran::records {
namespace {

// Builds CSV text row by row, quoting a cell only where a reader could otherwise split or alter
// it. writeContactsCsv passes the header and then each record, trimmed of trailing spaces, to
// writeCsvRow. That one makes views of the strings and leaves the work to appendCsvRow, which asks
// needsQuotes about each cell and only ever adds to the end of its output.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool needsQuotes(std::string_view cell) {
  if (cell.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  // Unquoted at the start of a file, it would read as a byte order mark.
  if (cell.starts_with(kByteOrderMark)) return true;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  return !cell.empty() && (isBlank(cell.front()) || isBlank(cell.back()));
}

}  // namespace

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
    // Each pass copies up to and including the next quote, then adds a second one; the last pass
    // copies the rest. The cell a"b goes out as a", then ", then b.
    for (std::size_t from = 0;;) {
      const std::size_t quote = cell.find('"', from);
      out.append(
          cell.substr(from, quote == std::string_view::npos ? std::string_view::npos : quote + 1 - from));
      if (quote == std::string_view::npos) break;
      out += '"';
      from = quote + 1;
    }
    out += '"';
  }
  out += "\r\n";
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
