// SPDX-License-Identifier: MIT
#pragma once
// Contacts as comma-separated values: the file other programs exchange as
// CSV, UTF-8 with CR LF line ends, a header of the six field names and one
// row per record.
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
#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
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

// One row as a line ending CR LF. A cell is quoted, its quotes doubled, when
// it holds a comma, a quote, CR or LF, begins or ends with a space or a
// tab, or begins with a byte order mark; a row of one empty cell is written as "" so that it is not a blank
// line.
std::string writeCsvRow(const std::vector<std::string>& cells);
// The same row added to out, as it is written.
void appendCsvRow(std::string& out, std::span<const std::string_view> cells);

// A column with values that found no field, or one no field takes at all:
// its number (from 1), its header (empty when the file has none) and the
// count of its values that found no field (a cell of several values, Google's
// " ::: ", gives its field the first). Bookkeeping columns and nameless ones
// that hold nothing are left out.
struct LeftOutColumn {
  int number = 0;
  std::string header;
  std::size_t values = 0;

  bool operator==(const LeftOutColumn&) const = default;
};

// One record and the line (from 1) on which its row began.
struct CsvRecord {
  int line = 0;
  ContactValues values;
  // The cell of the column named UID, when the header has one and no field
  // is named so: who the record is, as for a card.
  std::string uid;

  bool operator==(const CsvRecord&) const = default;
};

struct CsvContacts {
  std::vector<ContactValues> records;
  // Whether the first row is a header: one of its cells names a field, or a
  // column the table of names knows (isKnownColumn), or the six cells are
  // the six names (as written for six empty names). When it is not, the
  // first six columns are fields 1 to 6 in order and the first row is data.
  bool headerMatched = false;
  // Whether some field takes a column of the header (always, without one).
  bool anyColumnTaken = false;
  char delimiter = ',';
  // Once finished, in the order of the columns.
  std::vector<LeftOutColumn> leftOutColumns;
  int cutValues = 0;              // values longer than a field, cut to fit
  std::vector<CutValue> cuts;     // the first of them, as many as the reader was told to keep
  std::size_t replacedBytes = 0;  // bytes that were not UTF-8, read as U+FFFD
};

// The records of a CSV file, as its bytes come, cells apart at the delimiter
// sniffCsvDelimiter tells from the first line by the names known. The first
// row is the header when headerMatched says so; then each field takes, of
// the columns of the header, in this order:
//  - the first column with its own name (fieldNameKey equal, or the text
//    equal for names without letters or digits), which no other field takes;
//  - for a field of a kind (kindOfFieldName), the columns of that kind as
//    columnRank orders them, and for an address part (City, Postcode,
//    Region, Country, Street) the part of the address a row gives first,
//    from its first group of columns (addressColumnOf) that holds a part
//    the fields take. A column goes to the field that ranks it best, a tie
//    to the first field; a field takes the value of the first of its
//    columns that a row fills.
//  - An Address field takes the street where some field is an address part,
//    else the whole address as one line: street, post office box, "postcode
//    city", region, country.
//  - A Name field that no column fills is built from the columns of the
//    name's parts, if there are given or family name columns: prefix, given,
//    middle, family and suffix names. A Birthday field takes Thunderbird's
//    Birth Year, Birth Month and Birth Day as year-month-day.
// A cell of several values (" ::: ") gives its first; blank values, and
// placeholders (isPlaceholderValue), are none. Every value is shaped by
// shapeFieldValue. Throws FormatError as CsvRowReader does.
class CsvContactReader {
 public:
  // Keeps the first cutsKept cut values to name.
  explicit CsvContactReader(const ContactFieldNames& names,
                            std::size_t cutsKept = std::numeric_limits<std::size_t>::max());
  ~CsvContactReader();
  CsvContactReader(const CsvContactReader&) = delete;
  CsvContactReader& operator=(const CsvContactReader&) = delete;

  void feed(std::string_view bytes);
  void finish();
  // The records complete so far, in order, each handed out once.
  std::vector<ContactValues> takeRecords();
  // The same with the line each began on.
  std::vector<CsvRecord> takeLinedRecords();
  // All but the records: the counts so far, and once finished the columns
  // left out, which only the widest row tells.
  const CsvContacts& contacts() const { return contacts_; }

 private:
  struct Plan;
  void addRows(std::vector<CsvRow> rows);
  // Whether the first row is a header; plans how its columns fill the
  // fields.
  bool readHeader(CsvRow& row);
  void addRecord(const CsvRow& row);
  bool isKnownCell(std::string_view cell) const;

  ContactFieldNames names_;
  std::array<std::string, 6> nameKeys_;  // their fieldNameKey
  std::size_t cutsKept_;
  CsvRowReader rows_;
  CsvContacts contacts_;
  std::vector<CsvRecord> pending_;
  bool headerRead_ = false;
  std::vector<std::string> header_;  // when it is one
  std::unique_ptr<Plan> plan_;
  std::vector<std::size_t> lostValues_;  // of each column
  std::size_t widest_ = 0;
};

// The whole file at once, as CsvContactReader reads it.
CsvContacts readContactsCsv(std::string_view bytes, const ContactFieldNames& names);

// The header of the six names and one row per record, each value without
// its trailing spaces.
std::string writeContactsCsv(const ContactFieldNames& names, const std::vector<ContactValues>& records);

}  // namespace kivoran::records
