// SPDX-License-Identifier: MIT
#include "sync_model/sync_model.h"

#include "formats/uid_lines.h"

#include <algorithm>
#include <array>

namespace kivoran::testing::sync {

namespace {

// Predicts what a sync does to each entity, a record and its card under one key, and then moves
// the model to the state after the run. Both sides are compared with the base, the card they last
// agreed on, and which of them moved selects a case; small builders turn the case into the
// expected record, card and flags. The folder is judged as a whole first, because losing many
// cards can refuse the run. Settling comes after the run was checked, as it needs the UIDs, ids
// and file names found there.
struct CaseInfo {
  const char* name;
  int rule;
};
// Indexed by the value of Case, so the rows have to follow the order of that enum.
constexpr std::array<CaseInfo, kCaseCount> kCases = {{
    {"unchanged", 1},
    {"the record to the folder", 2},
    {"the record deleted", 2},
    {"the card to the table", 2},
    {"the card deleted", 2},
    {"deleted on both sides", 2},
    {"both changed alike", 2},
    {"both changed, merged", 2},
    {"a conflict", 2},
    {"a conflict settled by --prefer local", 2},
    {"a conflict settled by --prefer remote", 2},
    {"a file skipped", 3},
    {"a UID in two files", 3},
    {"a folder that lost its cards, refused", 4},
    {"a card lost, written again", 4},
}};

Expectation expectation(Case what, const Entity& e, const std::optional<Card>& card) {
  Expectation x;
  x.what = what;
  x.after = e;
  x.card = card;
  return x;
}

Expectation unchanged(const Entity& e, const std::optional<Card>& card, Case what) {
  Expectation x = expectation(what, e, card);
  x.keepsFile = true;
  // With nothing to do, the row as a whole is not held fixed, so a new kept card passes; the
  // checker still compares the fields.
  x.keepsRecord = what != Case::kNothing;
  return x;
}

Expectation toCard(const Entity& e, const Card& card, Case what) {
  Expectation x = expectation(what, e, card);
  // Once written, the record's card is also the new base, so the next sync sees neither side as
  // moved.
  x.after.kept = x.after.base = card;
  x.written = true;
  return x;
}

Expectation toRecord(const Entity& e, const Card& card, Case what) {
  Expectation x = expectation(what, e, card);
  x.after.record = fieldsOf(card);
  x.after.kept = x.after.base = card;
  x.keepsFile = x.fromCard = true;
  return x;
}

Expectation gone(const Entity& e, Case what) {
  Expectation x = expectation(what, e, std::nullopt);
  x.after.record.reset();
  x.after.kept.reset();
  x.after.base.reset();
  return x;
}

// Both sides say the same: the record and its kept card stay as they are,
// and the file too; only the state notes it.
Expectation alike(const Entity& e, const Card& card) {
  Expectation x = expectation(Case::kAlike, e, card);
  // The base alone moves on. Without that, both sides would still look changed at the next sync.
  x.after.base = card;
  x.keepsFile = true;
  return x;
}

// Both changed: merged when the record changed in its fields only, none of
// them one the card changed otherwise.
std::optional<Fields> merged(const Entity& e, const Card& card) {
  const Fields was = fieldsOf(*e.base), there = fieldsOf(card), here = *e.record;
  // Replays the record's field changes on the base. If that does not give the record's card, its
  // kept card differs beyond the fields and no merge is possible.
  if (!sameContent(recordCard(e), withFields(*e.base, was, here))) return std::nullopt;
  Fields fields = there;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (here[f] == was[f]) continue;
    // With a phone of 1 in the base and 2 in the record, a card saying 1 or 2 merges to 2, while 3
    // makes a conflict.
    if (there[f] != was[f] && there[f] != here[f]) return std::nullopt;
    fields[f] = here[f];
  }
  return fields;
}

Expectation mergedInto(const Entity& e, const Card& card, const Fields& fields) {
  Expectation x = expectation(Case::kMerged, e, withFields(card, fieldsOf(card), fields));
  x.after.record = fields;
  x.after.kept = x.after.base = x.card;
  // When the card already holds the merged fields there is nothing to write, and its file has to
  // stay as it is.
  x.written = !sameContent(*x.card, card);
  x.keepsFile = !x.written;
  x.fromCard = true;
  return x;
}

Expectation conflict(const Entity& e, const std::optional<Card>& card) {
  Expectation x = unchanged(e, card, Case::kConflict);
  // The checker looks for this UID in the output, so a conflict has to be reported by name.
  x.named.push_back(e.uid);
  return x;
}

Expectation bothChanged(const Entity& e, const std::optional<Card>& r, const std::optional<Card>& c,
                        Prefer prefer) {
  if (!r && !c) return gone(e, Case::kGone);
  if (r && c && sameContent(*r, *c)) return alike(e, *c);
  // Merging needs a base to tell which side changed a field. Two sides that meet for the first
  // time and differ go on to the preference.
  if (r && c && e.base) {
    if (const std::optional<Fields> fields = merged(e, *c)) return mergedInto(e, *c, *fields);
  }
  // The preferred side wins even when it is the deleted one: the other side is then removed too.
  if (prefer == Prefer::kLocal) return r ? toCard(e, *r, Case::kLocal) : gone(e, Case::kLocal);
  if (prefer == Prefer::kRemote) return c ? toRecord(e, *c, Case::kRemote) : gone(e, Case::kRemote);
  return conflict(e, c);
}

}  // namespace

