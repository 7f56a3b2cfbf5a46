// SPDX-License-Identifier: MIT
// What kivoran sync never does, however the folder of cards looks: delete a
// record because a file could not be read, follow a folder that lost most
// of its cards, write over a Save made meanwhile or over a card that now
// holds another UID, take a card rewritten in other bytes for a change,
// lose the lines of a card the record cannot hold, or write outside the
// folder because the data file says so. Each story on real files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "commands/sync_folder.h"
#include "store/people_table.h"
#include "store/sync_state.h"
#include "support/card_folder.h"
#include "support/case_name.h"
#include "support/unprivileged.h"

namespace kivoran::commands {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::runKivoran;

const std::string kQuiet = "0 cards to the folder, 0 cards from it, 0 removed there, 0 deleted here";
const std::vector<std::string> kThree = {"Adams", "Baker", "Clark"};

class SyncSafety : public testing::CardFolderTest {
 public:
  // The UID in a card's text.
  static std::string uidIn(const std::string& card) {
    std::smatch found;
    return std::regex_search(card, found, std::regex("\r\nUID:([^\r]*)\r\n")) ? found[1].str() : "";
  }
  void execute(const std::string& sql) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder_ / "KIVORAN.MDB").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
};

// An accident to the card file of Baker after a first sync.
struct Accident {
  const char* what;
  void (*happen)(const SyncSafety& test, const std::string& file);
  int status;
  const char* named;  // in the summary
};

class FileItCannotUse : public SyncSafety, public ::testing::WithParamInterface<Accident> {};

const Accident kAccidents[] = {
    {"a copy beside it",
     [](const SyncSafety& t, const std::string& file) { t.write("copy.vcf", t.read(file)); }, 3,
     "is in 2 files"},
    {"emptied", [](const SyncSafety& t, const std::string& file) { t.write(file, ""); }, 4,
     "holds 0 cards, not one"},
    {"cut short while another program rewrites it",
     [](const SyncSafety& t, const std::string& file) { t.write(file, t.read(file).substr(0, 40)); }, 4,
     "not a vCard"},
    {"two cards in one file",
     [](const SyncSafety& t, const std::string& file) {
       t.write(file, t.read(file) + "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:other\r\nFN:Other\r\nEND:VCARD\r\n");
     },
     4, "holds 2 cards, not one"},
    {"larger than a card may be",
     [](const SyncSafety& t, const std::string& file) {
       std::string card = t.read(file);
       card.insert(card.find("END:VCARD"), "NOTE:" + std::string(9 << 20, 'x') + "\r\n");
       t.write(file, card);
     },
     4, "larger than 8 MiB"},
    {"its UID gone",
     [](const SyncSafety& t, const std::string& file) {
       t.write(file, std::regex_replace(t.read(file), std::regex("UID:[^\r]*\r\n"), ""));
     },
     4, "has no UID"},
    {"a link in its place",
     [](const SyncSafety& t, const std::string& file) {
       const fs::path outside = t.folder_ / "outside.vcf";
       t.write("../outside.vcf", t.read(file));
       fs::remove(t.vdir_ / file);
       fs::create_symlink(outside, t.vdir_ / file);
     },
     4, "a link or not a regular file"},
};

TEST_P(FileItCannotUse, KeepsItsRecordAndIsNamed) {
  ASSERT_EQ(sync().status, 0);
  const std::string file = fileOf("Baker");
  const std::string card = read(file);
  const std::string before = folder_.read("KIVORAN.MDB");
  GetParam().happen(*this, file);
  testing::CommandRun run = sync();
  EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr(GetParam().named));
  EXPECT_THAT(run.out, HasSubstr("0 deleted here"));
  EXPECT_EQ(names(), kThree);
  EXPECT_EQ(folder_.read("KIVORAN.MDB"), before) << "record, kept card and state as they were";
  // Mended by hand, the folder is as the last sync left it.
  fs::remove(vdir_ / "copy.vcf");
  fs::remove(vdir_ / file);
  write(file, card);
  run = sync();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr(kQuiet));
}

