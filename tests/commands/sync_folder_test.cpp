// SPDX-License-Identifier: MIT
// kivoran sync DIR over a folder of cards: each row of the two-way rule as
// a story on real files, conflicts, and the files it cannot read.
#include "commands/sync_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "commands/vdir_folder.h"
#include "support/card_folder.h"

namespace kivoran::commands {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::runKivoran;

// The tests start from three records, Adams, Baker and Clark, and a folder without cards. Most of
// them sync once first, so that both sides agree before either is changed.
class SyncFolder : public testing::CardFolderTest {};

TEST_F(SyncFolder, WritesTheRecordsThenNothingWhenNothingChanged) {
  testing::CommandRun run = sync();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("3 cards to the folder, 0 cards from it"));
  EXPECT_EQ(files().size(), 3u);
  // Repeated so that a sync which took its own writing for a change, at once or a round later,
  // would show up.
  for (int round = 0; round < 3; ++round) {
    run = sync();
    EXPECT_THAT(run.out,
                HasSubstr("0 cards to the folder, 0 cards from it, 0 removed there, 0 deleted here"));
  }
}

// A phone changes a card (a new name, a second number); the record follows.
// Then the record changes; the card gets the new field and keeps the rest.
TEST_F(SyncFolder, ChangesGoBothWaysAndTheCardKeepsWhatTheRecordCannotHold) {
  ASSERT_EQ(sync().status, 0);
  const std::string file = fileOf("Baker");
  // An empty name would make the path below the folder itself, so the test stops here.
  ASSERT_FALSE(file.empty());
  std::string card = read(file);
  card = std::regex_replace(card, std::regex("FN:Baker"), "FN:Baker-Smith");
  // The new line must go inside the card. Were "END:VCARD" not found, insert would throw instead
  // of quietly spoiling the file.
  card.insert(card.find("END:VCARD"), "TEL;TYPE=work:+1 555 0199\r\n");
  write(file, card);
  testing::CommandRun run = sync();
  EXPECT_THAT(run.out, HasSubstr("0 cards to the folder, 1 card from it"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Adams", "Baker-Smith", "Clark"}));

  // The record is looked up by the name that the sync before gave it.
  setField("Baker-Smith", 1, "Baker-Jones");
  run = sync();
  EXPECT_THAT(run.out, HasSubstr("1 card to the folder, 0 cards from it"));
  // Read from the same path as before: a changed name rewrites the card in place and does not move
  // it to another file.
  const std::string after = read(file);
  EXPECT_THAT(after, HasSubstr("FN:Baker-Jones\r\n"));
  EXPECT_THAT(after, HasSubstr("TEL;TYPE=work:+1 555 0199\r\n")) << "the second TEL stays";
  EXPECT_THAT(sync().out, HasSubstr("0 cards to the folder, 0 cards from it"));
}

// After a first sync, a card missing on one side counts as deleted there. Were it taken for new on
// the other side, Adams would be written to the folder again and Clark would come back as a
// record.
TEST_F(SyncFolder, DeletionsReachTheOtherSide) {
  ASSERT_EQ(sync().status, 0);
  fs::remove(vdir_ / fileOf("Adams"));
  testing::CommandRun run = sync();
  EXPECT_THAT(run.out, HasSubstr("1 deleted here"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Baker", "Clark"}));
  deleteRecord("Clark");
  run = sync();
  EXPECT_THAT(run.out, HasSubstr("1 removed there"));
  // Only Baker is left, on both sides.
  EXPECT_EQ(files().size(), 1u);
  EXPECT_FALSE(fileOf("Baker").empty());
}

TEST_F(SyncFolder, BothSidesChangedIsAConflictThatAPreferenceSettles) {
  ASSERT_EQ(sync().status, 0);
  const std::string file = fileOf("Adams");
  // Both sides are edited with no sync between them; a sync after the first edit would carry it
  // over and leave no conflict.
  write(file, std::regex_replace(read(file), std::regex("FN:Adams"), "FN:Adams There"));
  setField("Adams", 1, "Adams Here");
  testing::CommandRun run = sync();
  // Status 3 reports an unsettled conflict, and both versions stay as they are, so the next run
  // can still choose either.
  EXPECT_EQ(run.status, 3);
  EXPECT_THAT(run.out, HasSubstr("1 in conflict"));
  EXPECT_THAT(run.out, HasSubstr("(Adams Here): changed here, changed in the folder"));
  // Index 0 relies on the Adams record coming first in names(), under either of its new names.
  EXPECT_EQ(names()[0], "Adams Here") << "neither side changed";
  EXPECT_THAT(read(file), HasSubstr("FN:Adams There"));
  // The preference takes the folder's version, so the edit made here is lost. The plain sync that
  // ends the test shows that the conflict does not return.
  run = sync({"--prefer", "remote"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(names()[0], "Adams There");
  EXPECT_EQ(sync().status, 0);
}

// Changes on both sides conflict only if their results differ. Here both end as "Ann Adams", so
// nothing needs settling, and the following sync finds nothing to carry either way.
TEST_F(SyncFolder, BothChangedAlikeIsNoConflict) {
  ASSERT_EQ(sync().status, 0);
  const std::string file = fileOf("Adams");
  write(file, std::regex_replace(read(file), std::regex("FN:Adams"), "FN:Ann Adams"));
  setField("Adams", 1, "Ann Adams");
  const testing::CommandRun run = sync();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("0 in conflict"));
  EXPECT_THAT(sync().out, HasSubstr("0 cards to the folder, 0 cards from it"));
}

// Of the five files only phone.vcf can be used. The others lack a UID, are no card, or share one
// UID, where neither file can be preferred.
TEST_F(SyncFolder, NewCardsComeInAndFilesItCannotUseAreNamed) {
  write("phone.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nFN:Dana\r\nTEL:555\r\nEND:VCARD\r\n");
  write("nouid.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nobody\r\nEND:VCARD\r\n");
  write("broken.vcf", "not a card\r\n");
  write("twice-a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:dup\r\nFN:A\r\nEND:VCARD\r\n");
  write("twice-b.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:dup\r\nFN:B\r\nEND:VCARD\r\n");
  const testing::CommandRun run = sync();
  // Status 4 tells of the unusable files, but they do not stop the rest: the three records still
  // go out and Dana still comes in.
  EXPECT_EQ(run.status, 4) << run.out;
  EXPECT_THAT(run.out, HasSubstr("3 cards to the folder, 1 card from it"));
  EXPECT_THAT(run.out, HasSubstr("nouid.vcf: has no UID"));
  EXPECT_THAT(run.out, HasSubstr("broken.vcf: not a vCard"));
  EXPECT_THAT(run.out, HasSubstr("UID dup is in 2 files: twice-a.vcf, twice-b.vcf"));
  // Neither A nor B is here: a UID found twice brings in no card at all, not the first one met.
  EXPECT_EQ(names(), (std::vector<std::string>{"Adams", "Baker", "Clark", "Dana"}));
  EXPECT_TRUE(fs::exists(vdir_ / "broken.vcf"));
  // A card renamed with the same UID is the same card.
  fs::rename(vdir_ / "phone.vcf", vdir_ / "renamed.vcf");
  // The unusable files are still in the folder, so only the counts are compared, not the status.
  EXPECT_THAT(sync().out,
              HasSubstr("0 cards to the folder, 0 cards from it, 0 removed there, 0 deleted here"));
}

// An emptied folder (a wrong path, a failed mount) would delete every
// record: refused unless a preference says what to do.
TEST_F(SyncFolder, AnEmptiedFolderDeletesNothingUnlessTold) {
  ASSERT_EQ(sync().status, 0);
  // The list is made once, before the first removal, so removing files does not disturb the loop.
  for (const std::string& file : files()) fs::remove(vdir_ / file);
  testing::CommandRun run = sync();
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("holds none of the 3 cards it held at the last sync: nothing was changed"));
  EXPECT_EQ(names().size(), 3u);
  // With the local side preferred, the missing files count as lost and the three records are
  // written out again.
  run = sync({"--prefer", "local"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(files().size(), 3u) << "the cards written again";
  for (const std::string& file : files()) fs::remove(vdir_ / file);
  // The same empty folder with the other preference: its emptiness is now taken at its word, and
  // all three records go.
  run = sync({"--prefer", "remote"});
  EXPECT_THAT(run.out, HasSubstr("3 deleted here"));
  EXPECT_TRUE(names().empty());
}

TEST_F(SyncFolder, ADryRunTellsAndWritesNothing) {
  // The whole data file is compared byte for byte, so even a note of the sync kept in it would be
  // noticed. No sync came before, so a real run would have had three cards to write.
  const std::string before = folder_.read("KIVORAN.MDB");
  const testing::CommandRun run = sync({"--dry-run"});
  EXPECT_THAT(run.out, HasSubstr("Would sync with"));
  EXPECT_THAT(run.out, HasSubstr("3 cards to the folder"));
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(folder_.read("KIVORAN.MDB"), before);
}

}  // namespace
}  // namespace kivoran::commands
