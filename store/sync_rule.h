// SPDX-License-Identifier: MIT
#pragma once
// The two-way rule of a sync between the table and a folder of cards (a
// vdir), for one UID: what each side is now against what both were at the
// last sync of that folder, and what the sync does about it. Pure.
//
// "Changed" means the content differs, never a file's time. Both sides
// changed to the same content is no conflict, and nothing is written.
#include "store/contact_values.h"

namespace kivoran::records {

// One side, since the last sync.
enum class SideChange {
  kAbsent,     // not there then, not there now
  kNew,        // not there then, there now
  kUnchanged,  // there then and now, with the same content
  kChanged,    // there then and now, with another content
  kDeleted,    // there then, not there now
};

// What the sync does for the UID.
enum class SyncAction {
  kNothing,         // both sides as they were: nothing is written
  kWriteCard,       // the record to the folder: the card is written or rewritten
  kUpdateRecord,    // the card to the table: the record is added or updated
  kRemoveCard,      // the record was deleted: its file goes
  kDeleteRecord,    // the file was deleted: its record goes
  kForget,          // gone from both sides: only what was kept of it goes
  kRecordAsSynced,  // both sides hold the same now: it is noted as synced
  kConflict,        // both changed, or one changed and the other deleted
};

enum class Preference { kNone, kLocal, kRemote };

// The action for a UID. sameContent says whether the record and the card
// hold the same now (asked only when both sides are there and changed or
// new). A conflict is settled by the preference: local keeps the record
// (writing or removing the card), remote keeps the card.
SyncAction syncAction(SideChange record, SideChange card, bool sameContent,
                      Preference prefer = Preference::kNone);

// Two edits of one record since the last sync, field by field: each field
// changed on one side only takes that side's value, a field changed alike
// on both takes it too; a field changed differently on both sides is a
// conflict. Values compare without their trailing spaces.
struct FieldMerge {
  bool conflict = false;
  ContactValues values;    // the merged fields, when there is no conflict
  bool fromHere = false;   // some field takes the value of here (the card must be written)
  bool fromThere = false;  // some field takes the value of there (the record must be written)
};
FieldMerge mergeFields(const ContactValues& base, const ContactValues& here, const ContactValues& there);

}  // namespace kivoran::records
