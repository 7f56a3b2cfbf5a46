#pragma once
// Contacts as comma-separated values: the file other programs exchange as
// CSV, UTF-8 with CR LF line ends, a header of the six field names and one
// row per record.
//
// Reading takes any such file: CR LF, LF or CR line ends, an optional UTF-8
// byte order mark, quoted cells holding commas, quotes and line breaks.
// Unquoted cells lose their leading and trailing spaces and tabs; quoted
// cells keep theirs. Blank lines (empty, or spaces only) give no row. The
// file is UTF-8 or Windows-1252, as EncodingGuess decides; in UTF-8 a byte
// that is no part of a well-formed sequence is read as U+FFFD.
//
// Promises: pure functions of their arguments; the only failure is
// FormatError, naming the line of the fault. Never touches a file, the
// table or the settings.
#include <string>
#include <string_view>
#include <vector>

#include "records/contact_fields.h"

namespace kivoran::records {

// One row of a CSV file and the line (from 1) on which it began.
struct CsvRow {
  int line = 0;
  std::vector<std::string> cells;

  bool operator==(const CsvRow&) const = default;
};

// The rows of a CSV file, cells as UTF-8. Throws FormatError on a quote
// inside an unquoted cell, text after a closing quote, or a quoted cell
// still open at the end of the file (that error names the line on which the
// row began).
std::vector<CsvRow> readCsvRows(std::string_view bytes);

// One row as a line ending CR LF. A cell is quoted, its quotes doubled, when
// it holds a comma, a quote, CR or LF, begins or ends with a space or a
// tab, or begins with a byte order mark; a row of one empty cell is written as "" so that it is not a blank
// line.
std::string writeCsvRow(const std::vector<std::string>& cells);

// A column of the file that filled no field: its number (from 1) and its
// header, empty when the file has no header.
struct SkippedColumn {
  int number = 0;
  std::string header;

  bool operator==(const SkippedColumn&) const = default;
};

struct CsvContacts {
  std::vector<ContactValues> records;
  // Whether the first row named at least one field. When it did not, the
  // first six columns are fields 1 to 6 in order and the first row is data.
  bool headerMatched = false;
  std::vector<SkippedColumn> skippedColumns;
  int cutValues = 0;  // values longer than a field, cut to fit
};

// The records of a CSV file. The first row is the header when one of its
// cells names a field: cell and name equal by the text comparison of the
// table (case, accents and trailing spaces do not count), each cell taking
// the first field of that name not yet taken. Every value is shaped by
// shapeFieldValue. Throws FormatError as readCsvRows does.
CsvContacts readContactsCsv(std::string_view bytes, const ContactFieldNames& names);

// The header of the six names and one row per record, each value without
// its trailing spaces.
std::string writeContactsCsv(const ContactFieldNames& names, const std::vector<ContactValues>& records);

}  // namespace kivoran::records
