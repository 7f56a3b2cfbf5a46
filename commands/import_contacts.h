// SPDX-License-Identifier: MIT
#pragma once
// kivoran import: the records of a CSV or vCard file appended to the table,
// all of them or, when anything fails, none. The file is read block by
// block and its records stored as they come, so that memory holds a block
// and the record being read, however large the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands/contact_folder.h"
#include "commands/contact_format.h"
#include "commands/import_input.h"
#include "commands/import_matching.h"
#include "commands/import_reader.h"
#include "formats/contact_fields.h"

namespace kivoran::commands {

struct ImportProgress {
  std::size_t records = 0;  // stored, or counted in a dry run
  std::uint64_t bytesRead = 0;
  std::optional<std::uint64_t> totalBytes;  // when the input has a size
};

struct ImportOptions {
  bool dryRun = false;                  // read and count everything, write nothing
  std::optional<ContactFormat> format;  // the format, instead of as the content tells
  bool verbose = false;                 // keep every loss for the summary to name, not the first few
  // Told at the start, after each block and at the end.
  std::function<void(const ImportProgress&)> onProgress;
};

// What the import did: what import_matching.h counts, and more.
struct ImportOutcome : MatchCounts {
  ImportReport report;
  std::size_t imported = 0;  // records added or updated
  bool createdDataFile = false;
};

// Reads the input block by block and stores its records in the folder's
// table as they come, in one transaction, knowing a record again as
// import_matching.h tells: a card or row whose UID belongs to a record
// updates that record (its fields and its kept card) instead of adding one,
// or leaves it as it is when nothing differs; a card without a UID and a
// row without one that are a record's already leave it; a UID that a card
// or row before it in the file had is replaced by a fresh one; any other
// card is added with its UID (a fresh one when it has none) and kept whole,
// any other row added. An
// error part-way (a fault in the file, a full disk, another process's lock held past the busy time-out, an
// input that cannot be read) leaves the table as it was. A folder without a
// data file gets one made as the record form makes it, but holding the
// imported records only, without the blank record a new file starts with;
// it is built under a hidden name and appears only when complete, so a
// failed or killed import leaves no data file (a data file that another
// program made meanwhile is left as it is, and the import fails). Nothing
// is written, and no data file made, before the input has shown a record,
// and nothing at all when it shows none or in a dry run. Throws
// NotTextError before reading further when the first block holds a NUL
// byte, FormatError for a fault in the file, and Failure for the rest,
// those of the table named after the data file.
ImportOutcome importContacts(const ContactFolder& folder, ImportInput& input,
                             const ImportOptions& options = {});

}  // namespace kivoran::commands
