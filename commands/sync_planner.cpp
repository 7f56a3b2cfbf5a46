// SPDX-License-Identifier: MIT
#include "commands/sync_planner.h"

#include <sys/stat.h>

#include "base/ascii.h"
#include "base/failure.h"
#include "base/visible_text.h"
#include "formats/card_digest.h"
#include "formats/kept_card.h"
#include "formats/vcard_contacts.h"
#include "store/people_record.h"

namespace kivoran::commands {

namespace fs = std::filesystem;
using records::SideChange;
using records::SyncAction;
using Kind = PlannedChange::Kind;

namespace {

// The fields as the table will store them: each cut to its 35 characters,
// without trailing spaces.
records::ContactValues storedForm(const records::ContactValues& values) {
  records::PeopleRecord record;
  records::ContactValues stored;
  for (int n = 1; n <= records::PeopleRecord::kFieldCount; ++n) {
    record.setField(n, values[static_cast<std::size_t>(n - 1)]);
    stored[static_cast<std::size_t>(n - 1)] = record.storedField(n);
  }
  return stored;
}

// The fields as a card takes them: plain text.
records::ContactValues plainForm(const records::ContactValues& stored) {
  records::OutgoingCounts ignored;
  records::ContactValues plain;
  for (std::size_t f = 0; f < stored.size(); ++f) plain[f] = records::outgoingText(stored[f], ignored);
  return plain;
}

ExpectedFile expectedOf(const records::SeenCard& card) { return {false, card.bytesDigest, card.cardDigest}; }

SideChange changeOf(bool then, bool now, bool sameAsThen) {
  if (!then) return now ? SideChange::kNew : SideChange::kAbsent;
  if (!now) return SideChange::kDeleted;
  return sameAsThen ? SideChange::kUnchanged : SideChange::kChanged;
}

bool moved(SideChange change) { return change != SideChange::kUnchanged && change != SideChange::kAbsent; }

const char* wordOf(SideChange change) {
  switch (change) {
    case SideChange::kNew: return "new";
    case SideChange::kChanged: return "changed";
    case SideChange::kDeleted: return "deleted";
    default: return "unchanged";
  }
}

std::string uidOf(const records::VcardCard& card) {
  for (const records::VcardProperty& property : card.properties) {
    if (property.name == "UID") return std::string(withoutTrailingSpaces(property.text()));
  }
  return {};
}

bool entryExists(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

}  // namespace

struct SyncPlanner::RecordSide {
  bool present = false;
  records::ContactValues stored;  // its fields as the table holds them
  std::string digest;             // recordSyncDigest now
  // The card it gives the folder, made when needed: its text, what its kept
  // card becomes (a changed field stamps REV), and its digest after that.
  bool made = false;
  std::string card;
  std::optional<records::CardIdentity> keep;
  std::string afterDigest;
  std::vector<std::string> dropped;  // properties the card left out
};

struct SyncPlanner::CardContent {
  records::VcardCard card;
  records::ContactValues values;   // as the table will store them
  records::CardIdentity identity;  // the card as the record keeps it
};

SyncPlanner::SyncPlanner(PlannerSettings settings)
    : settings_(std::move(settings)), writer_(settings_.names) {}

SyncPlanner::RecordSide SyncPlanner::recordSideOf(const records::SyncRow& row) const {
  RecordSide side;
  if (!row.record) return side;
  side.stored = row.fields;
  const records::CardIdentity* identity = row.identity ? &*row.identity : nullptr;
  // A record of six empty fields that never came as a card (the blank
  // record a new data file begins with) is no card for anyone.
  bool blank = identity == nullptr || identity->card.empty();
  for (const std::string& field : side.stored) blank = blank && field.empty();
  side.present = !blank;
  side.digest = records::recordSyncDigest(settings_.names, side.stored, identity);
  return side;
}

void SyncPlanner::cardOfRecord(const records::SyncRow& row, RecordSide& side) const {
  if (side.made) return;
  side.made = true;
  const records::ContactValues plain = plainForm(side.stored);
  if (!row.identity || row.identity->card.empty()) {
    side.card = records::cardOfFields(writer_, plain, row.uid);
    side.afterDigest = side.digest;
    return;
  }
  records::MergedCard merged = records::mergedCard(writer_, *row.identity, plain, settings_.rev);
  side.dropped = std::move(merged.dropped);
  side.card = std::move(merged.text);
  if (merged.changed) side.keep = std::move(merged.identity);
  side.afterDigest =
      side.keep ? records::recordSyncDigest(settings_.names, side.stored, &*side.keep) : side.digest;
}

std::optional<SyncPlanner::CardContent> SyncPlanner::contentOf(const records::SeenCard& card,
                                                               const records::SyncRow& row,
                                                               SyncOutcome& outcome) const {
  std::optional<std::string> bytes;
  try {
    bytes = readCardFile(settings_.dir / card.file, records::kMaximumKeptCardBytes);
  } catch (const Failure&) {
  }
  std::vector<records::VcardCard> cards;
  if (bytes && records::contentDigest(*bytes) == card.bytesDigest) {
    try {
      cards = records::readVcards(*bytes);
    } catch (const records::FormatError&) {
    }
  }
  if (cards.size() != 1 || uidOf(cards.front()) != row.uid) {
    outcome.left.add(visibleText(card.file) + ": changed while sync read it: left for the next run");
    return std::nullopt;
  }
  CardContent content{std::move(cards.front()), {}, {}};
  const records::VcardContacts contact = records::contactsFromCards(settings_.names, {content.card});
  content.values = storedForm(contact.records.front());
  content.identity.uid = row.uid;
  content.identity.card = records::keptCardText(content.card, row.uid);
  content.identity.shaped = content.values;
  content.identity.origins = contact.sources.front().origins;
  if (row.identity) content.identity.sourceDigest = row.identity->sourceDigest;
  return content;
}

PlannedChange SyncPlanner::changeFor(const records::SyncRow& row, const RecordSide& side, Kind kind) const {
  PlannedChange change;
  change.kind = kind;
  change.uid = row.uid;
  change.name = side.stored[0];
  change.record = row.record;
  change.recordRead = side.digest;
  // An adopted state is another folder's: this folder has none to compare.
  if (!row.adopted) change.stateRead = row.then;
  return change;
}

// The file a record's card goes to: the one that holds it, else the one it
// had when that name is free, else its own name, else that name numbered.
// A name that holds another card now (its UID was changed elsewhere) is
// never taken.
std::string SyncPlanner::fileFor(const records::SyncRow& row, const records::SeenCard* card) const {
  if (card != nullptr) return card->file;
  if (row.then && !entryExists(settings_.dir / row.then->file)) return row.then->file;
  const std::string name = vdirFileName(row.uid);
  if (!entryExists(settings_.dir / name)) return name;
  const std::string stem = name.substr(0, name.size() - 4);
  for (int n = 2; n < 1000; ++n) {
    const std::string numbered =
        stem.substr(0, std::min(stem.size(), kLongestFileName - 10)) + "-" + std::to_string(n) + ".vcf";
    if (!entryExists(settings_.dir / numbered)) return numbered;
  }
  throw Failure(error::kPathFileAccess, "no free file name for the card " + visibleText(row.uid));
}

void SyncPlanner::write(const records::SyncRow& row, RecordSide& side, const records::SeenCard* card,
                        const std::function<void(const PlannedChange&)>& add, SyncOutcome& outcome) const {
  cardOfRecord(row, side);
  PlannedChange change = changeFor(row, side, Kind::kWriteCard);
  change.file = fileFor(row, card);
  if (card != nullptr) change.fileRead = expectedOf(*card);
  change.identity = side.keep;
  const bool ofFields = !row.identity || row.identity->card.empty();
  change.state =
      records::SyncedCard{row.uid,
                          change.file,
                          side.afterDigest,
                          ofFields ? records::digestOfFieldsCard(writer_, plainForm(side.stored), row.uid)
                                   : records::cardDigestOf(side.card).value_or(""),
                          records::contentDigest(side.card),
                          side.stored};
  change.card = std::move(side.card);
  side.made = false;
  for (const std::string& name : side.dropped)
    outcome.dropped.add(visibleText(row.uid) + ": " + visibleText(name));
  add(change);
  ++outcome.toFolder;
}

void SyncPlanner::update(const records::SyncRow& row, const RecordSide& side, const records::SeenCard& card,
                         const std::function<void(const PlannedChange&)>& add, SyncOutcome& outcome) const {
  std::optional<CardContent> content = contentOf(card, row, outcome);
  if (!content) return;
  PlannedChange change = changeFor(row, side, Kind::kUpdateRecord);
  change.name = content->values[0];
  change.state =
      records::SyncedCard{row.uid,
                          card.file,
                          records::recordSyncDigest(settings_.names, content->values, &content->identity),
                          card.cardDigest,
                          card.bytesDigest,
                          content->values};
  change.values = content->values;
  change.identity = std::move(content->identity);
  add(change);
  ++outcome.fromFolder;
}

// Both sides changed since the last sync: merged field by field when the
// record's change is in its fields alone and no field changed differently
// on both sides. The card's other lines are the folder's: the card now, with
// the record's changed fields written into it.
bool SyncPlanner::merge(const records::SyncRow& row, const RecordSide& side, const records::SeenCard& card,
                        const std::function<void(const PlannedChange&)>& add, SyncOutcome& outcome) const {
  if (!row.then || row.then->legacy() || !row.then->fields) return false;
  const records::ContactValues& base = *row.then->fields;
  // The record's card with its fields as they were must be the card of the
  // last sync: then its change is in its fields alone (an import that
  // replaced its kept card by one that differs elsewhere too is not).
  const std::string atBase =
      row.identity && !row.identity->card.empty()
          ? records::cardDigestOf(
                records::mergedCard(writer_, *row.identity, plainForm(base), settings_.rev).text)
                .value_or("")
          : records::digestOfFieldsCard(writer_, plainForm(base), row.uid);
  if (atBase != row.then->fileDigest) return false;
  std::optional<CardContent> content = contentOf(card, row, outcome);
  if (!content) return true;  // left for the next run, named
  const records::FieldMerge fields = records::mergeFields(base, side.stored, content->values);
  if (fields.conflict) return false;
  const records::ContactValues values = storedForm(fields.values);
  records::MergedCard merged =
      records::mergedCard(writer_, content->identity, plainForm(values), settings_.rev);
  const records::CardIdentity kept = merged.changed ? merged.identity : content->identity;
  PlannedChange change = changeFor(row, side, fields.fromHere ? Kind::kMerge : Kind::kUpdateRecord);
  const std::string recordDigest = records::recordSyncDigest(settings_.names, values, &kept);
  if (fields.fromHere) {
    change.file = card.file;
    change.fileRead = expectedOf(card);
    change.state = records::SyncedCard{row.uid,
                                       card.file,
                                       recordDigest,
                                       records::cardDigestOf(merged.text).value_or(""),
                                       records::contentDigest(merged.text),
                                       values};
    change.card = std::move(merged.text);
    ++outcome.toFolder;
  } else {
    change.state =
        records::SyncedCard{row.uid, card.file, recordDigest, card.cardDigest, card.bytesDigest, values};
  }
  change.values = values;
  change.identity = kept;
  change.merged = true;
  add(change);
  ++outcome.fromFolder;
  ++outcome.merged;
  return true;
}

void SyncPlanner::noteSynced(const records::SyncRow& row, RecordSide& side, const records::SeenCard& card,
                             bool sameNow, const std::function<void(const PlannedChange&)>& add) const {
  if (sameNow) cardOfRecord(row, side);  // its kept card may have been stamped
  const std::string recordDigest = sameNow ? side.afterDigest : side.digest;
  const records::SyncedCard now{row.uid,         card.file,        recordDigest,
                                card.cardDigest, card.bytesDigest, side.stored};
  if (!row.adopted && row.then == now && !side.keep) return;
  PlannedChange change = changeFor(row, side, Kind::kNoteSynced);
  change.identity = side.keep;
  change.state = now;
  add(change);
}

// A UID in several files is a conflict; a UID whose card may be in a file
// that could not be used is left alone until that file can be read.
bool SyncPlanner::leftAlone(const records::SyncRow& row, SyncOutcome& outcome) const {
  if (row.seen.size() > 1) {
    std::string files;
    for (const records::SeenCard& seen : row.seen)
      files += (files.empty() ? "" : ", ") + visibleText(seen.file);
    outcome.conflicts.add("UID " + visibleText(row.uid) + " is in " + std::to_string(row.seen.size()) +
                          " files: " + files + " (keep one)");
    return true;
  }
  return row.seen.empty() && row.untouched;
}

// What each side did since the last sync.
SyncPlanner::Changes SyncPlanner::changesOf(const records::SyncRow& row, RecordSide& side,
                                            const records::SeenCard* card) const {
  const records::SyncedCard* then = row.then ? &*row.then : nullptr;
  bool recordSame = false;
  if (then != nullptr && side.present) {
    if (then->legacy()) {
      cardOfRecord(row, side);
      recordSame = records::contentDigest(side.card) == then->recordDigest;
    } else {
      recordSame = side.digest == then->recordDigest;
    }
  }
  const bool cardSame =
      then != nullptr && card != nullptr &&
      (then->legacy() ? card->bytesDigest == then->fileDigest
                      : card->bytesDigest == then->fileBytes || card->cardDigest == then->fileDigest);
  return {changeOf(then != nullptr, side.present, recordSame),
          changeOf(then != nullptr, card != nullptr, cardSame)};
}

void SyncPlanner::plan(const records::SyncRow& row, const std::function<void(const PlannedChange&)>& add,
                       SyncOutcome& outcome) const {
  if (leftAlone(row, outcome)) return;
  const records::SeenCard* card = row.seen.empty() ? nullptr : &row.seen.front();
  RecordSide side = recordSideOf(row);
  const Changes changes = changesOf(row, side, card);
  if (settings_.rewriteGone && changes.card == SideChange::kDeleted && side.present) {
    write(row, side, card, add, outcome);
    return;
  }
  bool sameNow = false;
  if (side.present && card != nullptr && moved(changes.record) && moved(changes.card)) {
    cardOfRecord(row, side);
    sameNow = records::cardDigestOf(side.card) == card->cardDigest;
  }
  // Edits of both sides to different fields are merged whatever the
  // preference, which settles conflicts only.
  SyncAction action = records::syncAction(changes.record, changes.card, sameNow);
  if (action == SyncAction::kConflict && changes.record == SideChange::kChanged &&
      changes.card == SideChange::kChanged && merge(row, side, *card, add, outcome))
    return;
  if (action == SyncAction::kConflict)
    action = records::syncAction(changes.record, changes.card, sameNow, settings_.prefer);
  act(action, changes, row, side, card, add, outcome);
}

void SyncPlanner::act(SyncAction action, const Changes& changes, const records::SyncRow& row,
                      RecordSide& side, const records::SeenCard* card,
                      const std::function<void(const PlannedChange&)>& add, SyncOutcome& outcome) const {
  switch (action) {
    case SyncAction::kNothing:
      if (side.present && card != nullptr) noteSynced(row, side, *card, false, add);
      ++outcome.unchanged;
      return;
    case SyncAction::kRecordAsSynced: noteSynced(row, side, *card, true, add); return;
    case SyncAction::kWriteCard: write(row, side, card, add, outcome); return;
    case SyncAction::kUpdateRecord: update(row, side, *card, add, outcome); return;
    case SyncAction::kRemoveCard: {
      PlannedChange change = changeFor(row, side, Kind::kRemoveCard);
      change.file = card->file;
      change.fileRead = expectedOf(*card);
      add(change);
      ++outcome.removedInFolder;
      return;
    }
    case SyncAction::kDeleteRecord:
      if (settings_.deletionsHeldBack) {
        ++outcome.heldBack;
        return;
      }
      add(changeFor(row, side, Kind::kDeleteRecord));
      ++outcome.deletedHere;
      return;
    case SyncAction::kForget:
      if (!row.adopted) add(changeFor(row, side, Kind::kForget));
      return;
    case SyncAction::kConflict: break;
  }
  const std::string name = side.present ? side.stored[0] : std::string();
  outcome.conflicts.add(visibleText(row.uid) + (name.empty() ? "" : " (" + visibleText(name) + ")") + ": " +
                        wordOf(changes.record) + " here, " + wordOf(changes.card) + " in the folder");
}

}  // namespace kivoran::commands
