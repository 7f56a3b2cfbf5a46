// Fuzz target of the CSV reader and writer.
//
// `make fuzz` builds and runs it; once built, on its own:
//   build-fuzz/fuzz/kivoran_csv_fuzz fuzz/corpus/csv
//
// Checks that no failure but FormatError escapes, that the rows read write
// back to the same rows, and that the records read write back to the same
// records under the same field names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "records/contact_csv.h"

namespace {

using namespace kivoran::records;

// Aborts, naming the line of the invariant that does not hold.
#define require(condition) \
  ((condition) ? (void)0 : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

void checkRowsRoundTrip(const std::vector<CsvRow>& rows) {
  std::string text;
  for (const CsvRow& row : rows) text += writeCsvRow(row.cells);
  const std::vector<CsvRow> again = readCsvRows(text);
  require(again.size() == rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) require(again[i].cells == rows[i].cells);
}

void checkContactsRoundTrip(std::string_view bytes, const ContactFieldNames& names) {
  const CsvContacts contacts = readContactsCsv(bytes, names);
  const CsvContacts again = readContactsCsv(writeContactsCsv(names, contacts.records), names);
  require(again.headerMatched);
  require(again.records == contacts.records);
  require(again.skippedColumns.empty());
  require(again.cutValues == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<CsvRow> rows;
  try {
    rows = readCsvRows(bytes);
  } catch (const FormatError& error) {
    require(error.line() >= 1);
    return 0;
  }
  for (const CsvRow& row : rows) require(row.line >= 1 && !row.cells.empty());
  checkRowsRoundTrip(rows);
  checkContactsRoundTrip(bytes, {"Name", "Phone", "Notes", "F4", "F5", "F6"});
  checkContactsRoundTrip(bytes, {"", "", "", "", "", ""});
  checkContactsRoundTrip(bytes, {"a", "A", "á", "b", " b", "Field #6"});
  return 0;
}
