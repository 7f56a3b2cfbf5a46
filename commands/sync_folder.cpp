// SPDX-License-Identifier: MIT
#include "commands/sync_folder.h"

#include <ctime>
#include <map>
#include <optional>
#include <set>

#include "base/ascii.h"
#include "base/failure.h"
#include "commands/vdir_folder.h"
#include "records/card_identities.h"
#include "records/kept_card.h"
#include "records/people_table.h"
#include "records/sync_state.h"
#include "records/vcard.h"

namespace kivoran::commands {

namespace fs = std::filesystem;
using records::SideChange;
using records::SyncAction;

namespace {

// Brings a table of records and a folder of card files into step by comparing both, UID by UID,
// with the state stored at the last sync. Sync::run loads that state, the records and the cards
// into maps, then decides for each UID which side changed. Deciding touches neither files nor
// table: it fills lists of files to write or remove, records to change or delete, and state to
// keep or forget. write() then carries the lists out, files first, and a dry run stops before it.
// The counts and messages gathered on the way become the summary.
constexpr std::size_t kNamedAtMost = 20;

// A record as the folder would get it.
struct RecordSide {
  records::RecordId id;
  records::ContactValues values;
  std::string card;
  // Taken over card, not over values: it is compared with the recordDigest of the last sync.
  std::string digest;
  std::optional<records::CardIdentity> keep;  // what its card now is, to keep
};

// A card file of the folder, read when its content is needed.
struct CardSide {
  std::string file;
  std::string bytes;
  std::string digest;
  // Empty while the bytes match the last sync; parse() fills it on demand.
  std::optional<records::VcardCard> card;
};

// Compares one side with the last sync: then is whether the UID was known, now whether this side
// has it. A known UID whose file is gone gives kDeleted; a UID found just in the table gives
// kAbsent for the folder. sameAsThen counts where both are true.
SideChange changeOf(bool then, bool now, bool sameAsThen) {
  if (!then) return now ? SideChange::kNew : SideChange::kAbsent;
  if (!now) return SideChange::kDeleted;
  return sameAsThen ? SideChange::kUnchanged : SideChange::kChanged;
}

// The first UID property wins. The result is empty when there is none, and readFolder skips such a
// card.
std::string uidOf(const records::VcardCard& card) {
  for (const records::VcardProperty& property : card.properties) {
    if (property.name == "UID") return std::string(withoutTrailingSpaces(property.text()));
  }
  return {};
}

// Reads the cards of the folder: by UID, those that can be read; the rest
// named in skipped. A file the state knows with the same bytes is taken
// for the UID it had, unread.
std::map<std::string, CardSide> readFolder(const fs::path& dir,
                                           const std::map<std::string, records::SyncedCard>& byFile,
                                           std::vector<std::string>& skipped) {
  std::map<std::string, CardSide> cards;
  std::map<std::string, std::vector<std::string>> filesOfUid;
  for (const std::string& file : vdirCardFiles(dir)) {
    std::optional<std::string> bytes = readCardFile(dir / file, records::kMaximumKeptCardBytes);
    if (!bytes) continue;  // gone meanwhile
    if (bytes->size() > records::kMaximumKeptCardBytes) {
      skipped.push_back(file + ": larger than 1 MiB");
      continue;
    }
    CardSide side{file, std::move(*bytes), "", std::nullopt};
    side.digest = records::contentDigest(side.bytes);
    std::string uid;
    const auto known = byFile.find(file);
    // A renamed file is not found under its new name, so it is parsed; its UID then leads back to
    // the state kept under the old name.
    if (known != byFile.end() && known->second.fileDigest == side.digest) {
      uid = known->second.uid;
    } else {
      try {
        std::vector<records::VcardCard> read = records::readVcards(side.bytes);
        if (read.size() != 1) {
          skipped.push_back(file + ": holds " + std::to_string(read.size()) + " cards, not one");
          continue;
        }
        side.card = std::move(read.front());
      } catch (const records::FormatError& fault) {
        skipped.push_back(file + ": not a vCard: " + fault.what());
        continue;
      }
      uid = uidOf(*side.card);
      if (uid.empty()) {
        skipped.push_back(file + ": has no UID");
        continue;
      }
    }
    // emplace keeps the first card of a UID, while this list gathers the name of every file that
    // has it, which the message about duplicates needs.
    filesOfUid[uid].push_back(file);
    cards.emplace(uid, std::move(side));
  }
  for (const auto& [uid, files] : filesOfUid) {
    if (files.size() < 2) continue;
    std::string list;
    for (const std::string& file : files) list += (list.empty() ? "" : ", ") + file;
    skipped.push_back("UID " + uid + " is in more than one file: " + list);
    cards.erase(uid);
  }
  return cards;
}

// Does nothing the second time. front() relies on the bytes holding a card: readFolder leaves a
// card unparsed just where the bytes are those of the last sync.
void parse(CardSide& side) {
  if (side.card) return;
  std::vector<records::VcardCard> read = records::readVcards(side.bytes);
  side.card = std::move(read.front());
}

// The records a card gives (its values and where they came from).
records::VcardContacts contactOf(const records::ContactFieldNames& names, CardSide& side) {
  parse(side);
  return records::contactsFromCards(names, {*side.card});
}

// One object serves one run, since the lists it fills are not cleared. It keeps references to the
// folder and the options, so both must outlive it.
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