const char* nameOf(Case what) { return kCases[static_cast<std::size_t>(what)].name; }
int ruleOf(Case what) { return kCases[static_cast<std::size_t>(what)].rule; }
bool isFrozen(Case what) { return what == Case::kSkipped || what == Case::kDuplicate; }

Card recordCard(const Entity& e) {
  // Laying the fields over the kept card preserves properties that no field holds, such as a
  // second phone number.
  return e.kept ? withFields(*e.kept, fieldsOf(*e.kept), *e.record) : cardOfFields(*e.record);
}

std::vector<std::string> SyncRun::options() const {
  std::vector<std::string> options;
  if (prefer != Prefer::kNone) options = {"--prefer", prefer == Prefer::kLocal ? "local" : "remote"};
  if (allowDeletions) options.push_back("--allow-deletions");
  return options;
}

int Model::add(Entity entity) {
  entities.emplace(next_, std::move(entity));
  return next_++;
}

void Model::dropIfGone(int key) {
  const Entity& e = entities.at(key);
  // An entity without a record stays while a base or a file remains, since a later sync still has
  // to act on it.
  if (!e.record && !e.base && filesOf(key).empty()) entities.erase(key);
}

std::vector<std::string> Model::filesOf(int key) const {
  std::vector<std::string> names;
  for (const auto& [name, file] : files) {
    if (file.owner == key) names.push_back(name);
  }
  return names;
}

bool Model::clean(int key) const {
  const std::vector<std::string> names = filesOf(key);
  return names.size() == 1 && !files.at(names.front()).broken;
}

bool Model::frozen(int key) const {
  const std::vector<std::string> names = filesOf(key);
  return names.size() > 1 || (names.size() == 1 && files.at(names.front()).broken) || namedInABrokenFile(key);
}

bool Model::namedInABrokenFile(int key) const {
  const std::string& uid = entities.at(key).uid;
  // Matters just for an entity without a file of its own: its card may be the one in the
  // unreadable file, so it must not pass for deleted.
  if (uid.empty() || !filesOf(key).empty()) return false;
  for (const auto& [name, file] : files) {
    if (!file.broken) continue;
    const std::vector<std::string> named = records::uidLinesOf(file.now);
    if (std::find(named.begin(), named.end(), uid) != named.end()) return true;
  }
  return false;
}

std::optional<Card> Model::cardNow(int key) const {
  const std::vector<std::string> names = filesOf(key);
  if (names.size() != 1 || files.at(names.front()).broken) return std::nullopt;
  return files.at(names.front()).content;
}

Expectation Model::frozenExpectation(int key) const {
  bool broken = namedInABrokenFile(key);
  for (const std::string& name : filesOf(key)) broken = broken || files.at(name).broken;
  Expectation x = unchanged(entities.at(key), std::nullopt, broken ? Case::kSkipped : Case::kDuplicate);
  for (const std::string& name : filesOf(key)) {
    // With one broken file among several, the broken ones alone are named; for plain duplicates,
    // all are. An entity merely mentioned in a broken file has none of its own and adds nothing to
    // the skipped count.
    if (!broken || files.at(name).broken) x.named.push_back(name);
  }
  return x;
}

