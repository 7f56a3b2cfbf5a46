// SPDX-License-Identifier: MIT
#pragma once
// The records of a CSV file: the columns of its header planned into the six
// fields of a record, and each row read into one, as the bytes come.
#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_fields.h"
#include "formats/csv_rows.h"

namespace kivoran::records {

namespace csv {
struct ColumnPlan;
}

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
  std::unique_ptr<csv::ColumnPlan> plan_;
  std::vector<std::size_t> lostValues_;  // of each column
  std::size_t widest_ = 0;
};

// The whole file at once, as CsvContactReader reads it.
CsvContacts readContactsCsv(std::string_view bytes, const ContactFieldNames& names);

}  // namespace kivoran::records
