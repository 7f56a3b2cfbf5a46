// SPDX-License-Identifier: MIT
// Fuzz target of the CSV reader and writer.
//
// `make fuzz` builds and runs it; once built, on its own:
//   build-fuzz/fuzz/kivoran_csv_fuzz fuzz/corpus/csv
//
// Checks that no failure but FormatError escapes, that the rows read write
// back to the same rows, that the records read write back to the same
// records under the same field names, and that the readers fed the input in
// pieces (of sizes drawn from the input itself) give the rows, the records
// or the error of the input read whole, with their delimiter sniffed too.
// The field names include names of kinds, so that the header's columns go
// through the aliases, the name and address built from parts and the cells
// of several values.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_csv.h"
#include "formats/csv_contact_reader.h"
#include "formats/csv_rows.h"
#include "tests/support/feed_in_pieces.h"

namespace {

using namespace kivoran::records;

// Aborts, naming the line of the invariant that does not hold.
#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

void checkRowsRoundTrip(const std::vector<CsvRow>& rows) {
  std::string text;
  for (const CsvRow& row : rows) text += writeCsvRow(row.cells);
  const std::vector<CsvRow> again = readCsvRows(text);
  require(again.size() == rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) require(again[i].cells == rows[i].cells);
}

// The rows of the input fed in pieces, or the text of the error; with
// known, the delimiter sniffed.
std::vector<CsvRow> rowsInPieces(std::string_view bytes, std::string& error, const CsvCellKnown& known = {}) {
  CsvRowReader reader = known ? CsvRowReader(known) : CsvRowReader();
  std::vector<CsvRow> rows;
  try {
    kivoran::testing::feedInPieces(reader, bytes, kivoran::testing::PieceSizes::drawnFrom(bytes),
                                   [&](CsvRowReader& fed) {
                                     for (CsvRow& row : fed.takeRows()) rows.push_back(std::move(row));
                                   });
  } catch (const FormatError& fault) {
    error = fault.what();
    return {};
  }
  return rows;
}

// The contact reader sniffs the delimiter, so a file of good rows of
// commas may be one of bad rows of semicolons: an error it throws is the
// same in pieces as whole.
void checkContactsInPieces(std::string_view bytes, const ContactFieldNames& names) {
  CsvContacts whole;
  std::string error;
  try {
    whole = readContactsCsv(bytes, names);
  } catch (const FormatError& fault) {
    error = fault.what();
  }
  CsvContactReader reader(names, 3);
  std::vector<ContactValues> records;
  int line = 0;
  const auto take = [&](CsvContactReader& fed) {
    for (CsvRecord& record : fed.takeLinedRecords()) {
      require(record.line > line);
      line = record.line;
      records.push_back(std::move(record.values));
    }
  };
  try {
    kivoran::testing::feedInPieces(reader, bytes, kivoran::testing::PieceSizes::drawnFrom(bytes), take);
  } catch (const FormatError& fault) {
    require(error == fault.what());
    return;
  }
  require(error.empty());
  const CsvContacts& pieces = reader.contacts();
  require(records == whole.records);
  require(pieces.headerMatched == whole.headerMatched);
  require(pieces.anyColumnTaken == whole.anyColumnTaken);
  require(pieces.delimiter == whole.delimiter);
  require(pieces.leftOutColumns == whole.leftOutColumns);
  require(pieces.cutValues == whole.cutValues);
  require(static_cast<std::size_t>(whole.cutValues) == whole.cuts.size());
  require(std::equal(pieces.cuts.begin(), pieces.cuts.end(), whole.cuts.begin()) && pieces.cuts.size() <= 3);
  require(pieces.replacedBytes == whole.replacedBytes);
  for (const CutValue& cut : whole.cuts) require(cut.field >= 1 && cut.field <= 6 && cut.line >= 1);
}

void checkContactsRoundTrip(std::string_view bytes, const ContactFieldNames& names) {
  CsvContacts contacts;
  try {
    contacts = readContactsCsv(bytes, names);
  } catch (const FormatError&) {
    return;  // not rows of the delimiter sniffed
  }
  const CsvContacts again = readContactsCsv(writeContactsCsv(names, contacts.records), names);
  require(again.headerMatched);
  require(again.records == contacts.records);
  require(again.leftOutColumns.empty());
  require(again.cutValues == 0);
}

// The delimiter sniffed is one of the three, the same for the rows read in
// pieces as whole; a line split at it joins back to a line that splits the
// same.
void checkSniffing(std::string_view bytes) {
  const CsvCellKnown known = [](std::string_view cell) { return isKnownColumn(fieldNameKey(cell)); };
  const std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n"));
  const char delimiter = sniffCsvDelimiter(line, known);
  require(kCsvDelimiters.find(delimiter) != std::string_view::npos);
  for (const char d : kCsvDelimiters) {
    const std::optional<std::vector<std::string>> cells = splitCsvLine(line, d);
    if (!cells) continue;
    require(!cells->empty());
    std::string again;
    for (std::size_t i = 0; i < cells->size(); ++i) {
      const std::string& cell = (*cells)[i];
      if (i > 0) again += d;
      again += '"';
      for (const char c : cell) again += c == '"' ? std::string(2, '"') : std::string(1, c);
      again += '"';
    }
    require(splitCsvLine(again, d) == cells);
  }
  std::string error;
  const std::vector<CsvRow> pieces = rowsInPieces(bytes, error, known);
  CsvRowReader whole(known);
  try {
    whole.feed(bytes);
    whole.finish();
  } catch (const FormatError& fault) {
    require(error == fault.what());
    return;
  }
  require(error.empty());
  require(whole.takeRows() == pieces);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<CsvRow> rows;
  std::string pieceError;
  const std::vector<CsvRow> pieceRows = rowsInPieces(bytes, pieceError);
  try {
    rows = readCsvRows(bytes);
  } catch (const FormatError& error) {
    require(error.line() >= 1);
    require(pieceError == error.what());
    return 0;
  }
  require(pieceError.empty());
  require(pieceRows == rows);
  for (const CsvRow& row : rows) require(row.line >= 1 && !row.cells.empty());
  checkRowsRoundTrip(rows);
  checkSniffing(bytes);
  const ContactFieldNames kinds = {"Name", "Phone", "E-mail", "Address", "City", "Notes"};
  const ContactFieldNames parts = {"Name", "Mobile", "Birthday", "Street", "Zip", "Job title"};
  checkContactsInPieces(bytes, {"Name", "Phone", "Notes", "F4", "F5", "F6"});
  checkContactsInPieces(bytes, kinds);
  checkContactsInPieces(bytes, parts);
  checkContactsRoundTrip(bytes, {"Name", "Phone", "Notes", "F4", "F5", "F6"});
  checkContactsRoundTrip(bytes, {"", "", "", "", "", ""});
  checkContactsRoundTrip(bytes, {"a", "A", "á", "b", " b", "Field #6"});
  checkContactsRoundTrip(bytes, kinds);
  // Not Birthday: a date of zeros stands for none, under any name.
  checkContactsRoundTrip(bytes, {"Name", "Mobile", "Nickname", "Street", "Zip", "Job title"});
  return 0;
}
