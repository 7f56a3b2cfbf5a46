// SPDX-License-Identifier: MIT
// The two-way rule of a sync, one UID at a time: every row of the rule's
// table, conflicts settled either way, and the same content on both sides.
#include "store/sync_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivoran::records {
namespace {

using enum SideChange;
using enum SyncAction;

// Each row says what happened to a UID's record and to its card since the last sync, then the
// action expected with no preference, with the local side preferred and with the remote side
// preferred. The test asks syncAction all three ways for each row. The three columns differ only
// in rows whose first action is kConflict; everywhere else a preference must change nothing.
struct RuleCase {
  SideChange record, card;
  bool sameContent;
  SyncAction expected, preferLocal, preferRemote;
};

// There is no default case, so a compiler that checks enum switches can point out a SideChange
// left out here. The return after the switch covers a value outside the list.
const char* nameOf(SideChange side) {
  switch (side) {
    case kAbsent: return "absent";
    case kNew: return "new";
    case kUnchanged: return "unchanged";
    case kChanged: return "changed";
    case kDeleted: return "deleted";
  }
  return "?";
}

TEST(SyncRule, DecidesEachUidFromBothSidesSinceTheLastSync) {
  // A preference picks a side, and a deletion counts as that side's state. For a changed record
  // and a deleted card, local writes the card again, while remote deletes the record.
  const std::vector<RuleCase> cases = {
      // record    card        same   action          --prefer local   --prefer remote
      {kNew, kAbsent, false, kWriteCard, kWriteCard, kWriteCard},
      {kAbsent, kNew, false, kUpdateRecord, kUpdateRecord, kUpdateRecord},
      {kChanged, kUnchanged, false, kWriteCard, kWriteCard, kWriteCard},
      {kUnchanged, kChanged, false, kUpdateRecord, kUpdateRecord, kUpdateRecord},
      {kDeleted, kUnchanged, false, kRemoveCard, kRemoveCard, kRemoveCard},
      {kUnchanged, kDeleted, false, kDeleteRecord, kDeleteRecord, kDeleteRecord},
      {kUnchanged, kUnchanged, false, kNothing, kNothing, kNothing},
      {kAbsent, kAbsent, false, kNothing, kNothing, kNothing},
      {kDeleted, kDeleted, false, kForget, kForget, kForget},
      {kDeleted, kAbsent, false, kForget, kForget, kForget},
      {kChanged, kChanged, false, kConflict, kWriteCard, kUpdateRecord},
      {kChanged, kChanged, true, kRecordAsSynced, kRecordAsSynced, kRecordAsSynced},
      {kNew, kNew, false, kConflict, kWriteCard, kUpdateRecord},
      {kNew, kNew, true, kRecordAsSynced, kRecordAsSynced, kRecordAsSynced},
      {kChanged, kDeleted, false, kConflict, kWriteCard, kDeleteRecord},
      {kDeleted, kChanged, false, kConflict, kRemoveCard, kUpdateRecord},
  };
  for (const RuleCase& c : cases) {
    // Names the row in a failure, as in "record changed, card changed, same content".
    const std::string what = std::string("record ") + nameOf(c.record) + ", card " + nameOf(c.card) +
                             (c.sameContent ? ", same content" : "");
    EXPECT_EQ(syncAction(c.record, c.card, c.sameContent), c.expected) << what;
    EXPECT_EQ(syncAction(c.record, c.card, c.sameContent, Preference::kLocal), c.preferLocal) << what;
    EXPECT_EQ(syncAction(c.record, c.card, c.sameContent, Preference::kRemote), c.preferRemote) << what;
  }
}

}  // namespace
}  // namespace kivoran::records
