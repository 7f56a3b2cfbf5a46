// SPDX-License-Identifier: MIT
#pragma once
// kivoran sync DIR: the table and a folder of cards (a vdir) kept in step,
// both ways. For every UID it compares the record now, the card file now,
// and both as they were at the last sync of that folder (sync_state.h), and
// does what the rule of sync_rule.h says.
//
// Files go first, the table after: each card to write goes to a temporary
// in the folder, all are flushed and renamed, files to go are removed; then
// the records, their kept cards and what the folder now holds are written
// in one transaction. A sync killed at any moment loses nothing: the next
// run finds the files written and the records not yet changed alike on
// both sides, and finishes the job.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/contact_folder.h"
#include "records/sync_rule.h"

namespace kivoran::commands {

struct SyncOptions {
  records::Preference prefer = records::Preference::kNone;
  bool dryRun = false;  // tell what would be done, write nothing
  // Told the cards looked at and how many there are.
  std::function<void(std::size_t done, std::size_t total)> onProgress;
};

struct SyncOutcome {
  std::size_t toFolder = 0;         // cards written: new or changed records
  std::size_t fromFolder = 0;       // records added or updated from cards
  std::size_t removedInFolder = 0;  // files removed: records deleted here
  std::size_t deletedHere = 0;      // records deleted: files deleted there
  std::size_t unchanged = 0;
  std::vector<std::string> conflicts;  // "<uid> (<name>): <what each side did>"
  std::vector<std::string> skipped;    // "<file>: <why>"
};

// Syncs the folder's data file with the folder of cards dir. Throws Failure
// when either cannot be read or written (nothing of the table changed then),
// and when dir holds none of the cards it held at the last sync (an emptied
// folder would delete every record: --prefer remote lets it, --prefer local
// writes the cards again); FormatError never: a card that cannot be read is
// skipped and named.
SyncOutcome syncWithFolder(const ContactFolder& folder, const std::filesystem::path& dir,
                           const SyncOptions& options = {});

// The summary: what went each way, the conflicts named, the files skipped
// named (at most 20 of each, then "and N more").
std::string syncSummary(const SyncOutcome& outcome, const std::string& dir, bool dryRun);

}  // namespace kivoran::commands
