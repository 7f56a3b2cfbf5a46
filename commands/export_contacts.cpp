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

// The text of an export, in pieces of about a megabyte, so that it grows
// without copying what it holds already.
class ExportText {
 public:
  void add(std::string_view text) {
    if (pieces_.empty() || pieces_.back().size() >= kPieceBytes) {
      pieces_.emplace_back().reserve(kPieceBytes + 4096);
    }
    pieces_.back() += text;
  }
  void writeTo(std::ostream& out) const {
    for (const std::string& piece : pieces_)
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    out.flush();
    if (!out) throw Failure(error::kDeviceIoError, "cannot write the export: the output failed");
  }

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  std::vector<std::string> pieces_;
};

// The text of every record, made while the table is read in one query.
ExportText formatRecords(const ContactFolder& folder, const ExportOptions& options, std::size_t& count) {
  const records::ContactFieldNames names = folder.fieldNames();
  records::PeopleTable table = folder.newTable();
  folder.open(table, {.readOnly = true});
  ExportText text;
  if (options.format == ContactFormat::kCsv) text.add(records::writeCsvRow({names.begin(), names.end()}));
  std::vector<std::string> cells;
  const records::ContactCardWriter cards(names);
  const std::string_view index =
      records::kPeopleIndexes.at(static_cast<std::size_t>(options.sortField - 1)).name;
  try {
    table.forEachInOrder(index, [&](const records::PeopleTable::StoredFields& fields) {
      if (options.format == ContactFormat::kCsv) {
        cells.assign(fields.begin(), fields.end());
        text.add(records::writeCsvRow(cells));
      } else {
        text.add(records::writeVcard(cards.card(fields)));
      }
      ++count;
    });
  } catch (const Failure& failure) {
    throw namingDataFile(failure);
  }
  return text;
}

}  // namespace

std::size_t exportContacts(const ContactFolder& folder, const ExportOptions& options, std::ostream& out) {
  std::size_t count = 0;
  // The whole text first: the table's read lock is gone before the first
  // byte goes out, so a slow reader of the output (a pager) never holds up
  // a Save on the record form.
  formatRecords(folder, options, count).writeTo(out);
  return count;
}

}  // namespace kivoran::commands
