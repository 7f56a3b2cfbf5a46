// SPDX-License-Identifier: MIT
#include "store/sync_rule.h"

#include "base/ascii.h"

namespace kivoran::records {

namespace {

bool isThere(SideChange side) {
  return side == SideChange::kNew || side == SideChange::kUnchanged || side == SideChange::kChanged;
}

bool moved(SideChange side) {
  return side == SideChange::kNew || side == SideChange::kChanged || side == SideChange::kDeleted;
}

// The action that makes the other side like this one.
SyncAction fromRecord(SideChange record) {
  return isThere(record) ? SyncAction::kWriteCard : SyncAction::kRemoveCard;
}

SyncAction fromCard(SideChange card) {
  return isThere(card) ? SyncAction::kUpdateRecord : SyncAction::kDeleteRecord;
}

}  // namespace

SyncAction syncAction(SideChange record, SideChange card, bool sameContent, Preference prefer) {
  const bool recordMoved = moved(record);
  const bool cardMoved = moved(card);
  // This comes before the one-sided cases: a record deleted with its card absent gives kForget,
  // not kRemoveCard, and two absent sides give kNothing.
  if (!isThere(record) && !isThere(card))
    return recordMoved || cardMoved ? SyncAction::kForget : SyncAction::kNothing;
  if (!recordMoved && !cardMoved) return SyncAction::kNothing;
  if (recordMoved && !cardMoved) return fromRecord(record);
  if (cardMoved && !recordMoved) return fromCard(card);
  // Both moved: the same content on both sides is no conflict.
  if (isThere(record) && isThere(card) && sameContent) return SyncAction::kRecordAsSynced;
  // What is left is two differing contents, or a deletion against a new or changed side. With a
  // deleted record and a changed card, kLocal gives kRemoveCard, kRemote gives kUpdateRecord and
  // kNone gives kConflict.
  switch (prefer) {
    case Preference::kLocal: return fromRecord(record);
    case Preference::kRemote: return fromCard(card);
    case Preference::kNone: break;
  }
  return SyncAction::kConflict;
}

FieldMerge mergeFields(const ContactValues& base, const ContactValues& here, const ContactValues& there) {
  FieldMerge merge;
  for (std::size_t f = 0; f < base.size(); ++f) {
    const std::string_view was = withoutTrailingSpaces(base[f]);
    const std::string_view mine = withoutTrailingSpaces(here[f]);
    const std::string_view theirs = withoutTrailingSpaces(there[f]);
    const bool changedHere = mine != was, changedThere = theirs != was;
    if (changedHere && changedThere && mine != theirs) {
      merge.conflict = true;
      // The fields after this one are not looked at, so values and both flags are incomplete
      // whenever conflict is set.
      return merge;
    }
    // If here did not change the field, theirs is right either way: it is the other side's edit or
    // the old value.
    merge.values[f] = std::string(changedHere ? mine : theirs);
    // With base "A", here "B" and there "A", the result is "B" and only fromHere is set. If both
    // hold "B", neither flag is set, as no side needs writing for that field.
    merge.fromHere = merge.fromHere || (changedHere && mine != theirs);
    merge.fromThere = merge.fromThere || (changedThere && mine != theirs);
  }
  return merge;
}

}  // namespace kivoran::records
