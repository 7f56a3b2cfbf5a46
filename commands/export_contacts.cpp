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
ExportText formatRecords(const ContactFolder& folder, const ExportOptions& options, ExportOutcome& outcome) {
  records::OutgoingCounts& replaced = outcome.replaced;
  records::ContactFieldNames names = folder.fieldNames();
  for (std::string& name : names) name = records::outgoingText(name, replaced);
  records::PeopleTable table = folder.newTable();
  folder.open(table, {.readOnly = true});
  ExportText text;
  if (options.format == ContactFormat::kCsv) text.add(records::writeCsvRow({names.begin(), names.end()}));
  std::vector<std::string> cells(names.size());
  records::ContactValues values;
  const records::ContactCardWriter cards(names);
  const std::string_view index =
      records::kPeopleIndexes.at(static_cast<std::size_t>(options.sortField - 1)).name;
  try {
    table.forEachInOrder(index, [&](const records::PeopleTable::StoredFields& fields) {
      for (std::size_t f = 0; f < fields.size(); ++f) values[f] = records::outgoingText(fields[f], replaced);
      if (options.format == ContactFormat::kCsv) {
        cells.assign(values.begin(), values.end());
        text.add(records::writeCsvRow(cells));
      } else {
        text.add(records::writeVcard(cards.card(values)));
      }
      ++outcome.records;
    });
  } catch (const Failure& failure) {
    throw namingDataFile(failure);
  }
  return text;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

ExportOutcome exportContacts(const ContactFolder& folder, const ExportOptions& options, std::ostream& out) {
  ExportOutcome outcome;
  // The whole text first: the table's read lock is gone before the first
  // byte goes out, so a slow reader of the output (a pager) never holds up
  // a Save on the record form.
  formatRecords(folder, options, outcome).writeTo(out);
  return outcome;
}

std::string replacementNotes(const records::OutgoingCounts& replaced) {
  std::string notes;
  if (replaced.replacedBytes > 0) {
    notes += counted(replaced.replacedBytes, "byte that was", "bytes that were") +
             " not UTF-8 went out as U+FFFD\n";
  }
  if (replaced.controlCharacters > 0) {
    notes += counted(replaced.controlCharacters, "control character", "control characters") +
             " went out as " + (replaced.controlCharacters == 1 ? "a space" : "spaces") + "\n";
  }
  return notes;
}

}  // namespace kivoran::commands
