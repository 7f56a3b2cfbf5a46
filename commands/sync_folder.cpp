// SPDX-License-Identifier: MIT
#include "commands/sync_folder.h"

#include <stdlib.h>

#include <ctime>
#include <optional>

#include "base/ascii.h"
#include "base/failure.h"
#include "base/file_lookup.h"
#include "base/files.h"
#include "base/visible_text.h"
#include "commands/sync_plan.h"
#include "commands/sync_planner.h"
#include "commands/vdir_folder.h"
#include "formats/card_digest.h"
#include "formats/kept_card.h"
#include "formats/uid_lines.h"
#include "formats/vcard.h"
#include "store/card_identities.h"
#include "store/people_table.h"
#include "store/sync_scratch.h"
#include "store/sync_state.h"

namespace kivoran::commands {

namespace fs = std::filesystem;
using Kind = PlannedChange::Kind;

namespace {

// The changes made together: their files flushed at once, their records
// in one transaction.
constexpr std::size_t kBatchChanges = 1000;
constexpr std::size_t kBatchBytes = std::size_t{32} << 20;

// A folder of its own for the empty data file a dry run reads where the
// folder has none; removed with it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "kivoran-sync.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw systemFailure(errno, pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The first UID property wins. The result is empty when there is none, and readFolder skips such a
// card.
std::string uidOf(const records::VcardCard& card) {
  for (const records::VcardProperty& property : card.properties) {
    if (property.name == "UID") return std::string(withoutTrailingSpaces(property.text()));
  }
  return {};
}

class Sync {
 public:
  // key_ names the folder's state in the table. Made absolute and canonical, it is the same for
  // "cards", "./cards" and a symbolic link to it. rev_ is taken once, so the cards merged in one
  // run share a stamp.
  Sync(const ContactFolder& folder, const fs::path& dir, const SyncOptions& options)
      : folder_(folder),
        dir_(dir),
        options_(options),
        key_(fs::weakly_canonical(fs::absolute(dir)).string()),
        rev_(records::revisionStamp(static_cast<long long>(std::time(nullptr)))) {}

  SyncOutcome run() {
    names_ = folder_.fieldNames();
    openTable();
    if (!options_.dryRun) {
      table_.inOneTransaction([&] {
        table_.cards().giveUidsToAll();
        table_.syncState().prepareForWriting();
      });
    }
    scratch_ = table_.newSyncScratch(key_);
    readFolder();
    scratch_->adoptStateOfMovedFolder();
    const bool rewriteGone = refuseALostFolder();
    for (const records::SkippedFile& file : scratch_->skippedFiles(NamedLines::kKept))
      outcome_.skipped.add(visibleText(file.file) + ": " + file.why);
    outcome_.skipped.count = scratch_->skippedCount();
    plan(rewriteGone);
    outcome_.unsafeStateRows = scratch_->unsafeRows();
    if (options_.dryRun) return outcome_;
    if (options_.beforeWriting) options_.beforeWriting();
    execute();
    return outcome_;
  }

 private:
  // The folder's data file, made as an import makes it when there is none
  // (a dry run reads an empty one of its own instead). One that may not be
  // written is refused before anything is done: records without a UID
  // would have none to give, and what the folder holds could not be kept.
  void openTable() {
    table_ = folder_.newTable();
    if (!folder_.dataFile()) {
      if (options_.dryRun) {
        scratchFolder_.emplace();
        table_.createFilled(scratchFolder_->path() / records::kDataFileName, [] {});
      } else {
        removeStaleTemporaries(folder_.dir(), {records::kDataFileName});
        const fs::path path = fileForName(records::kDataFileName, folder_.dir());
        if (!table_.createFilled(path, [] {})) folder_.open(table_);
      }
    } else {
      folder_.open(table_, {.readOnly = true});
      if (table_.isReadOnly() && !options_.dryRun)
        throw Failure(error::kPathFileAccess,
                      std::string(records::kDataFileName) +
                          " may not be written, and sync keeps in it the UIDs of the records and what the "
                          "folder holds: nothing was done");
    }
    table_.setCacheSize(ContactFolder::kSyncCacheBytes);
  }

