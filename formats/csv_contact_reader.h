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
#include "formats/contact_reader.h"
#include "formats/csv_rows.h"

namespace kivoran::records {

namespace csv {
struct ColumnPlan;
}

// One record and the line (from 1) on which its row began.
struct CsvRecord {
  int line = 0;
  ContactValues values;
  // The cell of the column named UID, when the header has one and no field
  // is named so: who the record is, as for a card.
  std::string uid;

  bool operator==(const CsvRecord&) const = default;
};

// The records of a CSV file and what they do not show.
struct CsvContacts : ContactLosses {
  std::vector<ContactValues> records;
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
class CsvContactReader : public ContactReader {
 public:
  // Keeps the first cutsKept cut values to name.
  explicit CsvContactReader(const ContactFieldNames& names,
                            std::size_t cutsKept = std::numeric_limits<std::size_t>::max());
  ~CsvContactReader() override;
  CsvContactReader(const CsvContactReader&) = delete;
  CsvContactReader& operator=(const CsvContactReader&) = delete;

  void feed(std::string_view bytes) override;
  void finish() override;
  // The records complete so far, in order, each handed out once.
  std::vector<ContactValues> takeRecords();
  // The same with the line each began on.
  std::vector<CsvRecord> takeLinedRecords();
  // The same as records of either format: with the UID, no card.
  std::vector<ReadRecord> takeReadRecords() override;
  // All but the records: the counts so far, and once finished the columns
  // left out, which only the widest row tells.
  const CsvContacts& contacts() const { return contacts_; }
  const ContactLosses& losses() const override { return contacts_; }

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
