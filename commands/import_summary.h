// SPDX-License-Identifier: MIT
#pragma once
// What an import tells when it is done: the count and every loss, in
// words.
#include <string>
#include <string_view>

#include "commands/import_contacts.h"

namespace kivoran::commands {

// What the import did, or, in a dry run, what it would do: the count, and
// every loss: the blank rows or cards skipped, the values cut (each with
// its record and field where the reader names them; an e-mail address or a
// phone number is flagged as such), the columns whose values found no field
// (each with its count), the values that found no field and the bytes that
// were not UTF-8, one sentence a line, each list kSummaryDetails lines at
// most and then the count of the rest, unless verbose. source names the
// file.
std::string importSummary(const ImportOutcome& outcome, std::string_view source, bool dryRun,
                          bool verbose = false);

}  // namespace kivoran::commands
