// SPDX-License-Identifier: MIT
// The crash test: the built program on a pseudo-terminal, driven through a
// random stream of Add/Save, edit/Save and Delete, and killed with SIGKILL at
// random moments: a random delay after a random key, and in half the points
// a delay after the key that makes it write (Alt+S, or Enter on the delete
// question) short enough to fall inside the write. After each kill the
// program is started again in the same folder and must reach the record
// form; then the data file must pass its integrity check and hold every
// change the screen had confirmed before the kill. A change counts as
// confirmed once the record form showed the first record after it (the
// screen update of Save or Delete arrived); the one change whose key was
// sent but not yet confirmed may be there or not; nothing else may differ.
//
//   kivoran_crash_test <program> [--points N] [--seed S]
//
// Prints the seed and the figures; exits 1 on a loss, an integrity failure,
// a start that failed or a screen that did not come. The seed fixes every
// choice (operations, records, kill points and delays); where a kill falls in
// the program's work still depends on the machine's timing, and so, through
// the saves it lets through, do the operations that follow.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "crash/pty_program.h"
#include "store/people_table.h"
#include "support/temp_folder.h"
#include "support/trimmed.h"

namespace kivoran::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kDefaultSeed = 20240607;
constexpr int kDefaultPoints = 30;

// The first record of every order, never edited or deleted: the record form
// shows it after every Save and Delete, which is how the test sees them done.
constexpr std::string_view kFirstName = "!first";
constexpr std::string_view kSettings = "\"Name\",\"Phone\",\"Notes\",\"\",\"\",\"\",\"LPT1\"\r\n";
// The name and notes boxes on the screen: row, column, width.
constexpr int kNameRow = 8, kNotesRow = 10, kBoxColumn = 18, kBoxWidth = 36;
// A record table kept short, so that reaching a record takes few keys.
constexpr std::size_t kMostRecords = 12;

constexpr std::string_view kEnter = "\r", kTab = "\t", kDeleteKey = "\x1b[3~";
constexpr std::string_view kAltA =
                               "\x1b"
                               "a",
                           kAltS =
                               "\x1b"
                               "s",
                           kAltN =
                               "\x1b"
                               "n",
                           kAltD =
                               "\x1b"
                               "d",
                           kAltX =
                               "\x1b"
                               "x";

constexpr auto kStartTimeout = 30s;
constexpr auto kScreenTimeout = 15s;

// The records as the test knows them: name, then notes (field 3).
using Table = std::map<std::string, std::string>;

struct Operation {
  enum Kind { Add, Edit, Delete } kind;
  std::string name;
  std::string notes;  // Add and Edit
};

Table applied(Table table, const Operation& op) {
  if (op.kind == Operation::Delete) {
    table.erase(op.name);
  } else {
    table[op.name] = op.notes;
  }
  return table;
}

struct Figures {
  int points = 0;
  int confirmed[3] = {};                // by Operation::Kind
  int killedBeforeConfirmation = 0;     // after the writing key, before the screen confirmed it
  int foundDone = 0, foundNotDone = 0;  // of those, at the next start
  int journalsLeft = 0;                 // kills inside a write: a journal to roll back
  int losses = 0;                       // records whose confirmed change is not in the file
  int unexpected = 0;                   // records that changed without a change made to them
  int integrityFailures = 0;
  int startFailures = 0;
  bool failed() const { return losses + unexpected + integrityFailures + startFailures > 0; }
};

// The change in flight: its key that makes the program write was sent once
// `committed` is set.
struct Pending {
  Operation op;
  bool committed = false;
};

// Thrown where the program was killed: the rest of the point is dropped.
struct Killed {};

// A screen that did not come: the program is stuck or shows something else.
struct ScreenMissing : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::optional<std::string> valueIn(const Table& table, const std::string& name) {
  const auto at = table.find(name);
  if (at == table.end()) return std::nullopt;
  return at->second;
}

std::string described(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : "no record";
}

using testing::trimmed;

std::string nameBox(const TerminalScreen& screen) { return screen.text(kNameRow, kBoxColumn, kBoxWidth); }
std::string notesBox(const TerminalScreen& screen) { return screen.text(kNotesRow, kBoxColumn, kBoxWidth); }