  // Every card file of the folder into the working tables: its UID and
  // digests, or why it was skipped and the UIDs it names. A file the state
  // knows with the same bytes is not read as a card again.
  void readFolder() {
    scratch_->inBatch([&] {
      forEachVdirEntry(dir_, [&](const VdirEntry& entry) {
        if (!entry.regular) {
          skipUnread(entry.name, "a link or not a regular file: left alone");
          return;
        }
        std::optional<std::string> bytes;
        try {
          bytes = readCardFile(dir_ / entry.name, records::kMaximumKeptCardBytes);
        } catch (const Failure& failure) {
          skipUnread(entry.name, "cannot be read: " + failure.reason());
          return;
        }
        if (bytes) readCard(entry.name, *bytes);
      });
    });
  }

  void readCard(const std::string& name, const std::string& bytes) {
    if (bytes.size() > records::kMaximumKeptCardBytes) {
      skipNaming(name, "larger than " + std::to_string(records::kMaximumKeptCardBytes >> 20) + " MiB", bytes);
      return;
    }
    const std::string digest = records::contentDigest(bytes);
    const std::optional<records::SyncScratch::KnownFile> known = scratch_->knownFile(name);
    if (known && !known->legacy && known->bytesDigest == digest) {
      scratch_->addSeen({known->uid, name, digest, known->cardDigest}, true);
      return;
    }
    std::vector<records::VcardCard> cards;
    try {
      cards = records::readVcards(bytes);
    } catch (const records::FormatError& fault) {
      skipNaming(name, std::string("not a vCard: ") + fault.what(), bytes);
      return;
    }
    if (cards.size() != 1) {
      skipNaming(name, "holds " + std::to_string(cards.size()) + " cards, not one", bytes);
      return;
    }
    const std::string uid = uidOf(cards.front());
    if (uid.empty()) {
      skipNaming(name, "has no UID", bytes);
      return;
    }
    scratch_->addSeen({uid, name, digest, records::cardDigest(cards.front())}, known && known->uid == uid);
  }

  // A file that could not be read may hold any card, unless it is the file
  // of a card the state knows: then that card's record is left as it is,
  // and the others are not held back.
  void skipUnread(const std::string& name, const std::string& why) {
    const std::optional<records::SyncScratch::KnownFile> known = scratch_->knownFile(name);
    scratch_->addSkipped({name, why, known.has_value()});
    if (known) scratch_->addMention(known->uid);
  }

  void skipNaming(const std::string& name, const std::string& why, const std::string& bytes) {
    scratch_->addSkipped({name, why, true});
    for (const std::string& uid : records::uidLinesOf(bytes)) scratch_->addMention(uid);
  }

  // A folder that lost most of the cards it held at the last sync was most
  // likely emptied by mistake (a wrong path, a failed mount, a copy cut
  // short, a phone that synced part of its book): their records would go.
  // Refused, unless --prefer remote or --allow-deletions says they are
  // meant to go; --prefer local writes the cards again (returns true).
  bool refuseALostFolder() {
    const records::SyncScratch::Gone gone = scratch_->goneCards();
    const bool lost =
        gone.withRecord > 0 && gone.all * 2 > gone.held && (gone.all >= 5 || gone.all == gone.held);
    if (!lost || options_.allowDeletions || options_.prefer == records::Preference::kRemote) return false;
    if (options_.prefer == records::Preference::kLocal) return true;
    const std::string count = std::to_string(gone.held);
    const std::string what = gone.all == gone.held
                                 ? "none of the " + count + " cards"
                                 : std::to_string(gone.held - gone.all) + " of the " + count + " cards";
    throw Failure(error::kFileNotFound,
                  visibleText(dir_.string()) + " holds " + what +
                      " it held at the last sync: nothing was changed. --allow-deletions or --prefer remote "
                      "deletes the records of the cards gone, --prefer local writes them again");
  }