INSTANTIATE_TEST_SUITE_P(Accidents, FileItCannotUse, ::testing::ValuesIn(kAccidents), testing::CaseName());

// A phone adds a photo of more than a megabyte: the card is taken, whole.
TEST_F(SyncSafety, ACardWithALargePhotoIsTakenWhole) {
  ASSERT_EQ(sync().status, 0);
  const std::string file = fileOf("Baker");
  std::string card = read(file);
  const std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:" + std::string(1536 << 10, 'A') + "\r\n";
  card.insert(card.find("END:VCARD"), photo);
  write(file, card);
  EXPECT_EQ(sync().status, 0);
  setField("Baker", 2, "22");
  const testing::CommandRun run = sync();
  EXPECT_THAT(run.out, HasSubstr("1 card to the folder"));
  const std::string after = read(file);
  EXPECT_THAT(after, HasSubstr("TEL:22\r\n"));
  EXPECT_EQ(std::count(after.begin(), after.end(), 'A') >= (1536 << 10), true) << "the photo stays";
}

// A half-copied folder, a disk half mounted, a phone that synced part of
// its book: most of the cards gone at once is taken for an accident.
TEST_F(SyncSafety, AFolderThatLostMostOfItsCardsIsRefused) {
  testing::makeTable(folder_.path(), {{"Adams"},
                                      {"Baker"},
                                      {"Clark"},
                                      {"Dunn"},
                                      {"Evans"},
                                      {"Ford"},
                                      {"Grant"},
                                      {"Hill"},
                                      {"Irwin"},
                                      {"Jones"}});
  ASSERT_EQ(sync().status, 0);
  const std::vector<std::string> all = files();
  ASSERT_EQ(all.size(), 10u);
  for (std::size_t i = 0; i < 6; ++i) fs::rename(vdir_ / all[i], folder_ / all[i]);
  testing::CommandRun run = sync();
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("holds 4 of the 10 cards it held at the last sync: nothing was changed"));
  EXPECT_EQ(names().size(), 10u);
  EXPECT_EQ(files().size(), 4u);
  run = sync({"--prefer", "local"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(files().size(), 10u) << "written again";
  for (std::size_t i = 0; i < 6; ++i) fs::remove(vdir_ / all[i]);
  run = sync({"--allow-deletions"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("6 deleted here"));
  EXPECT_EQ(names().size(), 4u);
  // A few gone is an edit, not an accident.
  fs::remove(vdir_ / files()[0]);
  run = sync();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("1 deleted here"));
}

// A Save on the form between the moment sync reads a record and the moment
// it writes: sync leaves the record to the Save and says so.
TEST_F(SyncSafety, ASaveMadeWhileSyncRunsIsNeverWrittenOver) {
  ASSERT_EQ(sync().status, 0);
  const std::string baker = fileOf("Baker"), clark = fileOf("Clark");
  write(baker, std::regex_replace(read(baker), std::regex("TEL:2"), "TEL:200"));
  fs::remove(vdir_ / clark);
  setField("Adams", 2, "100");
  SyncOptions options;
  options.beforeWriting = [&] {
    setField("Baker", 2, "saved meanwhile");
    setField("Clark", 2, "saved too");
    setField("Adams", 2, "and again");
  };
  const SyncOutcome outcome = syncWithFolder(ContactFolder(folder_.path()), vdir_, options);
  EXPECT_EQ(outcome.left.count, 2u);
  EXPECT_EQ(record("Baker")[1], "saved meanwhile");
  EXPECT_EQ(record("Clark")[1], "saved too");
  EXPECT_EQ(record("Adams")[1], "and again");
  EXPECT_THAT(read(fileOf("Adams")), HasSubstr("TEL:100\r\n")) << "the card as the record was read";
  // The next run: Adams's new phone goes out; Baker was changed on both
  // sides, Clark changed here and deleted there.
  const testing::CommandRun run = sync();
  EXPECT_EQ(run.status, 3) << run.out;
  EXPECT_THAT(run.out, HasSubstr("1 card to the folder"));
  EXPECT_THAT(run.out, HasSubstr("(Baker): changed here, changed in the folder"));
  EXPECT_THAT(run.out, HasSubstr("(Clark): changed here, deleted in the folder"));
  EXPECT_THAT(read(fileOf("Adams")), HasSubstr("TEL:and again\r\n"));
}

// A server gives Baker's card a new UID in the same file, while Baker was
// changed here: --prefer local keeps the record, and writes its card to a
// file of its own, never over the new card.
TEST_F(SyncSafety, ACardWhoseUidChangedIsNeverWrittenOver) {
  ASSERT_EQ(sync().status, 0);
  const std::string file = fileOf("Baker");
  write(file, "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:server-made-1\r\nFN:Baker New\r\nTEL:9\r\nEND:VCARD\r\n");
  setField("Baker", 2, "22");
  testing::CommandRun run = sync({"--prefer", "local"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(names(), (std::vector<std::string>{"Adams", "Baker", "Baker New", "Clark"}));
  EXPECT_THAT(read(file), HasSubstr("UID:server-made-1\r\n"));
  const std::string written = fileOf("Baker");
  ASSERT_FALSE(written.empty());
  EXPECT_NE(written, file);
  EXPECT_THAT(read(written), HasSubstr("TEL:22\r\n"));
  run = sync();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr(kQuiet));
  EXPECT_EQ(names().size(), 4u);
}

// The folder's card gained lines the record cannot hold and the record the
// same phone: no conflict, and the lines stay through later edits here.
TEST_F(SyncSafety, TheLinesOfACardChangedAlikeStay) {
  ASSERT_EQ(sync().status, 0);
  const std::string file = fileOf("Baker");
  std::string card = std::regex_replace(read(file), std::regex("TEL:2"), "TEL:555");
  card.insert(card.find("END:VCARD"), "TEL;TYPE=work:+1 555 0199\r\nX-PHONE-APP:kept\r\n");
  write(file, card);
  setField("Baker", 2, "555");
  testing::CommandRun run = sync();
  EXPECT_EQ(run.status, 0) << run.out;
  setField("Baker", 1, "Baker Jr");
  run = sync();
  EXPECT_THAT(run.out, HasSubstr("1 card to the folder"));
  const std::string after = read(file);
  EXPECT_THAT(after, HasSubstr("FN:Baker Jr\r\n"));
  EXPECT_THAT(after, HasSubstr("TEL;TYPE=work:+1 555 0199\r\n"));
  EXPECT_THAT(after, HasSubstr("X-PHONE-APP:kept\r\n"));
}

// A phone changes the name, the form the phone number: both stay.
TEST_F(SyncSafety, EditsToDifferentFieldsAreMerged) {
  ASSERT_EQ(sync().status, 0);
  const std::string file = fileOf("Baker");
  std::string card = std::regex_replace(read(file), std::regex("FN:Baker"), "FN:Baker Smith");
  card.insert(card.find("END:VCARD"), "NOTE:from the phone\r\n");
  write(file, card);
  setField("Baker", 2, "777");
  testing::CommandRun run = sync();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("1 card was changed on both sides, in different fields: both changes kept"));
  EXPECT_EQ(record("Baker Smith")[1], "777");
  const std::string after = read(file);
  EXPECT_THAT(after, HasSubstr("FN:Baker Smith\r\n"));
  EXPECT_THAT(after, HasSubstr("TEL:777\r\n"));
  EXPECT_THAT(after, HasSubstr("NOTE:from the phone\r\n"));
  run = sync();
  EXPECT_THAT(run.out, HasSubstr(kQuiet));
}

// A server writes every card back in its own way: LF line ends, its own
// order of properties, parameter names in lower case, lines folded
// elsewhere. That is no change, so an edit here goes out as it is.
TEST_F(SyncSafety, ACardRewrittenInOtherBytesIsNoChange) {
  ASSERT_EQ(sync().status, 0);
  for (const std::string& file : files()) {
    std::vector<std::string> lines;
    const std::string card = read(file);
    for (std::size_t at = 0; at < card.size();) {
      const std::size_t end = card.find("\r\n", at);
      lines.push_back(card.substr(at, end - at));
      at = end + 2;
    }
    std::reverse(lines.begin() + 2, lines.end() - 1);  // BEGIN, VERSION ... END
    std::string rewritten;
    for (std::string& line : lines) {
      line = std::regex_replace(line, std::regex(";TYPE="), ";type=");
      if (line.size() > 10 && line.rfind("FN:", 0) == 0) line.insert(6, "\n ");
      rewritten += line + "\n";
    }
    write(file, rewritten);
  }
  setField("Baker", 2, "20");
  const testing::CommandRun run = sync();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("1 card to the folder, 0 cards from it"));
  EXPECT_THAT(sync().out, HasSubstr(kQuiet));
}