// When to kill: after the keysLeft-th key from now (or, with atCommit, the
// keysLeft-th key that makes the program write), then the delay.
struct KillPlan {
  bool atCommit = false;
  int keysLeft = 0;
  std::chrono::microseconds delay{};
};

// The file at a start: every record by name, and what the check found.
struct FileState {
  Table records;
  std::string integrity;
  int duplicates = 0;
};

FileState readDataFile(const fs::path& path) {
  FileState state;
  records::PeopleTable table;
  table.open(path);
  state.integrity = table.integrityCheck();
  table.selectIndex("NamIndex");
  records::PeopleRecord record;
  for (bool more = table.first(); more; more = table.next()) {
    table.read(record);
    if (!state.records.emplace(trimmed(record.field(1)), trimmed(record.field(3))).second) ++state.duplicates;
  }
  return state;
}

class CrashTest {
 public:
  CrashTest(fs::path program, int points, std::uint64_t seed)
      : program_(std::move(program)), points_(points), random_(seed) {}

  // Runs every point, then starts once more and ends the program with Exit.
  void run();
  const Figures& figures() const { return figures_; }

 private:
  void prepareFolder();
  void startToRecordForm(PtyProgram& program);
  void checkFile();
  KillPlan choosePlan();
  Operation chooseOperation();
  void runOperation(PtyProgram& program, const Operation& op);
  void reach(PtyProgram& program, const std::string& name);

  void key(PtyProgram& program, std::string_view bytes, bool writes = false);
  void type(PtyProgram& program, std::string_view text);
  void commitKey(PtyProgram& program, std::string_view bytes);
  void waitFor(PtyProgram& program, const char* what, const std::function<bool(const TerminalScreen&)>& shown,
               std::chrono::milliseconds timeout = kScreenTimeout);
  void confirm();

  fs::path program_;
  int points_;
  std::mt19937_64 random_;
  TempFolder folder_;
  Figures figures_;
  Table confirmed_{{std::string(kFirstName), ""}};
  std::optional<Pending> pending_;
  std::set<std::string> touched_;  // by the changes confirmed since the start
  KillPlan plan_;
  int serial_ = 0;
  Clock::time_point committedAt_{};
  double meanCommitMs_ = 5;
};

void CrashTest::prepareFolder() {
  folder_.write("KIVORAN.CFG", kSettings);
  records::PeopleTable table;
  table.create(folder_ / std::string(records::kDataFileName));
  table.selectIndex("NamIndex");
  table.first();
  records::PeopleRecord first;
  first.setField(1, kFirstName);
  table.updateCurrent(first);
}

void CrashTest::run() {
  prepareFolder();
  for (int point = 0;; ++point) {
    PtyProgram program(program_, folder_.path());
    startToRecordForm(program);
    checkFile();
    if (point == points_) {
      program.send(kAltX);
      const std::optional<int> status = program.waitForExit(kScreenTimeout);
      if (status != 0)
        throw ScreenMissing("Exit did not end the program with status 0\n" + program.screen().dump());
      return;
    }
    plan_ = choosePlan();
    try {
      for (;;) runOperation(program, chooseOperation());
    } catch (const Killed&) {
      ++figures_.points;
      // A journal left behind: the kill fell inside a write, which the next start rolls back.
      std::error_code missing;
      const std::uintmax_t journal = fs::file_size(folder_ / "KIVORAN.MDB-journal", missing);
      if (!missing && journal > 0) ++figures_.journalsLeft;
    }
  }
}

void CrashTest::startToRecordForm(PtyProgram& program) {
  try {
    waitFor(
        program, "the start screen", [](const TerminalScreen& s) { return s.shows("Press Enter"); },
        kStartTimeout);
    program.send(kEnter);
    waitFor(program, "the record form with the first record",
            [](const TerminalScreen& s) { return nameBox(s) == kFirstName && !s.shows("Press Enter"); });
  } catch (const ScreenMissing&) {
    ++figures_.startFailures;
    throw;
  }
}