  // The order matters: the state must be loaded before readFolder, which looks files up in
  // byFile_, and the check for an emptied folder must come before decide(), which would take the
  // missing cards as deleted.
  SyncOutcome run() {
    names_ = folder_.fieldNames();
    table_ = folder_.newTable();
    folder_.open(table_, {.readOnly = options_.dryRun});
    table_.setCacheSize(ContactFolder::kSyncCacheBytes);
    // Records and cards are matched by UID, so the records need theirs before readRecords() runs.
    if (!options_.dryRun) table_.inOneTransaction([&] { table_.cards().giveUidsToAll(); });
    for (records::SyncedCard& card : table_.syncState().cardsOf(key_)) {
      // Copies the card, because the next line moves from it.
      byFile_.emplace(card.file, card);
      state_.emplace(card.uid, std::move(card));
    }
    readRecords();
    cards_ = readFolder(dir_, byFile_, outcome_.skipped);
    refuseAnEmptiedFolder();
    decide();
    if (!options_.dryRun) write();
    return outcome_;
  }

 private:
  void readRecords() {
    const records::ContactCardWriter writer(names_);
    records::OutgoingCounts ignored;
    table_.forEachInOrder(1, [&](records::RecordId id, const records::PeopleTable::StoredFields& fields) {
      RecordSide side{id, {}, "", "", std::nullopt};
      for (std::size_t f = 0; f < fields.size(); ++f)
        side.values[f] = records::outgoingText(fields[f], ignored);
      std::optional<records::CardIdentity> identity = table_.cards().of(id.value);
      // Only a dry run sees a record without a UID: it would get one.
      const std::string uid = identity ? identity->uid : "new:" + std::to_string(id.value);
      // Without a kept card the text is built from the fields alone; otherwise the current values
      // are merged into the kept card.
      if (!identity || identity->card.empty()) {
        side.card = records::cardOfFields(writer, side.values, uid);
      } else {
        records::MergedCard merged = records::mergedCard(writer, *identity, side.values, rev_);
        side.card = std::move(merged.text);
        // Just noted here. It reaches the table if the UID ends as written or synced; a conflict
        // leaves the stored identity as it was.
        if (merged.changed) side.keep = std::move(merged.identity);
      }
      side.digest = records::contentDigest(side.card);
      records_.emplace(uid, std::move(side));
    });
  }