  void plan(bool rewriteGone) {
    PlannerSettings settings{names_, dir_, options_.prefer, rev_, scratch_->anyUnread(), rewriteGone};
    const SyncPlanner planner(std::move(settings));
    std::size_t done = 0;
    scratch_->forEachRow(options_.dryRun, [&](const records::SyncRow& row) {
      planner.plan(
          row, [&](const PlannedChange& change) { scratch_->addPlanned(packChange(change)); }, outcome_);
      if (options_.onProgress && ++done % 1000 == 0) options_.onProgress(done, 0);
    });
    if (options_.onProgress) options_.onProgress(done, 0);
  }

  // The planned changes, a batch at a time: the files first, the records
  // after, each only where it is still as sync read it.
  void execute() {
    outcome_.toFolder = outcome_.fromFolder = outcome_.merged = 0;
    outcome_.removedInFolder = outcome_.deletedHere = 0;
    std::optional<VdirWriter> writer;
    scratch_->forEachPlannedBatch(kBatchChanges, kBatchBytes, [&](const std::vector<std::string>& packed) {
      if (!writer) writer.emplace(dir_);
      std::vector<PlannedChange> changes;
      changes.reserve(packed.size());
      for (const std::string& bytes : packed) changes.push_back(unpackChange(bytes));
      std::vector<std::optional<VdirWriter::Ticket>> tickets(changes.size());
      for (std::size_t i = 0; i < changes.size(); ++i) {
        const PlannedChange& change = changes[i];
        if (change.writesFile()) tickets[i] = writer->write(change.file, change.card, change.fileRead);
        if (change.kind == Kind::kRemoveCard) tickets[i] = writer->remove(change.file, change.fileRead);
      }
      writer->commit();
      table_.inOneTransaction([&] {
        for (std::size_t i = 0; i < changes.size(); ++i) {
          if (tickets[i] && !writer->done(*tickets[i])) {
            outcome_.left.add(visibleText(changes[i].file) + ": " + writer->whyLeft(*tickets[i]));
            continue;
          }
          apply(changes[i]);
        }
      });
      writer->clear();
    });
  }

  // Whether the record is as the sync read it (a record to add: whether no
  // record has its UID yet).
  bool recordAsRead(const PlannedChange& change) {
    if (!change.record) return !table_.cards().recordOf(change.uid);
    const std::optional<records::PeopleTable::OrderedRow> row = table_.rowWithId(*change.record);
    if (!row) return false;
    const std::optional<records::CardIdentity> identity = table_.cards().of(change.record->value);
    return records::recordSyncDigest(names_, row->fields, identity ? &*identity : nullptr) ==
           change.recordRead;
  }

  void leave(const PlannedChange& change, std::string_view why) {
    const std::string name = visibleText(change.name);
    outcome_.left.add(visibleText(change.uid) + (name.empty() ? "" : " (" + name + ")") + ": " +
                      std::string(why) + ": left for the next run");
  }

  void apply(const PlannedChange& change) {
    records::SyncState& state = table_.syncState();
    if (state.cardOf(key_, change.uid) != change.stateRead) {
      leave(change, "another sync of this folder ran meanwhile");
      return;
    }
    const bool recordAsSeen = recordAsRead(change);
    switch (change.kind) {
      case Kind::kNoteSynced:
      case Kind::kWriteCard:
        // The card went out as the record was; a record changed since goes
        // at the next run, and keeps its own kept card.
        if (change.identity && change.record && recordAsSeen)
          table_.cards().keep(change.record->value, *change.identity);
        if (change.kind == Kind::kWriteCard) ++outcome_.toFolder;
        break;
      case Kind::kUpdateRecord:
      case Kind::kMerge:
        if (!recordAsSeen) {
          leave(change, "changed here while sync ran");
          return;
        }
        store(change);
        ++outcome_.fromFolder;
        if (change.kind == Kind::kMerge) ++outcome_.toFolder;
        if (change.merged) ++outcome_.merged;
        break;
      case Kind::kDeleteRecord:
        if (!recordAsSeen) {
          leave(change, "changed here while its card was deleted in the folder");
          return;
        }
        if (table_.moveTo(*change.record)) table_.deleteCurrent();
        ++outcome_.deletedHere;
        break;
      case Kind::kRemoveCard: ++outcome_.removedInFolder; break;
      case Kind::kForget: break;
    }
    if (change.state) {
      state.keep(key_, *change.state);
    } else {
      state.forget(key_, change.uid);
    }
  }

