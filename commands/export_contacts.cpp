#include "commands/export_contacts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/failure.h"
#include "records/contact_csv.h"
#include "records/people_table.h"
#include "records/vcard.h"

namespace kivoran::commands {

namespace {

// The text of every record, made while the table is read in one query.
std::string formatRecords(const ContactFolder& folder, const ExportOptions& options, std::size_t& count) {
  const records::ContactFieldNames names = folder.fieldNames();
  records::PeopleTable table = folder.newTable();
  folder.open(table);
  std::string text;
  if (options.format == ContactFormat::kCsv) text = records::writeCsvRow({names.begin(), names.end()});
  std::vector<std::string> cells;
  const std::string_view index =
      records::kPeopleIndexes.at(static_cast<std::size_t>(options.sortField - 1)).name;
  try {
    table.forEachInOrder(index, [&](const records::PeopleTable::StoredFields& fields) {
      if (options.format == ContactFormat::kCsv) {
        cells.assign(fields.begin(), fields.end());
        text += records::writeCsvRow(cells);
      } else {
        text += records::writeVcard(records::cardFromContact(names, fields));
      }
      ++count;
    });
  } catch (const Failure& failure) {
    throw namingDataFile(failure);
  }
  return text;
}

void writeAllOf(std::string_view text, std::ostream& out) {
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t at = 0; at < text.size() && out; at += kPiece) {
    const std::string_view piece = text.substr(at, kPiece);
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
  out.flush();
  if (!out) throw Failure(error::kDeviceIoError, "cannot write the export: the output failed");
}

}  // namespace

std::size_t exportContacts(const ContactFolder& folder, const ExportOptions& options, std::ostream& out) {
  std::size_t count = 0;
  // The whole text first: the table's read lock is gone before the first
  // byte goes out, so a slow reader of the output (a pager) never holds up
  // a Save on the record form.
  const std::string text = formatRecords(folder, options, count);
  writeAllOf(text, out);
  return count;
}

}  // namespace kivoran::commands