  // A folder that holds none of the cards it held at the last sync was
  // most likely emptied by mistake (a wrong path, a failed mount): every
  // record would go. Refused, as vdirsyncer refuses an empty storage;
  // --prefer remote deletes them all the same, --prefer local writes the
  // cards again.
  void refuseAnEmptiedFolder() {
    // A first sync with an empty folder passes, as no state exists yet, and so does a table
    // without records, which has none to lose.
    if (!cards_.empty() || state_.empty() || records_.empty()) return;
    if (options_.prefer == records::Preference::kLocal) {
      // With the state gone, each record counts as new and its card as absent. The UIDs also go to
      // forget_, so that state left without a record is dropped from the table too.
      for (const auto& [uid, ignored] : state_) forget_.push_back(uid);
      state_.clear();
      return;
    }
    // The state stays, so decideOne() sees the known cards as deleted.
    if (options_.prefer == records::Preference::kRemote) return;
    throw Failure(error::kFileNotFound,
                  dir_.string() + " holds none of the " + std::to_string(state_.size()) +
                      " cards it held at the last sync: nothing was changed. --prefer remote deletes their "
                      "records, --prefer local writes the cards again");
  }

  void decide() {
    // The union of the three maps: a UID known to one of them is enough, and each is decided once,
    // in sorted order.
    std::set<std::string> uids;
    for (const auto& [uid, ignored] : state_) uids.insert(uid);
    for (const auto& [uid, ignored] : records_) uids.insert(uid);
    for (const auto& [uid, ignored] : cards_) uids.insert(uid);
    std::size_t done = 0;
    for (const std::string& uid : uids) {
      decideOne(uid);
      // For 2500 UIDs the calls come at 1000, 2000 and, after the loop, 2500, so the end is
      // reported for small folders too.
      if (options_.onProgress && ++done % 1000 == 0) options_.onProgress(done, uids.size());
    }
    if (options_.onProgress) options_.onProgress(uids.size(), uids.size());
  }

  // Looks the UID up in all three maps and lets syncAction choose. The branches below dereference
  // the iterators without a test, so an action must fit what exists: kWriteCard needs a record,
  // kUpdateRecord a card.
  void decideOne(const std::string& uid) {
    const auto then = state_.find(uid);
    const auto record = records_.find(uid);
    const auto card = cards_.find(uid);
    const bool wasThere = then != state_.end();
    // The tests for end() stand before the digests, as these can be read only from entries that
    // exist. A known record with another digest gives kChanged; one not in the state gives kNew.
    const SideChange recordChange =
        changeOf(wasThere, record != records_.end(),
                 wasThere && record != records_.end() && record->second.digest == then->second.recordDigest);
    const SideChange cardChange =
        changeOf(wasThere, card != cards_.end(),
                 wasThere && card != cards_.end() && card->second.digest == then->second.fileDigest);
    bool same = false;
    const bool bothChanged = recordChange != SideChange::kUnchanged && cardChange != SideChange::kUnchanged;
    // Parsing is costly, so the contents are compared just where both sides are there and neither
    // is unchanged. The values count, not the bytes: the same new phone number entered on both
    // sides gives same, even if the card texts differ.
    if (record != records_.end() && card != cards_.end() && bothChanged) {
      same = contactOf(names_, card->second).records.front() == record->second.values;
    }
    switch (records::syncAction(recordChange, cardChange, same, options_.prefer)) {
      case SyncAction::kNothing:
        // Both may be unchanged while the file has a new name, which the state then has to learn.
        if (record != records_.end() && card != cards_.end()) noteSynced(uid, record->second, card->second);
        ++outcome_.unchanged;
        break;
      case SyncAction::kWriteCard:
        writeCard(uid, record->second, card != cards_.end() ? &card->second : nullptr);
        break;
      case SyncAction::kUpdateRecord:
        updateRecord(uid, record != records_.end() ? &record->second : nullptr, card->second);
        break;
      case SyncAction::kRemoveCard:
        toRemove_.push_back(card->second.file);
        forget_.push_back(uid);
        ++outcome_.removedInFolder;
        break;
      case SyncAction::kDeleteRecord:
        toDelete_.push_back(record->second.id);
        forget_.push_back(uid);
        ++outcome_.deletedHere;
        break;
      case SyncAction::kForget: forget_.push_back(uid); break;
      case SyncAction::kRecordAsSynced: noteSynced(uid, record->second, card->second); break;
      // Queues nothing, so the state of the last sync stays and the next run meets the same
      // conflict unless a side changes or a preference is given.
      case SyncAction::kConflict:
        conflict(uid, recordChange, cardChange, record != records_.end() ? &record->second : nullptr);
        break;
    }
  }

