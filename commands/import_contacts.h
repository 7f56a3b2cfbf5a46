#pragma once
// kivoran import: the records of a CSV or vCard file appended to the table,
// all of them or, when anything fails, none.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/contact_folder.h"
#include "commands/contact_format.h"
#include "records/contact_csv.h"
#include "records/contact_fields.h"

namespace kivoran::commands {

// What a file to import holds, read and shaped into fields, before anything
// is written.
struct ImportPlan {
  ContactFormat format = ContactFormat::kCsv;
  std::vector<records::ContactValues> records;
  int cutValues = 0;                                   // values longer than a field, cut to fit
  int unplacedValues = 0;                              // vCard: values that found no field
  bool anyFieldNamedAfterAProperty = false;            // vCard: some field takes a property
  bool headerMatched = false;                          // CSV: the first row named a field
  std::vector<records::SkippedColumn> skippedColumns;  // CSV
};

// Reads a file to import: vCard when its first line with anything on it
// begins a card, CSV otherwise. Pure; throws FormatError naming the line.
ImportPlan planImport(std::string_view bytes, const records::ContactFieldNames& names);

struct ImportOutcome {
  std::size_t imported = 0;
  bool createdDataFile = false;
};

// Appends the plan's records to the folder's table in one transaction: an
// error part-way (a full disk, another process's lock held past the busy
// time-out) leaves the table as it was. A folder without a data file gets one
// made as the record form makes it, but holding the imported records only,
// without the blank record a new file starts with; it is built under a
// hidden name and appears only when complete, so a failed or killed import
// leaves no data file (a data file that another program made meanwhile is
// left as it is, and the import fails). With nothing to import nothing is
// written, and no data file is made.
// onProgress is told the count done every thousand records and at the end.
// Failures of the table are named after the data file.
ImportOutcome importPlan(const ContactFolder& folder, const ImportPlan& plan,
                         const std::function<void(std::size_t done)>& onProgress = {});

// What the import did, or, without an outcome (a dry run), what it would do:
// the count, and the values cut, the columns skipped and the values that
// found no field, one sentence a line. source names the file.
std::string importSummary(const ImportPlan& plan, std::string_view source, const ImportOutcome* outcome);

}  // namespace kivoran::commands
