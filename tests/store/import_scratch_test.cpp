// SPDX-License-Identifier: MIT
// The working tables of an import: keys noted once, and the records added
// that share a digest, in the order they came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/import_scratch.h"

namespace kivoran::records {
namespace {

// A key is its kind and its value together: the text 1 is new once as a uid and once as a card
// digest, and the integer 1 is new again beside both.
TEST(ImportScratch, NotesEachKeyOnceForEachKind) {
  ImportScratch scratch;
  EXPECT_TRUE(scratch.note(ImportScratch::Key::kUid, "1"));
  EXPECT_FALSE(scratch.note(ImportScratch::Key::kUid, "1"));
  EXPECT_TRUE(scratch.note(ImportScratch::Key::kCardDigest, "1")) << "another kind";
  EXPECT_TRUE(scratch.note(std::int64_t{1}));
  EXPECT_FALSE(scratch.note(std::int64_t{1}));
  EXPECT_TRUE(scratch.note(ImportScratch::Key::kUid, "uid-1"));
}

TEST(ImportScratch, GivesTheRecordsThatShareADigestInTheOrderAdded) {
  ImportScratch scratch;
  const ContactValues ann{"Ann", "1", "", "", "", ""};
  const ContactValues bob{"Bob", "2", "", "", "", ""};
  const auto digestOf = [](const ContactValues& v) {
    return fieldsDigest({v[0], v[1], v[2], v[3], v[4], v[5]});
  };
  EXPECT_EQ(digestOf(ann), digestOf(ContactValues{"Ann", "1", "", "", "", ""}));
  // Both contacts run together as Ann1, so a digest of the bare joined text would be the same for
  // the two. It has to take in where each field ends.
  EXPECT_NE(digestOf(ann), digestOf(ContactValues{"Ann1", "", "", "", "", ""})) << "the fields stay apart";
  scratch.add({digestOf(ann), 7, std::nullopt, false});
  scratch.add({digestOf(bob), std::nullopt, bob, true});
  scratch.add({digestOf(ann), std::nullopt, ann, true});
  scratch.add({digestOf(ann), 9, std::nullopt, true});
  std::vector<std::string> seen;
  // Ann's digest was added three times with Bob's in between, so sharing doesn't depend on being
  // neighbours, and Bob's, added once, is passed over. Each entry here has either a record number
  // or its fields, so the label falls back on the name when there is no number.
  scratch.forEachSharingADigest([&](const AddedRecord& added) {
    EXPECT_EQ(added.digest, digestOf(ann));
    seen.push_back((added.record ? std::to_string(*added.record) : (*added.fields)[0]) +
                   (added.byContent ? " by content" : ""));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"7", "Ann by content", "9 by content"}));
}

}  // namespace
}  // namespace kivoran::records