  // Queues the state just where it differs from the stored one, so a run without changes has no
  // state to write.
  void noteSynced(const std::string& uid, const RecordSide& record, const CardSide& card) {
    const records::SyncedCard now{uid, card.file, record.digest, card.digest};
    const auto then = state_.find(uid);
    if (then == state_.end() || !(then->second == now)) keep_.push_back(now);
    if (record.keep) identities_.emplace_back(record.id, *record.keep);
  }

  void writeCard(const std::string& uid, const RecordSide& record, const CardSide* card) {
    const auto then = state_.find(uid);
    // The file that holds the card now comes first, then the name known from the last sync, and a
    // name made from the UID last. An edited record thus goes back into its own file.
    const std::string file = card ? card->file : then != state_.end() ? then->second.file : vdirFileName(uid);
    toWrite_.emplace_back(file, record.card);
    // The same digest twice: the file will hold exactly the record's card.
    keep_.push_back({uid, file, record.digest, record.digest});
    if (record.keep) identities_.emplace_back(record.id, *record.keep);
    ++outcome_.toFolder;
  }

  // Takes the card's values into the record, or into a new one when record is null. contactOf()
  // must come first, as it parses the card that keptCardText() then reads.
  void updateRecord(const std::string& uid, const RecordSide* record, CardSide& card) {
    records::VcardContacts contact = contactOf(names_, card);
    records::CardIdentity identity;
    identity.uid = uid;
    identity.card = records::keptCardText(*card.card, uid);
    for (std::size_t f = 0; f < identity.shaped.size(); ++f)
      identity.shaped[f] = std::string(withoutTrailingSpaces(contact.records.front()[f]));
    identity.origins = contact.sources.front().origins;
    // What the record will give the folder from now on: its kept card.
    const records::ContactCardWriter writer(names_);
    // Stored as the record's digest beside that of the file, because the two texts may differ.
    // With the file's digest in both places, the next run could take an untouched record for a
    // changed one.
    const std::string digest =
        records::contentDigest(records::mergedCard(writer, identity, contact.records.front(), rev_).text);
    updates_.push_back(
        {record ? std::optional(record->id) : std::nullopt, contact.records.front(), identity});
    keep_.push_back({uid, card.file, digest, card.digest});
    ++outcome_.fromFolder;
  }

  // Adds a message such as "abc (Ann): changed here, deleted in the folder". The name is the first
  // field and is left out when it is empty or the record is gone.
  void conflict(const std::string& uid, SideChange record, SideChange card, const RecordSide* side) {
    const auto word = [](SideChange change) {
      switch (change) {
        case SideChange::kNew: return "new";
        case SideChange::kChanged: return "changed";
        case SideChange::kDeleted: return "deleted";
        default: return "unchanged";
      }
    };
    std::string name = side ? side->values[0] : std::string();
    outcome_.conflicts.push_back(uid + (name.empty() ? "" : " (" + name + ")") + ": " + word(record) +
                                 " here, " + word(card) + " in the folder");
  }

