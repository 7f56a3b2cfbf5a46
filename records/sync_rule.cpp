// SPDX-License-Identifier: MIT
#include "records/sync_rule.h"

namespace kivoran::records {

namespace {

// Decides from two states what a sync does with one UID. syncAction first settles what is gone
// from both sides, then what moved on one side or neither, and only then weighs equal content and
// the preference. The order matters: the later steps rely on both sides having moved.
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
  // Deleted on both sides gives kForget, absent on both kNothing.
  if (!isThere(record) && !isThere(card))
    return recordMoved || cardMoved ? SyncAction::kForget : SyncAction::kNothing;
  if (!recordMoved && !cardMoved) return SyncAction::kNothing;
  if (recordMoved && !cardMoved) return fromRecord(record);
  if (cardMoved && !recordMoved) return fromCard(card);
  // Both moved: the same content on both sides is no conflict.
  if (isThere(record) && isThere(card) && sameContent) return SyncAction::kRecordAsSynced;
  // Record deleted and card changed: kLocal removes the card, kRemote updates the record, kNone
  // leaves a conflict.
  switch (prefer) {
    case Preference::kLocal: return fromRecord(record);
    case Preference::kRemote: return fromCard(card);
    case Preference::kNone: break;
  }
  return SyncAction::kConflict;
}

}  // namespace kivoran::records