// export --vdir writes a card where it went before, and never over a card
// someone changed in the folder since it wrote it.
TEST_F(SyncSafety, ExportToAVdirNeverWritesOverACardChangedThere) {
  ASSERT_EQ(exportToVdir().status, 0);
  const std::string file = fileOf("Baker");
  std::string card = read(file);
  card.insert(card.find("END:VCARD"), "NOTE:added by hand\r\n");
  write(file, card);
  setField("Baker", 2, "22");
  testing::CommandRun run = exportToVdir();
  EXPECT_EQ(run.status, 4);
  EXPECT_THAT(run.err, HasSubstr(file + ": changed since it was read: left alone"));
  EXPECT_EQ(read(file), card);
  // A card sync moved to another file is exported there, not doubled.
  fs::remove(vdir_ / file);
  write("renamed.vcf", card);
  ASSERT_EQ(sync({"--prefer", "local"}).status, 0);
  run = exportToVdir();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(files().size(), 3u);
  EXPECT_THAT(read("renamed.vcf"), HasSubstr("TEL:22\r\n"));
}

// Rows planted in the sync state of the data file name files outside the
// folder: nothing there is ever written or removed, check names the rows
// and check --repair removes them. Baker's row names where sync would write
// his card again (his record changed, his card gone); Adams's where export
// would remove the file of his record, deleted (a file that holds his card).
struct Planted {
  const char* what;
  std::string (*name)(const SyncSafety& test, const std::string& file);
};

