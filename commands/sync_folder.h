// SPDX-License-Identifier: MIT
#pragma once
// kivoran sync DIR: the table and a folder of cards (a vdir) kept in step,
// both ways. For every UID it compares the record now, the card file now,
// and both as they were at the last sync of that folder (sync_state.h), and
// does what the rule of sync_rule.h says; two edits of one card since the
// last sync are merged field by field when they touch different fields.
//
// Nothing is deleted on what was not read: a file that is not one readable
// card with a UID is skipped and named, and no record of a card it may
// hold is changed; while a file of the folder cannot be read at all, no
// record is deleted; a folder that lost most of its cards since the last
// sync is refused.
//
// Files go first, the table after, a batch of UIDs at a time: each card to
// write goes to a temporary in the folder, all are flushed, and each file
// that is still as sync read it is replaced or removed; then, in one
// transaction, each record that is still as sync read it is changed, and
// what the folder now holds is noted. A record, card or state changed by
// another program meanwhile is left for the next run and named. A sync
// killed at any moment loses nothing: the next run finds the files written
// and the records not yet changed alike on both sides, and finishes the job.
//
// Both sides are read a chunk at a time through working tables on disk
// (sync_scratch.h), so memory does not grow with the folder.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/contact_folder.h"
#include "commands/sync_outcome.h"
#include "store/sync_rule.h"

namespace kivoran::commands {

struct SyncOptions {
  records::Preference prefer = records::Preference::kNone;
  bool dryRun = false;          // tell what would be done, write nothing
  bool allowDeletions = false;  // the cards gone from the folder are meant to go, however many
  // Told how many UIDs were looked at (total: 0, not known).
  std::function<void(std::size_t done, std::size_t total)> onProgress;
  // Called once the changes are planned and before any is made: what a
  // test does to play another program working meanwhile.
  std::function<void()> beforeWriting;
};

// Syncs the folder's data file with the folder of cards dir; a folder
// without a data file gets one, as an import makes it. Throws Failure when
// either cannot be read or written (nothing of the table changed then), when
// the data file may not be written, and when dir lost most of the cards it
// held at the last sync (see the rule in the manual page: --prefer remote
// or allowDeletions lets the deletions through, --prefer local writes the
// cards again); FormatError never: a card that cannot be read is skipped
// and named.
SyncOutcome syncWithFolder(const ContactFolder& folder, const std::filesystem::path& dir,
                           const SyncOptions& options = {});

// The summary: what went each way, the conflicts, the files skipped and
// what was left named (at most 20 of each, then "and N more"); everything
// that came from outside with its control characters made visible.
std::string syncSummary(const SyncOutcome& outcome, const std::string& dir, bool dryRun);

}  // namespace kivoran::commands
