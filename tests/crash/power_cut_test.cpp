// SPDX-License-Identifier: MIT
// The power-cut test: the built program saves, deletes and imports on an
// ext4 file system on a loop device (see loop_disk.h), and at the moment each
// is confirmed (the record form shows the first record again after Save and
// after Delete, `kivoran import` has ended and said what it imported) the
// device is copied, which is what the disk would hold if the power went
// then. The copy is mounted, which replays the file system's journal as the
// next boot would, and its data file opened with the table, which rolls back
// a journal left beside it as the program's next start would: the change
// must be there, and the file whole.
//
//   kivoran_power_cut_test <program> [--rounds N] [--records N]
//
// Each round starts the program, adds a record and saves it, deletes it,
// ends the program and imports N records (100,000) into a data file of one
// record beside it; each of the three is copied and checked. The file system commits its
// journal every 5 seconds and the copy begins within milliseconds of the
// confirmation, so a change the program had not made durable is caught
// nearly every time. Prints the figures; exits 1 on a change missing from a
// copy or a fault, and 77 (skipped) where no loop disk can be had: not root,
// no mkfs.ext4, no free loop device, no ext4.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "crash/loop_disk.h"
#include "crash/pty_program.h"
#include "store/people_table.h"
#include "support/temp_folder.h"
#include "support/trimmed.h"

namespace kivoran::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSkipped = 77;
constexpr int kDefaultRounds = 3;
constexpr std::size_t kDefaultRecords = 100000;

// The first record of the name order, which the record form shows after
// every Save and Delete: how the test sees them done.
constexpr std::string_view kFirstName = "!first";
constexpr std::string_view kSettings = "\"Name\",\"Phone\",\"Notes\",\"\",\"\",\"\",\"LPT1\"\r\n";
// The name and notes boxes on the screen: row, column, width.
constexpr int kNameRow = 8, kNotesRow = 10, kBoxColumn = 18, kBoxWidth = 36;

constexpr std::string_view kEnter = "\r";
// Esc then the letter: Alt with it.
constexpr std::string_view kAltA = "\033a", kAltS = "\033s", kAltN = "\033n", kAltD = "\033d",
                           kAltX = "\033x";

// The folder of the record form's data file, on the disk.
constexpr std::string_view kCards = "cards";

constexpr auto kStartTimeout = 30s;
constexpr auto kScreenTimeout = 15s;

// Room for an import's file, table and journal, and for what a small disk
// holds beside them.
std::uint64_t imageBytes(std::size_t records) {
  constexpr std::uint64_t kMiB = 1 << 20;
  return (256 * kMiB + records * 500 + kMiB - 1) / kMiB * kMiB;
}

std::string nameBox(const TerminalScreen& screen) { return screen.text(kNameRow, kBoxColumn, kBoxWidth); }
std::string notesBox(const TerminalScreen& screen) { return screen.text(kNotesRow, kBoxColumn, kBoxWidth); }

bool showsFirstRecord(const TerminalScreen& screen) {
  return nameBox(screen) == kFirstName && !screen.shows("Press Enter") &&
         !screen.shows("Remove Current Record?");
}

void waitFor(PtyProgram& program, const std::string& what,
             const std::function<bool(const TerminalScreen&)>& shown,
             std::chrono::milliseconds timeout = kScreenTimeout) {
  if (!program.waitUntil(shown, timeout))
    throw std::runtime_error("waiting for " + what + ", the screen shows:\n" + program.screen().dump());
}

// What a run of the program without a terminal wrote, and how it ended.
struct Finished {
  int status = -1;
  std::string output;
};

// Runs the program to its end, its output and errors read into one text.
Finished runToEnd(const fs::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(pipe[1], STDOUT_FILENO);
    dup2(pipe[1], STDERR_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe[1]);
  Finished finished;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    finished.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return finished;
}

enum Change { kSave, kDelete, kImport };
constexpr const char* kChangeNames[] = {"Save", "Delete", "import"};

struct Figures {
  int rounds[3] = {};
  int missing[3] = {};   // by Change: copies without the confirmed change
  int journalsLeft = 0;  // copies with a journal that the open rolled back
  int integrityFailures = 0;
  bool failed() const { return missing[kSave] + missing[kDelete] + missing[kImport] + integrityFailures > 0; }
};

class PowerCutTest {
 public:
  PowerCutTest(fs::path program, int rounds, std::size_t records)
      : program_(std::move(program)), rounds_(rounds), records_(records) {}