Expectation Model::expect(int key, const SyncRun& run, bool writeLostAgain) const {
  // Comes first because a frozen entity has no single readable card, and the comparisons below
  // would take it for deleted.
  if (frozen(key)) return frozenExpectation(key);
  const Entity& e = entities.at(key);
  const std::optional<Card> c = cardNow(key);
  const std::optional<Card> r = e.record ? std::optional(recordCard(e)) : std::nullopt;
  if (writeLostAgain && e.base && !c) return r ? toCard(e, *r, Case::kWrittenAgain) : gone(e, Case::kGone);
  // Without a base, a side standing alone is new and gets copied across; nothing is deleted.
  if (!e.base && (!r || !c)) {
    if (r) return toCard(e, *r, Case::kToCard);
    return c ? toRecord(e, *c, Case::kToRecord) : gone(e, Case::kGone);
  }
  // A missing base or a missing side counts as moved, so two new sides reach bothChanged.
  const bool recordMoved = !e.base || !r || !sameContent(*r, *e.base);
  const bool cardMoved = !e.base || !c || !sameContent(*c, *e.base);
  if (!recordMoved && !cardMoved) return unchanged(e, c, Case::kNothing);
  if (!cardMoved) return r ? toCard(e, *r, Case::kToCard) : gone(e, Case::kRemoveCard);
  if (!recordMoved) return c ? toRecord(e, *c, Case::kToRecord) : gone(e, Case::kDeleteRecord);
  return bothChanged(e, r, c, run.prefer);
}

Prediction Model::predict(const SyncRun& run) const {
  // A folder that lost most of its cards is refused when that would delete
  // a record.
  std::size_t held = 0, lost = 0, lostWithRecord = 0;
  for (const auto& [key, e] : entities) {
    held += e.base ? 1 : 0;
    const bool gone = e.base && filesOf(key).empty() && !namedInABrokenFile(key);
    lost += gone ? 1 : 0;
    lostWithRecord += gone && e.record ? 1 : 0;
  }
  // Losing all the cards is enough, even a single one; otherwise it takes more than half and at
  // least 5. Of 8 held, 5 lost qualifies (10 > 8); of 10 held, 5 does not.
  const bool emptied = lostWithRecord > 0 && ((2 * lost > held && lost >= 5) || lost == held);
  Prediction p;
  p.emptied = emptied;
  p.stopped = emptied && run.prefer == Prefer::kNone && !run.allowDeletions;
  for (const auto& [key, e] : entities) {
    // Preferring local writes the lost cards again. Preferring remote or allowing deletions lets
    // the ordinary cases run, deletions included.
    p.of.emplace(key, p.stopped ? unchanged(e, cardNow(key), Case::kRefused)
                                : expect(key, run, emptied && run.prefer == Prefer::kLocal));
  }
  tally(p);
  return p;
}

void Model::tally(Prediction& p) const {
  for (const auto& [key, x] : p.of) {
    const Entity& e = entities.at(key);
    p.toFolder += x.written ? 1 : 0;
    p.removed += !x.card && !isFrozen(x.what) && cardNow(key) ? 1 : 0;
    p.deleted += e.record && !x.after.record ? 1 : 0;
    p.fromMost += x.fromCard ? 1 : 0;
    // The lower bound leaves out cards that changed something no field shows; the upper bound
    // counts them.
    p.fromLeast += x.fromCard && x.after.record != e.record ? 1 : 0;
    p.conflicts += x.what == Case::kConflict || x.what == Case::kDuplicate ? 1 : 0;
    p.skipped += x.what == Case::kSkipped ? x.named.size() : 0;
  }
  // The order sets the precedence: a refusal hides the rest, and skipped files outrank conflicts.
  p.status = p.stopped ? 1 : p.skipped > 0 ? 4 : p.conflicts > 0 ? 3 : 0;
}

void Model::settle(const Prediction& p, const std::map<int, Found>& found) {
  for (const auto& [key, x] : p.of) {
    Entity& e = entities.at(key);
    const auto seen = found.find(key);
    if (seen != found.end() && e.uid.empty()) e.uid = seen->second.uid;
    if (seen != found.end() && seen->second.id) e.id = seen->second.id;
    // Neither side was brought into step here, so base and files stay and the next sync meets the
    // same situation.
    if (p.stopped || isFrozen(x.what) || x.what == Case::kConflict) continue;
    // x.after was copied from the entity before the run, so a UID or id learnt just now would be
    // lost with the assignment.
    const std::string uid = e.uid;
    const std::optional<records::RecordId> id = e.id;
    e = x.after;
    e.uid = uid;
    e.id = x.after.record ? id : std::nullopt;
    for (const std::string& name : filesOf(key)) files.erase(name);
    if (x.card) {
      // Requires an entry in found with the file's name, which checkSync supplies when the card
      // was found in exactly one file.
      files[seen->second.file] = FolderFile{key, false, *x.card, "", ""};
      e.baseFile = seen->second.file;
    }
    dropIfGone(key);
  }
}

}  // namespace kivoran::testing::sync
