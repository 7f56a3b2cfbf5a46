// SPDX-License-Identifier: MIT
#pragma once
// One change a sync plans for a UID, and how it is kept (as packed texts in
// the sync's working tables) between the moment it is decided and the
// moment it is made. Everything a change needs is in it: what to write,
// and what each side must still be when it is written, so that a change
// another program made meanwhile is never written over.
#include <optional>
#include <string>
#include <string_view>

#include "commands/vdir_folder.h"
#include "store/card_identities.h"
#include "store/people_schema.h"
#include "store/sync_state.h"

namespace kivoran::commands {

struct PlannedChange {
  enum class Kind : char {
    kNoteSynced,    // both sides as they are: only the state (and a kept card stamped) is written
    kWriteCard,     // the record's card goes to the folder
    kUpdateRecord,  // the card's values go to the record (a new record when there is none)
    kMerge,         // both: a card with the edits of both sides to the folder and the record
    kRemoveCard,    // the card file goes: its record was deleted
    kDeleteRecord,  // the record goes: its card file was deleted
    kForget,        // gone from both sides: only the state goes
  };
  Kind kind = Kind::kNoteSynced;
  std::string uid;
  std::string name;     // the record's name, for the summary
  bool merged = false;  // made of edits on both sides

  std::optional<records::RecordId> record;  // the record as read; none for a record to add
  std::string recordRead;                   // its recordSyncDigest as read
  std::string file;                         // the card file written or removed
  ExpectedFile fileRead;                    // what that file must still be
  std::string card;                         // the bytes written

  std::optional<records::ContactValues> values;   // the record gets these
  std::optional<records::CardIdentity> identity;  // and this kept card
  std::optional<records::SyncedCard> stateRead;   // the folder's state row as read
  std::optional<records::SyncedCard> state;       // the row kept afterwards; none: it goes

  bool writesFile() const { return kind == Kind::kWriteCard || kind == Kind::kMerge; }
  bool writesRecord() const { return kind == Kind::kUpdateRecord || kind == Kind::kMerge; }
};

std::string packChange(const PlannedChange& change);
// The change packChange packed. Throws Failure when the bytes are not one
// (the working tables are this program's own, so that means a fault).
PlannedChange unpackChange(std::string_view packed);

}  // namespace kivoran::commands