  // Throws DiskUnavailable where no disk can be had.
  void run();
  const Figures& figures() const { return figures_; }
  bool hadDisk() const { return hadDisk_; }

 private:
  void prepareFolder();
  void saveAndDelete(int round);
  void import(int round);
  // Copies the disk now and checks the data file of the copy's folder
  // `cards` with `holds`; a missing change is counted and told, not thrown.
  void checkCopy(Change change, const std::filesystem::path& cards, int round,
                 const std::function<std::string(records::PeopleTable&)>& holds);

  fs::path program_;
  int rounds_;
  std::size_t records_;
  TempFolder folder_;
  std::unique_ptr<LoopDisk> disk_;
  fs::path cards_;
  Figures figures_;
  bool hadDisk_ = false;
};

void PowerCutTest::run() {
  const UndoStep removeFolder(UndoStep::Kind::RemoveFolder, folder_.path());
  disk_ = std::make_unique<LoopDisk>(folder_.path(), imageBytes(records_));
  hadDisk_ = true;
  std::printf("ext4 on %s, %llu MiB, mounted with no options\n", disk_->device().c_str(),
              static_cast<unsigned long long>(disk_->bytes() >> 20));
  std::fflush(stdout);
  try {
    prepareFolder();
    for (int round = 1; round <= rounds_; ++round) {
      saveAndDelete(round);
      import(round);
    }
  } catch (...) {
    disk_.reset();
    throw;
  }
  disk_.reset();
}

void PowerCutTest::prepareFolder() {
  cards_ = disk_->root() / kCards;
  fs::create_directory(cards_);
  std::ofstream(cards_ / "KIVORAN.CFG", std::ios::binary) << kSettings;
  records::PeopleTable table;
  table.create(cards_ / std::string(records::kDataFileName));
  table.selectIndex("NamIndex");
  table.first();
  records::PeopleRecord first;
  first.setField(1, kFirstName);
  table.updateCurrent(first);
  table.close();
  // The start is on the disk, whatever the program's commits leave out.
  disk_->settle();
}

void PowerCutTest::saveAndDelete(int round) {
  char name[16];
  std::snprintf(name, sizeof name, "K%04d", round);
  const std::string notes = "saved in round " + std::to_string(round);
  PtyProgram program(program_, cards_);
  waitFor(
      program, "the start screen", [](const TerminalScreen& s) { return s.shows("Press Enter"); },
      kStartTimeout);
  program.send(kEnter);
  waitFor(program, "the record form with the first record", showsFirstRecord);

  // Add puts the focus in the name box; Enter twice goes on to the notes.
  program.send(kAltA);
  program.send(name);
  program.send(kEnter);
  program.send(kEnter);
  program.send(notes);
  waitFor(program, "the typed record",
          [&](const TerminalScreen& s) { return nameBox(s) == name && notesBox(s) == notes; });
  program.send(kAltS);
  waitFor(program, "the first record after Save", showsFirstRecord);
  checkCopy(kSave, kCards, round, [&](records::PeopleTable& table) -> std::string {
    records::PeopleRecord record;
    if (!table.seekEqual(name)) return std::string(name) + " is not in the file";
    table.read(record);
    if (trimmed(record.field(3)) != notes)
      return std::string(name) + " has notes \"" + trimmed(record.field(3)) + "\"";
    return "";
  });

  // The new record comes right after the first one.
  program.send(kAltN);
  waitFor(program, "the saved record", [&](const TerminalScreen& s) { return nameBox(s) == name; });
  program.send(kAltD);
  waitFor(program, "the delete question",
          [](const TerminalScreen& s) { return s.shows("Remove Current Record?"); });
  program.send(kEnter);
  waitFor(program, "the first record after Delete", showsFirstRecord);
  checkCopy(kDelete, kCards, round, [&](records::PeopleTable& table) -> std::string {
    return table.seekEqual(name) ? std::string(name) + " is still in the file" : "";
  });

  program.send(kAltX);
  if (program.waitForExit(kScreenTimeout) != 0)
    throw std::runtime_error("Exit did not end the program with status 0");
}