class PlantedRow : public SyncSafety, public ::testing::WithParamInterface<Planted> {};

const Planted kPlanted[] = {
    {"the folder above", [](const SyncSafety&, const std::string& file) { return "../" + file; }},
    {"an absolute path",
     [](const SyncSafety& t, const std::string& file) { return (t.folder_ / file).string(); }},
    {"a way round through a folder",
     [](const SyncSafety&, const std::string& file) { return "sub/../../" + file; }},
    {"a hidden file", [](const SyncSafety&, const std::string& file) { return "." + file; }},
    {"nothing", [](const SyncSafety&, const std::string&) { return std::string(); }},
};

TEST_P(PlantedRow, CannotSteerSyncOrExportOutsideTheFolder) {
  ASSERT_EQ(sync().status, 0);
  const std::string adams = fileOf("Adams"), baker = fileOf("Baker");
  folder_.write("bashrc.vcf", "echo kept\n");
  folder_.write("profile.vcf", read(adams));
  for (const auto& [file, uid] :
       {std::pair{"bashrc.vcf", uidIn(read(baker))}, {"profile.vcf", uidIn(read(adams))}})
    execute("UPDATE KivoranSyncState SET file = '" + GetParam().name(*this, file) + "' WHERE uid = '" + uid +
            "'");
  testing::CommandRun run = runKivoran({"-C", folder_.path().string(), "check"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_THAT(run.out, HasSubstr("names a file that is no card file of that folder"));
  fs::remove(vdir_ / baker);
  setField("Baker", 2, "22");
  deleteRecord("Adams");
  const testing::CommandRun synced = sync({"--prefer", "local"});
  EXPECT_THAT(synced.out, HasSubstr("name no card file of the folder and were left out"));
  exportToVdir();
  EXPECT_EQ(folder_.read("bashrc.vcf"), "echo kept\n");
  EXPECT_TRUE(folder_.has("profile.vcf"));
  EXPECT_FALSE(fs::exists(vdir_ / ".bashrc.vcf"));
  runKivoran({"-C", folder_.path().string(), "check", "--repair"});
  EXPECT_EQ(runKivoran({"-C", folder_.path().string(), "check"}).out, "ok\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, PlantedRow, ::testing::ValuesIn(kPlanted), testing::CaseName());

// A UID too long for a file name, a link at a card's name: each is dealt
// with on its own, and the other cards go out.
TEST_F(SyncSafety, NoCardBlocksTheOthers) {
  const std::string uid = "urn:x-long:" + std::string(300, 'u');
  folder_.write("long.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:Long\r\nEND:VCARD\r\n");
  ASSERT_EQ(runKivoran({"-C", folder_.path().string(), "import", (folder_ / "long.vcf").string()}).status, 0);
  testing::CommandRun run = sync();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(files().size(), 4u);
  const std::string file = fileOf("Long");
  EXPECT_LE(file.size(), 200u);
  EXPECT_THAT(read(file), HasSubstr(uid.substr(0, 60)));
  EXPECT_EQ(uidIn(std::regex_replace(read(file), std::regex("\r\n "), "")), uid);
  EXPECT_THAT(sync().out, HasSubstr(kQuiet));

  const std::string adams = fileOf("Adams");
  fs::remove(vdir_ / adams);
  fs::create_symlink(folder_ / "elsewhere.vcf", vdir_ / adams);
  setField("Adams", 2, "11");
  setField("Baker", 2, "22");
  run = sync();
  EXPECT_EQ(run.status, 4);
  EXPECT_THAT(run.out, HasSubstr(adams + ": a link or not a regular file: left alone"));
  EXPECT_THAT(read(fileOf("Baker")), HasSubstr("TEL:22\r\n"));
  EXPECT_FALSE(fs::exists(folder_ / "elsewhere.vcf"));
}

// What comes from the folder is shown with its control characters made
// visible: an escape sequence in a UID or a file name never reaches the
// terminal.
TEST_F(SyncSafety, TheSummaryShowsNoControlCharacter) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:evil\x1b]0;owned\x07\r\nFN:Evil\r\nEND:VCARD\r\n";
  write("a.vcf", card);
  write("b.vcf", card);
  write("bad\x1b[2J.vcf", "not a card");
  const testing::CommandRun run = sync();
  EXPECT_THAT(run.out, HasSubstr("UID evil\\x1B]0;owned\\x07 is in 2 files"));
  EXPECT_THAT(run.out, HasSubstr("bad\\x1B[2J.vcf: not a vCard"));
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.out.find('\x07'), std::string::npos);
}

// A data file that may not be written: sync and export --vdir refuse it
// before doing anything; a vCard export gives the same UIDs every time.
TEST_F(SyncSafety, AReadOnlyDataFileIsRefusedAndExportsStableUids) {
  testing::makeTable(folder_.path(), {{"Adams", "1"}, {"Baker", "2"}});
  fs::permissions(folder_ / "KIVORAN.MDB",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(vdir_, fs::perms::all);
  testing::openToEveryone(folder_.path());
  const testing::ChildOutcome child = testing::runUnprivileged([&](std::string& out) {
    const testing::CommandRun synced = sync();
    const testing::CommandRun exported = exportToVdir();
    const std::vector<std::string> vcard = {"-C", folder_.path().string(), "export", "--format", "vcard"};
    const testing::CommandRun first = runKivoran(vcard), second = runKivoran(vcard);
    out = synced.err + "|" + exported.err + "|" + (first.out == second.out ? "same" : "other") + "|" +
          std::to_string(files().size());
    return synced.status * 10 + exported.status;
  });
  EXPECT_EQ(child.status, 11) << child.out;
  EXPECT_THAT(child.out, HasSubstr("KIVORAN.MDB may not be written, and sync keeps in it"));
  EXPECT_THAT(child.out, HasSubstr("KIVORAN.MDB may not be written, and export --vdir keeps in it"));
  EXPECT_THAT(child.out, HasSubstr("|same|0"));
}

// -C names the folder of the data file and of a relative vdir alike; a
// folder without a data file gets one, holding the folder's cards only.
TEST_F(SyncSafety, ARelativeFolderIsTakenFromTheDataFilesFolder) {
  testing::TempFolder fresh;
  fresh.write("KIVORAN.CFG", testing::kCardFieldSettings);
  fs::create_directory(fresh / "cards");
  fresh.write("cards/a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nFN:Ann\r\nTEL:1\r\nEND:VCARD\r\n");
  const testing::CommandRun run = runKivoran({"-C", fresh.path().string(), "sync", "cards"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("1 card from it"));
  EXPECT_EQ(testing::recordsIn(fresh.path()), (testing::Records{{"Ann", "1", "", "", "", ""}}));
  EXPECT_EQ(runKivoran({"-C", fresh.path().string(), "export", "--vdir", "cards"}).status, 0);
}

// The vdir moved or copied elsewhere keeps its history: an edit here is an
// edit, not a conflict of cards new on both sides.
TEST_F(SyncSafety, AMovedFolderKeepsItsState) {
  ASSERT_EQ(sync().status, 0);
  const fs::path moved = folder_ / "moved";
  fs::rename(vdir_, moved);
  setField("Baker", 2, "22");
  const testing::CommandRun run = runKivoran({"-C", folder_.path().string(), "sync", moved.string()});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("1 card to the folder, 0 cards from it"));
}

// The state an earlier version kept (digests of bytes, no fields) is read
// as it is: nothing changed is nothing, and the state is written anew.
TEST_F(SyncSafety, TheStateOfAnEarlierVersionIsRead) {
  ASSERT_EQ(sync().status, 0);
  std::string rows;
  for (const std::string& file : files()) {
    const std::string digest = records::contentDigest(read(file));
    rows += std::string(rows.empty() ? "" : ", ") + "('" + fs::weakly_canonical(vdir_).string() + "', '" +
            uidIn(read(file)) + "', '" + file + "', '" + digest + "', '" + digest + "')";
  }
  execute(
      "DROP INDEX KivoranSyncStateByFile; DROP TABLE KivoranSyncState; CREATE TABLE KivoranSyncState "
      "(folder TEXT NOT NULL, uid TEXT NOT NULL, file TEXT NOT NULL, record_digest TEXT NOT NULL, "
      "file_digest "
      "TEXT NOT NULL, PRIMARY KEY (folder, uid)); INSERT INTO KivoranSyncState VALUES " +
      rows);
  const auto times = [&] {
    std::vector<fs::file_time_type> all;
    for (const std::string& file : files()) all.push_back(fs::last_write_time(vdir_ / file));
    return all;
  };
  const std::vector<fs::file_time_type> before = times();
  EXPECT_THAT(sync({"--dry-run"}).out, HasSubstr(kQuiet));
  testing::CommandRun run = sync();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr(kQuiet));
  EXPECT_EQ(times(), before);
  setField("Baker", 2, "22");
  run = sync();
  EXPECT_THAT(run.out, HasSubstr("1 card to the folder, 0 cards from it"));
}

// The blank record a new data file begins with is no card.
TEST_F(SyncSafety, ABlankRecordIsNoCard) {
  testing::makeTable(folder_.path(), {{"", "", "", "", "", ""}, {"Adams", "1"}});
  ASSERT_EQ(sync().status, 0);
  EXPECT_EQ(files().size(), 1u);
  ASSERT_EQ(exportToVdir().status, 0);
  EXPECT_EQ(files().size(), 1u);
  const testing::CommandRun cards =
      runKivoran({"-C", folder_.path().string(), "export", "--format", "vcard"});
  EXPECT_THAT(cards.out, Not(HasSubstr("FN:\r\n")));
}

}  // namespace
}  // namespace kivoran::commands
