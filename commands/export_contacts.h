// SPDX-License-Identifier: MIT
#pragma once
// kivoran export: every record of the table as CSV or as vCards, in the
// order of one field.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commands/contact_folder.h"
#include "commands/contact_format.h"
#include "commands/export_output.h"
#include "formats/contact_fields.h"

namespace kivoran::commands {

struct ExportOptions {
  ContactFormat format = ContactFormat::kCsv;
  int sortField = 1;  // 1..6: the records in the order of this field
  // When set: one vCard file per record in this folder, instead of the
  // standard output (see exportToVdir).
  std::optional<std::filesystem::path> vdir;
  // CSV: a cell that begins like a formula goes out with ' before it
  // (spreadsheet_cells.h).
  bool spreadsheetSafe = false;
};

// What an export wrote: the count of records, and what it had to replace
// to write plain UTF-8.
struct ExportOutcome {
  std::size_t records = 0;
  records::OutgoingCounts replaced;
  // Records that had no UID and got one made from what is stored: the data
  // file may not be written.
  std::size_t passingUids = 0;
  // A vdir: the files written, those removed, and those of deleted records
  // left because they were changed after this program wrote them.
  std::size_t filesWritten = 0, filesRemoved = 0, filesLeft = 0;
  // A vdir: every file left as it was, and why: "<file>: <why>".
  std::vector<std::string> left;
  // The properties of kept cards that no line of a current card could
  // hold, left out, by name.
  std::vector<std::string> dropped;
};

// Writes every record of the folder's data file: CSV with a header of the
// six field names, or one vCard per record, values without their trailing
// spaces, lines ending CR LF. What goes out is well-formed UTF-8 without
// control characters other than the line ends: each name and value is made
// so by outgoingText (a byte that is not UTF-8 becomes U+FFFD, a control
// character a space), so that what the other side reads is text and a
// terminal shown the export takes no escape sequence from it. The records
// are those of one moment (one query), in the text order of the sort field,
// equal values in the order they were added. The text goes out as the
// table is walked, unless the reader of the output does not keep up: then
// the rest waits in a spool until the table is released (export_output.h),
// so that a pager never holds up a Save on the record form.
//
// Every card has a UID: a record that has none gets a fresh one, kept in the
// data file, the first time it leaves as a card (when the file may not be
// written, one made from its rowid and fields, the same at every export). A
// record that came as a card goes out as that card, whole, with the fields
// changed since written into it (kept_card.h); what it then is, is kept, so
// that the next export gives the same bytes. A record of six empty fields
// that never came as a card is no card and does not go out.
//
// Throws Failure when the folder has no data file, the settings file is
// corrupted, the table fails or the output cannot be written; what went out
// before a failure of the table stays out.
ExportOutcome exportContacts(const ContactFolder& folder, const ExportOptions& options, ExportOutput& output);
// The same to a stream, which never makes a writer wait.
ExportOutcome exportContacts(const ContactFolder& folder, const ExportOptions& options, std::ostream& out);

// Writes one file per record to a folder of cards (a vdir, as khard and
// vdirsyncer keep them): the file its card went to before, else <uid>.vcf
// (vdirFileName), each a temporary first, flushed and renamed, so a reader
// never sees half a card; a file that holds its card already is not
// written. A file is replaced or removed (its record deleted) only when it
// is as this program wrote it: one changed in the folder since, or not
// written by this program, is left and named in left. What was written is
// kept in the data file per folder (sync_state.h); a data file that may not
// be written is refused before anything is done.
ExportOutcome exportToVdir(const ContactFolder& folder, const ExportOptions& options);

// What the export replaced, a sentence a line ("3 bytes that were not UTF-8
// went out as U+FFFD"), and what it could not keep; empty when nothing.
std::string replacementNotes(const ExportOutcome& outcome);

}  // namespace kivoran::commands
