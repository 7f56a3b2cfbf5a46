// SPDX-License-Identifier: MIT
#include "commands/import_matching.h"

#include <algorithm>

#include "base/failure.h"
#include "formats/card_digest.h"
#include "formats/kept_card.h"
#include "store/card_identities.h"
#include "store/sync_state.h"

namespace kivoran::commands {

using records::CardIdentity;
using records::PeopleRecord;
using StoredView = records::PeopleTable::StoredView;

namespace {

StoredView viewsOf(const records::ContactValues& values) {
  StoredView views;
  for (std::size_t f = 0; f < views.size(); ++f) views[f] = records::storedFieldText(values[f]);
  return views;
}

records::ContactValues valuesOf(const StoredView& views) {
  records::ContactValues values;
  for (std::size_t f = 0; f < views.size(); ++f) values[f] = std::string(views[f]);
  return values;
}

// The card with another UID in the place of its own, so that the fields
// keep naming their properties by their places.
records::VcardCard withUid(records::VcardCard card, const std::string& uid) {
  for (std::size_t i = 0; i < card.properties.size(); ++i) {
    if (card.properties[i].name != "UID") continue;
    card.properties[i] = {card.properties[i].group, "UID", {}, {uid}};
    if (i < card.rawLines.size()) card.rawLines[i] = records::contentLineOf(card.properties[i]);
  }
  return card;
}

// The card kept whole for a card from the file, under the UID it is known by.
std::string keptText(const records::CardSource& source, const std::string& uid) {
  const bool own = source.uid.empty() || source.uid == uid;
  std::string text = records::keptCardText(own ? source.card : withUid(source.card, uid), uid);
  if (text.size() > records::kMaximumKeptCardBytes) {
    throw records::FormatError(source.card.line, "the card that begins here is longer than " +
                                                     std::to_string(records::kMaximumKeptCardBytes >> 20) +
                                                     " MiB, the most a card is kept whole");
  }
  return text;
}

}  // namespace

ImportMatcher::ImportMatcher(records::PeopleTable* table, const records::ContactFieldNames& names, Mode mode,
                             bool csv, std::size_t detailsKept, MatchCounts& outcome,
                             std::size_t lookupsBeforeAFilter)
    : table_(table),
      names_(names),
      mode_(mode),
      write_(mode != Mode::kDryRun),
      // A new file cannot be asked for what was added until its indexes are
      // made, and a dry run adds nothing to ask; only rows are known so.
      ledger_(csv && mode != Mode::kInto),
      uidsBefore_(table != nullptr && !table->cards().empty()),
      detailsKept_(detailsKept),
      outcome_(outcome),
      scratch_(table ? table->newImportScratch() : std::make_unique<records::ImportScratch>()),
      filterAt_(lookupsBeforeAFilter) {}

ImportMatcher::~ImportMatcher() = default;

void ImportMatcher::store(const ImportedRecord& imported) {
  const StoredView values = viewsOf(imported.values);
  if (imported.source) {
    storeCard(imported, values);
  } else if (!imported.uid.empty()) {
    storeRow(imported, values);
  } else {
    storeByContent(imported, values);
  }
}

void ImportMatcher::storeByContent(const ImportedRecord&, const StoredView& values) {
  if (table_ && mode_ != Mode::kNewFile && mayBeThere(values) && table_->findStored(values)) {
    ++outcome_.unchanged;
    ++outcome_.knownByContent;
    return;
  }
  add(values, true);
}

// Whether a record there may hold these values: each row is looked up
// until the rows are many, then a filter of the digests of every record
// there, made once, answers most of them without a lookup.
bool ImportMatcher::mayBeThere(const StoredView& values) {
  if (there_) return there_->mayHold(records::fieldsDigest(values));
  if (++lookups_ < filterAt_) return true;
  const std::size_t records = table_->recordCount();
  if (lookups_ == filterAt_ && records / 8 > lookups_)
    filterAt_ = records / 8;  // reading them all would cost more
  if (lookups_ < filterAt_) return true;
  there_.emplace();
  table_->forEachStored([&](const StoredView& fields) { there_->give(records::fieldsDigest(fields)); });
  return there_->mayHold(records::fieldsDigest(values));
}

// A row of a column named UID: the rule of a card, with nothing to keep
// but its UID.
void ImportMatcher::storeRow(const ImportedRecord& imported, const StoredView& values) {
  CardIdentity identity;
  identity.uid = imported.uid;
  if (const std::optional<std::int64_t> known = knownAs(identity.uid, imported.line)) {
    if (std::optional<CardIdentity> had = table_->cards().of(*known)) identity = *had;  // a kept card stays
    ++outcome_.knownByUid;
    updateKnown(*known, imported, identity);
    return;
  }
  if (const std::optional<records::RecordId> id = add(values, false))
    keepNew(*id, identity, nullptr, imported.line);
}

void ImportMatcher::storeCard(const ImportedRecord& imported, const StoredView& values) {
  const records::CardSource& source = *imported.source;
  CardIdentity identity;
  std::optional<std::int64_t> known;
  if (source.uid.empty()) {
    // A card without a UID (as many phones write them) is known again by
    // what it is: importing the same file twice adds nothing.
    identity.sourceDigest = records::contentDigest(records::keptCardText(source.card, ""));
    if (!write_ && !scratch_->note(records::ImportScratch::Key::kCardDigest, identity.sourceDigest)) {
      // The same card before it in the file, which the run would have kept.
      ++outcome_.unchanged;
      ++outcome_.knownByContent;
      return;
    }
    known = table_ ? table_->cards().recordOfSource(identity.sourceDigest) : std::nullopt;
    const std::optional<CardIdentity> had = known ? table_->cards().of(*known) : std::nullopt;
    if (known) ++outcome_.knownByContent;
    identity.uid = had ? had->uid : records::newCardUid();
  } else {
    identity.uid = source.uid;
    known = knownAs(identity.uid, imported.line);
    if (known) ++outcome_.knownByUid;
  }
  identity.card = keptText(source, identity.uid);
  for (std::size_t f = 0; f < identity.shaped.size(); ++f) identity.shaped[f] = std::string(values[f]);
  identity.origins = source.origins;
  if (known) {
    updateKnown(*known, imported, identity);
  } else if (const std::optional<records::RecordId> id = add(values, false)) {
    keepNew(*id, identity, &source, imported.line);
  }
}

// The record a UID is known as: none when no record has it, or when a card
// or row before it in the file had it, which then gets a fresh one.
std::optional<std::int64_t> ImportMatcher::knownAs(std::string& uid, int line) {
  if (!write_) {
    if (!scratch_->note(records::ImportScratch::Key::kUid, uid)) {
      freshen(uid, line);
      return std::nullopt;
    }
    return table_ ? table_->cards().recordOf(uid) : std::nullopt;
  }
  // Without a UID before the import only a record of this file can have
  // it, which keepNew tells without a lookup.
  if (!uidsBefore_) return std::nullopt;
  const std::optional<std::int64_t> holder = table_->cards().recordOf(uid);
  if (holder && !scratch_->note(*holder)) {
    freshen(uid, line);
    return std::nullopt;
  }
  return holder;
}

void ImportMatcher::freshen(std::string& uid, int line) {
  FreshUid named{line, uid, write_ ? records::newCardUid() : ""};
  uid = write_ ? named.fresh : records::newCardUid();
  if (outcome_.freshUidCount++ < detailsKept_) outcome_.freshUids.push_back(std::move(named));
}

// Adds a record, or in a dry run counts it; noted where the end is to find
// the rows that repeat it.
std::optional<records::RecordId> ImportMatcher::add(const StoredView& values, bool byContent) {
  ++outcome_.added;
  std::optional<records::RecordId> id;
  if (write_) id = table_->insertStored(values);
  if (there_ && write_) there_->give(records::fieldsDigest(values));
  if (ledger_) {
    records::AddedRecord added{records::fieldsDigest(values), std::nullopt, std::nullopt, byContent};
    if (id) added.record = id->value;
    if (!write_) added.fields = valuesOf(values);
    scratch_->add(added);
  }
  return id;
}

void ImportMatcher::keepNew(records::RecordId id, CardIdentity& identity, const records::CardSource* source,
                            int line) {
  if (uidsBefore_) scratch_->note(id.value);
  if (table_->cards().keepNew(id.value, identity)) return;
  // A card or row before it in the file had the UID (not looked up).
  freshen(identity.uid, line);
  if (source) identity.card = keptText(*source, identity.uid);
  if (!table_->cards().keepNew(id.value, identity))
    throw Failure(error::kDatabase, "UID " + identity.uid + " belongs to another record");
}

// A record known again: updated when its fields or its kept card differ
// from what the file gives, else left as it is.
void ImportMatcher::updateKnown(std::int64_t record, const ImportedRecord& imported,
                                const CardIdentity& identity) {
  if (!table_->moveTo(records::RecordId{record}))
    throw Failure(error::kDatabase, "the record of UID " + identity.uid + " went meanwhile");
  PeopleRecord stored;
  table_->read(stored);
  PeopleRecord now;
  records::ContactValues storedValues;
  bool sameFields = true;
  for (int n = 1; n <= PeopleRecord::kFieldCount; ++n) {
    now.setField(n, imported.values[static_cast<std::size_t>(n - 1)]);
    storedValues[static_cast<std::size_t>(n - 1)] = stored.storedField(n);
    sameFields = sameFields && stored.storedField(n) == now.storedField(n);
  }
  const std::optional<CardIdentity> kept = table_->cards().of(record);
  if (sameFields &&
      (kept == identity || (imported.source && saysWhatTheRecordSays(kept ? &*kept : nullptr, storedValues,
                                                                     identity, *imported.source)))) {
    ++outcome_.unchanged;
    return;
  }
  ++outcome_.updated;
  if (ledger_ && !write_)
    scratch_->add({records::fieldsDigest(viewsOf(imported.values)), std::nullopt,
                   valuesOf(viewsOf(imported.values)), false});
  if (!write_) return;
  if (there_) there_->give(records::fieldsDigest(viewsOf(imported.values)));
  if (!sameFields) table_->updateCurrent(now);
  table_->cards().keep(record, identity);
}

// Whether a card says what the record's own card says, as an export of it
// would write it (its bytes, REV and VERSION aside): nothing to take in.
bool ImportMatcher::saysWhatTheRecordSays(const CardIdentity* kept, const records::ContactValues& stored,
                                          const CardIdentity& identity,
                                          const records::CardSource& source) const {
  const records::ContactCardWriter writer(names_);
  const std::string incoming = records::cardDigest(source.card);
  if (!kept || kept->card.empty())
    return incoming == records::digestOfFieldsCard(writer, stored, identity.uid);
  const std::optional<std::string> own =
      records::cardDigestOf(records::mergedCard(writer, *kept, stored, "").text);
  return own && *own == incoming;
}

void ImportMatcher::finish() {
  if (!ledger_) return;
  std::optional<std::int64_t> digest;
  std::vector<records::ContactValues> distinct;  // of one digest: told apart by their fields
  scratch_->forEachSharingADigest([&](const records::AddedRecord& added) {
    if (added.digest != digest) distinct.clear();
    digest = added.digest;
    records::ContactValues values;
    if (added.fields) {
      values = *added.fields;
    } else if (const std::optional<records::PeopleTable::OrderedRow> row =
                   table_->rowWithId(records::RecordId{*added.record})) {
      values = row->fields;
    }
    if (std::find(distinct.begin(), distinct.end(), values) == distinct.end()) {
      distinct.push_back(values);
      return;
    }
    if (!added.byContent) return;
    --outcome_.added;
    ++outcome_.unchanged;
    ++outcome_.knownByContent;
    if (added.record && table_->moveTo(records::RecordId{*added.record})) table_->deleteCurrent();
  });
}

}  // namespace kivoran::commands
