// SPDX-License-Identifier: MIT
#pragma once
// What a sync does for one UID, decided from all it knows of it (SyncRow:
// the state of the last sync, the record and the files that hold its card),
// as the changes to make (sync_plan.h). It reads a card file only when it
// must take the card's content; it writes nothing.
#include <filesystem>
#include <functional>
#include <string>

#include "commands/sync_outcome.h"
#include "commands/sync_plan.h"
#include "formats/contact_card_writer.h"
#include "formats/contact_fields.h"
#include "store/sync_rule.h"
#include "store/sync_scratch.h"

namespace kivoran::commands {

struct PlannerSettings {
  records::ContactFieldNames names;
  std::filesystem::path dir;
  records::Preference prefer = records::Preference::kNone;
  std::string rev;                 // REV of a card changed now
  bool deletionsHeldBack = false;  // a file of the folder could not be read: no record is deleted
  bool rewriteGone = false;        // the folder lost most of its cards and --prefer local writes them again
};

class SyncPlanner {
 public:
  explicit SyncPlanner(PlannerSettings settings);

  // Decides for one UID: hands each change to add, counts it into outcome.
  void plan(const records::SyncRow& row, const std::function<void(const PlannedChange&)>& add,
            SyncOutcome& outcome) const;

 private:
  struct RecordSide;
  struct CardContent;
  struct Changes {
    records::SideChange record, card;
  };
  bool leftAlone(const records::SyncRow& row, SyncOutcome& outcome) const;
  Changes changesOf(const records::SyncRow& row, RecordSide& side, const records::SeenCard* card) const;
  void act(records::SyncAction action, const Changes& changes, const records::SyncRow& row, RecordSide& side,
           const records::SeenCard* card, const std::function<void(const PlannedChange&)>& add,
           SyncOutcome& outcome) const;
  RecordSide recordSideOf(const records::SyncRow& row) const;
  void cardOfRecord(const records::SyncRow& row, RecordSide& side) const;
  std::optional<CardContent> contentOf(const records::SeenCard& card, const records::SyncRow& row,
                                       SyncOutcome& outcome) const;
  PlannedChange changeFor(const records::SyncRow& row, const RecordSide& side,
                          PlannedChange::Kind kind) const;
  std::string fileFor(const records::SyncRow& row, const records::SeenCard* card) const;

  void write(const records::SyncRow& row, RecordSide& side, const records::SeenCard* card,
             const std::function<void(const PlannedChange&)>& add, SyncOutcome& outcome) const;
  void update(const records::SyncRow& row, const RecordSide& side, const records::SeenCard& card,
              const std::function<void(const PlannedChange&)>& add, SyncOutcome& outcome) const;
  bool merge(const records::SyncRow& row, const RecordSide& side, const records::SeenCard& card,
             const std::function<void(const PlannedChange&)>& add, SyncOutcome& outcome) const;
  void noteSynced(const records::SyncRow& row, RecordSide& side, const records::SeenCard& card, bool sameNow,
                  const std::function<void(const PlannedChange&)>& add) const;

  PlannerSettings settings_;
  records::ContactCardWriter writer_;
};

}  // namespace kivoran::commands