  void store(const PlannedChange& change) {
    records::PeopleRecord record;
    for (int n = 1; n <= records::PeopleRecord::kFieldCount; ++n)
      record.setField(n, (*change.values)[static_cast<std::size_t>(n - 1)]);
    records::RecordId id;
    if (change.record && table_.moveTo(*change.record)) {
      table_.updateCurrent(record);
      id = *change.record;
    } else {
      id = table_.insert(record);
    }
    table_.cards().keep(id.value, *change.identity);
  }

  const ContactFolder& folder_;
  fs::path dir_;
  const SyncOptions& options_;
  std::string key_;
  std::string rev_;
  records::ContactFieldNames names_;
  std::optional<ScratchFolder> scratchFolder_;
  records::PeopleTable table_;
  std::unique_ptr<records::SyncScratch> scratch_;
  SyncOutcome outcome_;
};

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

void appendNamed(std::string& text, const NamedLines& lines) {
  for (const std::string& line : lines.first) text += "  " + line + "\n";
  if (lines.count > lines.first.size())
    text += "  and " + std::to_string(lines.count - lines.first.size()) + " more\n";
}

}  // namespace

// A Failure is passed on through namingDataFile; exceptions of other types leave unchanged.
SyncOutcome syncWithFolder(const ContactFolder& folder, const fs::path& dir, const SyncOptions& options) {
  try {
    return Sync(folder, dir, options).run();
  } catch (const Failure& failure) {
    throw namingDataFile(failure);
  }
}

std::string syncSummary(const SyncOutcome& outcome, const std::string& dir, bool dryRun) {
  std::string text =
      std::string(dryRun ? "Would sync with " : "Synced with ") + visibleText(dir) + ": " +
      counted(outcome.toFolder, "card", "cards") + " to the folder, " +
      counted(outcome.fromFolder, "card", "cards") + " from it, " + std::to_string(outcome.removedInFolder) +
      " removed there, " + std::to_string(outcome.deletedHere) + " deleted here, " +
      std::to_string(outcome.conflicts.count) + " in conflict, " + std::to_string(outcome.skipped.count) +
      " skipped" + (dryRun ? "; nothing was written.\n" : ".\n");
  if (outcome.merged > 0)
    text += counted(outcome.merged, "card was", "cards were") +
            " changed on both sides, in different fields: both changes kept.\n";
  if (!outcome.conflicts.empty()) {
    text += "In conflict (changed on both sides; --prefer local or --prefer remote settles them):\n";
    appendNamed(text, outcome.conflicts);
  }
  if (!outcome.skipped.empty()) {
    text += "Skipped (the records of the cards they may hold are left as they were):\n";
    appendNamed(text, outcome.skipped);
  }
  if (outcome.heldBack > 0)
    text += counted(outcome.heldBack, "record was", "records were") +
            " not deleted: a file of the folder could not be read, and may hold its card.\n";
  if (!outcome.left.empty()) {
    text += "Left for the next run (changed by another program while sync ran):\n";
    appendNamed(text, outcome.left);
  }
  if (!outcome.dropped.empty()) {
    text += "Left out of the cards written (no reader could take them):\n";
    appendNamed(text, outcome.dropped);
  }
  if (outcome.unsafeStateRows > 0)
    text += std::string(records::kDataFileName) + ": " + counted(outcome.unsafeStateRows, "row", "rows") +
            " of this folder's sync state name no card file of the folder and were left out; kivoran check "
            "--repair removes them.\n";
  return text;
}

}  // namespace kivoran::commands
