// SPDX-License-Identifier: MIT
#pragma once
// The rows of a CSV file: its lines split into cells, read as the bytes
// come.
//
// Reading takes any such file: CR LF, LF or CR line ends, an optional UTF-8
// byte order mark, quoted cells holding commas, quotes and line breaks, and
// for contacts, cells apart at semicolons or tabs instead, as the first line
// shows. Unquoted cells lose their leading and trailing spaces and tabs;
// quoted cells keep theirs. Blank lines (empty, or spaces only) give no row.
// The file is UTF-8 or Windows-1252, as EncodingGuess decides; in UTF-8 a
// byte that is no part of a well-formed sequence is read as U+FFFD.
//
// Promises: pure functions of their arguments (the readers, of the bytes
// fed); the only failure is FormatError, naming the line of the fault.
// Never touches a file, the table or the settings.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_fields.h"

namespace kivoran::records {

// One row of a CSV file and the line (from 1) on which it began.
struct CsvRow {
  int line = 0;
  std::vector<std::string> cells;

  bool operator==(const CsvRow&) const = default;
};

// Whether a cell of a first line is a name the reader of the file knows:
// what tells a header, and the delimiter of a header.
using CsvCellKnown = std::function<bool(std::string_view cell)>;

// The delimiters of the CSV files read, in the order a tie is settled in:
// spreadsheet programs write semicolons where the comma is the decimal
// point, and some programs tabs.
inline constexpr std::string_view kCsvDelimiters = ",;\t";

// The cells of one line (without its line end) apart at the delimiter,
// quoted as RFC 4180 quotes them, unquoted cells without their leading and
// trailing blanks; a quote left open runs to the end of the line. Nothing
// when the line breaks the quoting rules with this delimiter (a quote inside
// an unquoted cell, text after a closing quote).
std::optional<std::vector<std::string>> splitCsvLine(std::string_view line, char delimiter);

// The delimiter of a file, told from its first line that is not blank: of
// kCsvDelimiters, the one that splits the line into the most cells known
// takes, then into the most cells; a split that breaks the quoting rules
// counts for nothing, and a tie goes to the one first in kCsvDelimiters.
// So a header decides by its names, and a line of data by its cells.
char sniffCsvDelimiter(std::string_view line, const CsvCellKnown& known);

// The rows of a CSV file, cells as UTF-8, read as the file's bytes come:
// memory holds the row being read, not the file. Fed the bytes in any
// pieces, it gives the rows readCsvRows gives for the whole.
class CsvRowReader {
 public:
  // Cells apart at commas.
  CsvRowReader();
  // Cells apart at the delimiter sniffCsvDelimiter tells, with known, from
  // the first line that is not blank; no row is read before that line has
  // ended (or is longer than a row may be).
  explicit CsvRowReader(CsvCellKnown known);
  ~CsvRowReader();
  CsvRowReader(const CsvRowReader&) = delete;
  CsvRowReader& operator=(const CsvRowReader&) = delete;

  // The next bytes of the file. Throws FormatError as readCsvRows does, as
  // soon as the bytes show the fault.
  void feed(std::string_view bytes);
  // The end of the file; throws FormatError for a quoted cell still open.
  void finish();
  // The rows complete so far, in order, each handed out once.
  std::vector<CsvRow> takeRows();
  // The bytes that were not UTF-8 in a UTF-8 file, read as U+FFFD.
  std::size_t replacedBytes() const;
  // The delimiter, once known.
  std::optional<char> delimiter() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The rows of a CSV file, cells as UTF-8. Throws FormatError on a quote
// inside an unquoted cell, text after a closing quote, a quoted cell still
// open at the end of the file, or a row longer than kMaximumRecordBytes
// (these two errors name the line on which the row began).
std::vector<CsvRow> readCsvRows(std::string_view bytes);

}  // namespace kivoran::records
