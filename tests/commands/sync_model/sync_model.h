// SPDX-License-Identifier: MIT
#pragma once
// What a sync between the table and a folder of cards must do, as a small
// model: per contact, its record, the card it keeps, its files in the
// folder and both sides as they were at the last sync; and from that, for
// one run of `kivoran sync`, what each contact must become, the exit status
// and what the summary must count and name. The rules:
//  1. A side changed when its content differs from the last sync, never
//     its bytes.
//  2. One side changed: the other takes it (a card keeps every line the
//     record does not hold). Both changed alike: nothing. Both changed,
//     the record in fields the card left alone: merged. Otherwise a
//     conflict that only a preference settles. Deleted where the other
//     side is unchanged: gone from both.
//  3. A file that is not one readable card with a UID is skipped and its
//     contact left as it is; a UID in two files is a conflict.
//  4. A folder that lost more than half of its cards, five at least, or
//     all of them, is refused unless a preference or --allow-deletions
//     says what to do.
//  5. One record and one file per UID; nothing else appears.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/people_table.h"
#include "sync_model/card_text.h"

namespace kivoran::testing::sync {

struct Entity {
  std::string uid;  // empty while the table has not given its record one
  std::optional<records::RecordId> id;
  std::optional<Fields> record;  // none: not in the table
  std::optional<Card> kept;      // the card its record keeps; none: made of its fields
  std::optional<Card> base;      // both sides at the last sync; none: never synced
  std::string baseFile;          // its file then
  bool reshaped = false;         // its file rewritten in other bytes since
};

// A file of the folder, and the contact whose card it holds.
struct FolderFile {
  int owner = 0;
  bool broken = false;  // an accident made it unreadable
  Card content;         // what it holds; broken: what it held before
  std::string before;   // broken: its bytes before
  std::string now;      // broken and readable: its bytes now, which may name other cards
};

enum class Prefer { kNone, kLocal, kRemote };

struct SyncRun {
  Prefer prefer = Prefer::kNone;
  bool allowDeletions = false;
  std::vector<std::string> options() const;
};

enum class Case {
  kNothing,
  kToCard,        // the record to the folder
  kRemoveCard,    // the record deleted: its file goes
  kToRecord,      // the card to the table
  kDeleteRecord,  // the file deleted: its record goes
  kGone,          // deleted on both sides
  kAlike,         // both changed to the same
  kMerged,        // both changed, in different fields
  kConflict,
  kLocal,         // a conflict the record wins
  kRemote,        // a conflict the card wins
  kSkipped,       // a file of it cannot be read
  kDuplicate,     // its UID in two files
  kRefused,       // the folder lost too many cards
  kWrittenAgain,  // lost from the folder, written again
};
inline constexpr int kCaseCount = 15;
const char* nameOf(Case what);
int ruleOf(Case what);

struct Expectation {
  Case what = Case::kNothing;
  Entity after;                    // what it becomes (its UID and record learnt after)
  std::optional<Card> card;        // what its one file holds after
  bool written = false;            // that file written
  bool keepsFile = false;          // its file stays byte for byte
  bool keepsRecord = false;        // its record stays as it is, its kept card too
  bool fromCard = false;           // its record takes the card
  std::vector<std::string> named;  // what the summary must name of it
};

struct Prediction {
  bool emptied = false;  // the folder lost too many of its cards
  bool stopped = false;  // refused: nothing may change
  int status = 0;
  std::map<int, Expectation> of;  // by contact
  std::size_t toFolder = 0, fromLeast = 0, fromMost = 0, removed = 0, deleted = 0, conflicts = 0, skipped = 0;
};

// What a sync was seen to do with a contact: its UID, its record, its file.
struct Found {
  std::string uid;
  std::optional<records::RecordId> id;
  std::string file;
};

bool isFrozen(Case what);
// The card a record gives the folder: its kept card with its fields in.
Card recordCard(const Entity& entity);

class Model {
 public:
  std::map<int, Entity> entities;
  std::map<std::string, FolderFile> files;

  int add(Entity entity);
  // Forgets a contact that is nowhere any more.
  void dropIfGone(int key);
  std::vector<std::string> filesOf(int key) const;
  bool clean(int key) const;  // exactly one file, readable
  // Its card is in no file of its own, or in a broken one, or a broken file
  // names it: nothing of it may change.
  bool frozen(int key) const;
  // Its card is in no file, and a broken file names its UID.
  bool namedInABrokenFile(int key) const;
  std::optional<Card> cardNow(int key) const;

  Prediction predict(const SyncRun& run) const;
  // The model after the sync predicted, as found.
  void settle(const Prediction& prediction, const std::map<int, Found>& found);

 private:
  Expectation expect(int key, const SyncRun& run, bool writeLostAgain) const;
  Expectation frozenExpectation(int key) const;
  void tally(Prediction& prediction) const;
  int next_ = 1;
};

}  // namespace kivoran::testing::sync
