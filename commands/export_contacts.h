#pragma once
// kivoran export: every record of the table as CSV or as vCards, in the
// order of one field.
#include <cstddef>
#include <ostream>
#include <string>

#include "commands/contact_folder.h"
#include "commands/contact_format.h"
#include "records/contact_fields.h"

namespace kivoran::commands {

struct ExportOptions {
  ContactFormat format = ContactFormat::kCsv;
  int sortField = 1;  // 1..6: the records in the order of this field
};

// What an export wrote: the count of records, and what it had to replace
// to write plain UTF-8.
struct ExportOutcome {
  std::size_t records = 0;
  records::OutgoingCounts replaced;
};

// Writes every record of the folder's data file: CSV with a header of the
// six field names, or one vCard 4.0 per record, values without their
// trailing spaces, lines ending CR LF. What goes out is well-formed UTF-8
// without control characters other than the line ends: each name and value
// is made so by outgoingText (a byte that is not UTF-8 becomes U+FFFD, a
// control character a space), so that what the other side reads is text
// and a terminal shown the export takes no escape sequence from it. The
// records are those of one moment (one query), in the text order of the
// sort field, equal values in the order they were added; the whole text is
// made in memory before it is written. Throws Failure when the folder has
// no data file, the settings file is corrupted, the table fails or out
// cannot be written.
ExportOutcome exportContacts(const ContactFolder& folder, const ExportOptions& options, std::ostream& out);

// What the export replaced, a sentence a line ("3 bytes that were not UTF-8
// went out as U+FFFD"); empty when it replaced nothing.
std::string replacementNotes(const records::OutgoingCounts& replaced);

}  // namespace kivoran::commands