void CrashTest::checkFile() {
  const FileState found = readDataFile(folder_ / std::string(records::kDataFileName));
  if (found.integrity != "ok") {
    ++figures_.integrityFailures;
    std::printf("point %d: integrity check: %s\n", figures_.points, found.integrity.c_str());
  }
  figures_.unexpected += found.duplicates;
  const bool committed = pending_ && pending_->committed;
  const Table withPending = committed ? applied(confirmed_, pending_->op) : confirmed_;
  if (committed) {
    ++figures_.killedBeforeConfirmation;
    if (found.records == withPending) ++figures_.foundDone;
    if (found.records == confirmed_) ++figures_.foundNotDone;
  }
  Table names = found.records;
  names.insert(confirmed_.begin(), confirmed_.end());
  for (const auto& [name, unused] : names) {
    const std::optional<std::string> there = valueIn(found.records, name);
    if (there == valueIn(confirmed_, name) || there == valueIn(withPending, name)) continue;
    // A record that no confirmed change touched since the start had no
    // reason to change at all.
    const bool lost = touched_.contains(name);
    (lost ? figures_.losses : figures_.unexpected) += 1;
    std::printf("point %d: %s: \"%s\" should be %s, is %s\n", figures_.points, lost ? "lost" : "unexpected",
                name.c_str(), described(valueIn(confirmed_, name)).c_str(), described(there).c_str());
  }
  // From here on the file is what it holds.
  confirmed_ = found.records;
  pending_.reset();
  touched_.clear();
}

KillPlan CrashTest::choosePlan() {
  KillPlan plan;
  plan.atCommit = std::bernoulli_distribution(0.5)(random_);
  if (plan.atCommit) {
    plan.keysLeft = std::uniform_int_distribution(1, 3)(random_);
    const auto longest = static_cast<std::int64_t>(2000 * meanCommitMs_);
    plan.delay = std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(0, longest)(random_));
  } else {
    plan.keysLeft = std::uniform_int_distribution(1, 80)(random_);
    plan.delay = std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(0, 20000)(random_));
  }
  return plan;
}

Operation CrashTest::chooseOperation() {
  const std::size_t others = confirmed_.size() - 1;
  const int roll = std::uniform_int_distribution(0, 99)(random_);
  Operation::Kind kind = Operation::Add;
  if (others >= kMostRecords) {
    kind = roll < 50 ? Operation::Edit : Operation::Delete;
  } else if (others > 0) {
    kind = roll < 40 ? Operation::Add : roll < 75 ? Operation::Edit : Operation::Delete;
  }
  char serial[16];
  std::snprintf(serial, sizeof serial, "%06d", ++serial_);
  if (kind == Operation::Add) return {kind, std::string("K") + serial, std::string("n") + serial};
  // Any record but the first one.
  auto target =
      std::next(confirmed_.begin(), std::uniform_int_distribution<std::ptrdiff_t>(1, others)(random_));
  return {kind, target->first, kind == Operation::Edit ? std::string("n") + serial : ""};
}

void CrashTest::runOperation(PtyProgram& program, const Operation& op) {
  pending_ = Pending{op};
  switch (op.kind) {
    case Operation::Add:
      // Add puts the focus in the name box; Enter twice goes on to the notes.
      key(program, kAltA);
      type(program, op.name);
      key(program, kEnter);
      key(program, kEnter);
      type(program, op.notes);
      break;
    case Operation::Edit:
      reach(program, op.name);
      // From the Next button, Tab goes to the Previous button, then to the notes box.
      key(program, kTab);
      key(program, kTab);
      for (std::size_t i = 0; i < confirmed_.at(op.name).size(); ++i) key(program, kDeleteKey);
      type(program, op.notes);
      break;
    case Operation::Delete:
      reach(program, op.name);
      key(program, kAltD);
      waitFor(program, "the delete question",
              [](const TerminalScreen& s) { return s.shows("Remove Current Record?"); });
      commitKey(program, kEnter);
      waitFor(program, "the first record after Delete", [](const TerminalScreen& s) {
        return nameBox(s) == kFirstName && !s.shows("Remove Current Record?");
      });
      confirm();
      return;
  }
  waitFor(program, "the typed record",
          [&](const TerminalScreen& s) { return nameBox(s) == op.name && notesBox(s) == op.notes; });
  commitKey(program, kAltS);
  waitFor(program, "the first record after Save",
          [](const TerminalScreen& s) { return nameBox(s) == kFirstName; });
  confirm();
}