// Into a data file of its own holding one record, so that every round's
// import costs the same.
void PowerCutTest::import(int round) {
  const fs::path folder = disk_->root() / ("import-" + std::to_string(round));
  fs::create_directory(folder);
  std::ofstream(folder / "KIVORAN.CFG", std::ios::binary) << kSettings;
  records::PeopleTable().create(folder / std::string(records::kDataFileName));
  // On the disk, where it goes with the image whatever ends the test.
  const fs::path file = disk_->root() / "import.csv";
  char last[32] = {};
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "Name,Phone,Notes\r\n";
    for (std::size_t i = 1; i <= records_; ++i) {
      std::snprintf(last, sizeof last, "Z%04d-%07zu", round, i);
      out << last << ",555-" << i % 10000 << ",imported in round " << round << "\r\n";
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
  }
  disk_->settle();
  const Finished run = runToEnd(program_, {"-C", folder.string(), "import", file.string()});
  const std::string told = "Imported " + std::to_string(records_) + (records_ == 1 ? " record" : " records");
  if (run.status != 0 || run.output.find(told) == std::string::npos)
    throw std::runtime_error("import ended with status " + std::to_string(run.status) + ":\n" + run.output);
  const std::uint32_t expected = static_cast<std::uint32_t>(records_) + 1;
  checkCopy(kImport, folder.filename(), round, [&](records::PeopleTable& table) -> std::string {
    const std::uint32_t count = table.recordCount();
    if (count != expected || !table.seekEqual(last))
      return "the file holds " + std::to_string(count) + " records, not " + std::to_string(expected);
    return "";
  });
  // The disk stays small, and so its copies quick.
  fs::remove_all(folder);
  fs::remove(file);
}

void PowerCutTest::checkCopy(Change change, const fs::path& cards, int round,
                             const std::function<std::string(records::PeopleTable&)>& holds) {
  ++figures_.rounds[change];
  const PowerCutCopy copy(*disk_, folder_.path());
  const fs::path data = copy.root() / cards / std::string(records::kDataFileName);
  std::error_code noJournal;
  const std::uintmax_t journal = fs::file_size(data.string() + "-journal", noJournal);
  const bool journalLeft = !noJournal && journal > 0;
  if (journalLeft) ++figures_.journalsLeft;
  records::PeopleTable table;
  table.open(data);
  const std::string integrity = table.integrityCheck();
  if (integrity != "ok") {
    ++figures_.integrityFailures;
    std::printf("round %d, %s: integrity check: %s\n", round, kChangeNames[change], integrity.c_str());
  }
  table.selectIndex("NamIndex");
  const std::string fault = holds(table);
  if (!fault.empty()) {
    ++figures_.missing[change];
    std::printf("round %d, %s: %s%s\n", round, kChangeNames[change], fault.c_str(),
                journalLeft ? " (the copy held a journal, which the open rolled back)" : "");
  }
  std::fflush(stdout);
}

void print(const Figures& f) {
  std::printf("                          rounds  change missing from the copy\n");
  for (Change change : {kSave, kDelete, kImport})
    std::printf("%-26s %5d  %5d\n", kChangeNames[change], f.rounds[change], f.missing[change]);
  std::printf("copies holding a journal to roll back  %5d\n", f.journalsLeft);
  std::printf("integrity failures                     %5d\n", f.integrityFailures);
}

}  // namespace
}  // namespace kivoran::testing

int main(int argc, char** argv) {
  using namespace kivoran::testing;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <program> [--rounds N] [--records N]\n", argv[0]);
    return 2;
  }
  int rounds = kDefaultRounds;
  std::size_t records = kDefaultRecords;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--rounds") {
      rounds = std::atoi(argv[i + 1]);
    } else if (option == "--records") {
      records = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (rounds < 1 || records < 1) {
    std::fprintf(stderr, "--rounds and --records take a number from 1\n");
    return 2;
  }
  std::printf("power-cut test: %d rounds, imports of %zu records\n", rounds, records);
  std::fflush(stdout);
  if (geteuid() != 0) {
    std::printf("skipped: a loop disk needs root\n");
    return kSkipped;
  }
  const auto started = std::chrono::steady_clock::now();
  undoOnSignals();
  bool stopped = false;
  std::optional<PowerCutTest> test;
  try {
    usePrivateMounts();
    test.emplace(std::filesystem::absolute(argv[1]), rounds, records);
    test->run();
  } catch (const DiskUnavailable& e) {
    // Once the disk was there, a device missing for a copy is a fault.
    if (!test || !test->hadDisk()) {
      std::printf("skipped: %s\n", e.what());
      return kSkipped;
    }
    std::printf("power-cut test stopped: %s\n", e.what());
    stopped = true;
  } catch (const std::exception& e) {
    std::printf("power-cut test stopped: %s\n", e.what());
    stopped = true;
  }
  if (!test) return 1;
  print(test->figures());
  std::printf("%.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return stopped || test->figures().failed() ? 1 : 0;
}