  void write() {
    // The files first: a kill after them and before the table leaves both
    // sides alike, which the next run notes as synced.
    VdirWriter writer(dir_);
    for (const auto& [file, bytes] : toWrite_) writer.write(file, bytes);
    for (const std::string& file : toRemove_) writer.remove(file);
    writer.commit();
    records::SyncState& state = table_.syncState();
    // Records, identities and state change in one transaction, so the state cannot tell of a
    // record change that was not stored.
    table_.inOneTransaction([&] {
      for (const auto& [id, identity] : identities_) table_.cards().keep(id.value, identity);
      for (const Update& update : updates_) applyUpdate(update);
      for (const records::RecordId id : toDelete_) {
        // A record that can no longer be found is passed over; being gone is what was wanted.
        if (table_.moveTo(id)) table_.deleteCurrent();
      }
      // Forgetting comes before keeping. After an emptied folder with --prefer local a UID is in
      // both lists, and the other order would drop the state just written.
      for (const std::string& uid : forget_) state.forget(key_, uid);
      for (const records::SyncedCard& card : keep_) state.keep(key_, card);
    });
  }

  struct Update {
    std::optional<records::RecordId> id;  // none: a record to add
    records::ContactValues values;
    records::CardIdentity identity;
  };

  // Fields count from 1 and values from 0, so field 1 takes values[0].
  void applyUpdate(const Update& update) {
    records::PeopleRecord record;
    for (int n = 1; n <= records::PeopleRecord::kFieldCount; ++n)
      record.setField(n, update.values[static_cast<std::size_t>(n - 1)]);
    records::RecordId id;
    // If the record to update is no longer found, the card's values are added as a new record, and
    // the identity is kept under the new id.
    if (update.id && table_.moveTo(*update.id)) {
      table_.updateCurrent(record);
      id = *update.id;
    } else {
      id = table_.insert(record);
    }
    table_.cards().keep(id.value, update.identity);
  }

  const ContactFolder& folder_;
  fs::path dir_;
  const SyncOptions& options_;
  std::string key_;
  std::string rev_;
  records::ContactFieldNames names_;
  records::PeopleTable table_;
  // The same entries under two keys, UID and file name. state_ may be cleared for an emptied
  // folder; byFile_ serves readFolder alone.
  std::map<std::string, records::SyncedCard> state_, byFile_;
  std::map<std::string, RecordSide> records_;
  std::map<std::string, CardSide> cards_;
  SyncOutcome outcome_;

  std::vector<std::pair<std::string, std::string>> toWrite_;  // file, bytes
  std::vector<std::string> toRemove_;
  std::vector<records::RecordId> toDelete_;
  std::vector<Update> updates_;
  std::vector<std::pair<records::RecordId, records::CardIdentity>> identities_;
  std::vector<std::string> forget_;
  std::vector<records::SyncedCard> keep_;
};

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Of 23 lines the first 20 are named, followed by "and 3 more".
void appendNamed(std::string& text, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size() && i < kNamedAtMost; ++i) text += "  " + lines[i] + "\n";
  if (lines.size() > kNamedAtMost) text += "  and " + std::to_string(lines.size() - kNamedAtMost) + " more\n";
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

// The count of unchanged cards is not told. A dry run gives the same numbers, as they are counted
// while deciding, not while writing.
std::string syncSummary(const SyncOutcome& outcome, const std::string& dir, bool dryRun) {
  std::string text =
      std::string(dryRun ? "Would sync with " : "Synced with ") + dir + ": " +
      counted(outcome.toFolder, "card", "cards") + " to the folder, " +
      counted(outcome.fromFolder, "card", "cards") + " from it, " + std::to_string(outcome.removedInFolder) +
      " removed there, " + std::to_string(outcome.deletedHere) + " deleted here, " +
      std::to_string(outcome.conflicts.size()) + " in conflict, " + std::to_string(outcome.skipped.size()) +
      " skipped" + (dryRun ? "; nothing was written.\n" : ".\n");
  if (!outcome.conflicts.empty()) {
    text += "In conflict (changed on both sides; --prefer local or --prefer remote settles them):\n";
    appendNamed(text, outcome.conflicts);
  }
  if (!outcome.skipped.empty()) {
    text += "Skipped:\n";
    appendNamed(text, outcome.skipped);
  }
  return text;
}

}  // namespace kivoran::commands
