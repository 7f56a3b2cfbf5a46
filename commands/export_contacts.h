#pragma once
// kivoran export: every record of the table as CSV or as vCards, in the
// order of one field.
#include <cstddef>
#include <ostream>

#include "commands/contact_folder.h"
#include "commands/contact_format.h"

namespace kivoran::commands {

struct ExportOptions {
  ContactFormat format = ContactFormat::kCsv;
  int sortField = 1;  // 1..6: the records in the order of this field
};

// Writes every record of the folder's data file: CSV with a header of the
// six field names, or one vCard 4.0 per record, values without their
// trailing spaces, lines ending CR LF. The records are those of one moment
// (one query), in the text order of the sort field, equal values in the
// order they were added; the whole text is made in memory before it is
// written. Returns the count. Throws Failure when the folder has no data
// file, the settings file is corrupted, the table fails or out cannot be
// written.
std::size_t exportContacts(const ContactFolder& folder, const ExportOptions& options, std::ostream& out);

}  // namespace kivoran::commands