// Shows the record: every operation starts from the first record, so Next
// as many times as the records before it.
void CrashTest::reach(PtyProgram& program, const std::string& name) {
  const auto rank = std::distance(confirmed_.begin(), confirmed_.find(name));
  for (std::ptrdiff_t i = 0; i < rank; ++i) key(program, kAltN);
  waitFor(program, "the record to change", [&](const TerminalScreen& s) { return nameBox(s) == name; });
}

void CrashTest::confirm() {
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - committedAt_).count();
  meanCommitMs_ += (ms - meanCommitMs_) / 16;
  ++figures_.confirmed[pending_->op.kind];
  confirmed_ = applied(confirmed_, pending_->op);
  touched_.insert(pending_->op.name);
  pending_.reset();
}

void CrashTest::key(PtyProgram& program, std::string_view bytes, bool writes) {
  program.send(bytes);
  if (plan_.atCommit && !writes) return;
  if (--plan_.keysLeft > 0) return;
  std::this_thread::sleep_for(plan_.delay);
  program.kill();
  throw Killed{};
}

void CrashTest::type(PtyProgram& program, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) key(program, text.substr(i, 1));
}

void CrashTest::commitKey(PtyProgram& program, std::string_view bytes) {
  pending_->committed = true;
  committedAt_ = Clock::now();
  key(program, bytes, true);
}

void CrashTest::waitFor(PtyProgram& program, const char* what,
                        const std::function<bool(const TerminalScreen&)>& shown,
                        std::chrono::milliseconds timeout) {
  if (program.waitUntil(shown, timeout)) return;
  throw ScreenMissing(std::string("after kill point ") + std::to_string(figures_.points) + ", waiting for " +
                      what + ", the screen shows:\n" + program.screen().dump());
}

void print(const Figures& f) {
  const int confirmed =
      f.confirmed[Operation::Add] + f.confirmed[Operation::Edit] + f.confirmed[Operation::Delete];
  std::printf("kill points                                  %6d\n", f.points);
  std::printf("operations confirmed                         %6d  (%d Add/Save, %d edit/Save, %d Delete)\n",
              confirmed, f.confirmed[Operation::Add], f.confirmed[Operation::Edit],
              f.confirmed[Operation::Delete]);
  std::printf("killed between the writing key and its screen %5d  (%d found done, %d found not done)\n",
              f.killedBeforeConfirmation, f.foundDone, f.foundNotDone);
  std::printf("kills that left a journal to roll back       %6d\n", f.journalsLeft);
  std::printf("losses (confirmed changes missing)           %6d\n", f.losses);
  std::printf("unexpected records or values                 %6d\n", f.unexpected);
  std::printf("integrity failures                           %6d\n", f.integrityFailures);
  std::printf("starts that failed                           %6d\n", f.startFailures);
}

}  // namespace
}  // namespace kivoran::testing

int main(int argc, char** argv) {
  using namespace kivoran::testing;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <program> [--points N] [--seed S]\n", argv[0]);
    return 2;
  }
  int points = kDefaultPoints;
  std::uint64_t seed = kDefaultSeed;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--points") {
      points = std::atoi(argv[i + 1]);
    } else if (option == "--seed") {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::printf("crash test: %d kill points, seed %llu\n", points, static_cast<unsigned long long>(seed));
  std::fflush(stdout);
  const auto started = std::chrono::steady_clock::now();
  CrashTest test(std::filesystem::absolute(argv[1]), points, seed);
  bool stopped = false;
  try {
    test.run();
  } catch (const std::exception& e) {
    std::printf("crash test stopped: %s\n", e.what());
    stopped = true;
  }
  print(test.figures());
  std::printf("%.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return stopped || test.figures().failed() ? 1 : 0;
}
