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
// Promises: pure functions of their arguments (the readers, of the bytes
// fed); the only failure is FormatError, naming the line of the fault.
// Never touches a file, the table or the settings.
#include <cstddef>
#include <memory>
#include <span>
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

// The rows of a CSV file, cells as UTF-8, read as the file's bytes come:
// memory holds the row being read, not the file. Fed the bytes in any
// pieces, it gives the rows readCsvRows gives for the whole.
class CsvRowReader {
 public:
  CsvRowReader();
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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The rows of a CSV file, cells as UTF-8. Throws FormatError on a quote
// inside an unquoted cell, text after a closing quote, a quoted cell still
// open at the end of the file, or a row longer than kMaximumRecordBytes
// (these two errors name the line on which the row began).
std::vector<CsvRow> readCsvRows(std::string_view bytes);

// One row as a line ending CR LF. A cell is quoted, its quotes doubled, when
// it holds a comma, a quote, CR or LF, begins or ends with a space or a
// tab, or begins with a byte order mark; a row of one empty cell is written as "" so that it is not a blank
// line.
std::string writeCsvRow(const std::vector<std::string>& cells);
// The same row added to out, as it is written.
void appendCsvRow(std::string& out, std::span<const std::string_view> cells);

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
  int cutValues = 0;              // values longer than a field, cut to fit
  std::size_t replacedBytes = 0;  // bytes that were not UTF-8, read as U+FFFD
};

// The records of a CSV file, as its bytes come. The first row is the header
// when one of its cells names a field: cell and name equal by the text
// comparison of the table (case, accents and trailing spaces do not count),
// each cell taking the first field of that name not yet taken. Every value
// is shaped by shapeFieldValue. Throws FormatError as CsvRowReader does.
class CsvContactReader {
 public:
  explicit CsvContactReader(const ContactFieldNames& names);

  void feed(std::string_view bytes);
  void finish();
  // The records complete so far, in order, each handed out once.
  std::vector<ContactValues> takeRecords();
  // All but the records: the counts so far, and once finished the skipped
  // columns, which only the widest row tells.
  const CsvContacts& contacts() const { return contacts_; }

 private:
  void addRows(std::vector<CsvRow> rows);
  int fieldOfColumn(std::size_t column) const {
    return column < fieldOfColumn_.size() ? fieldOfColumn_[column] : -1;
  }

  ContactFieldNames names_;
  CsvRowReader rows_;
  CsvContacts contacts_;
  bool headerRead_ = false;
  std::vector<std::string> header_;  // when it named a field
  std::vector<int> fieldOfColumn_;   // the field (0..5) of each column, -1 for none
  std::size_t widest_ = 0;
};

// The whole file at once, as CsvContactReader reads it.
CsvContacts readContactsCsv(std::string_view bytes, const ContactFieldNames& names);

// The header of the six names and one row per record, each value without
// its trailing spaces.
std::string writeContactsCsv(const ContactFieldNames& names, const std::vector<ContactValues>& records);

}  // namespace kivoran::records
