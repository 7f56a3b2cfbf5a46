// SPDX-License-Identifier: MIT
// Start-up on a real terminal: the time from the launch of the built program
// on a pseudo-terminal at 80 x 25 (TERM=xterm-256color, LANG=C.UTF-8) to
// the last byte of the record form showing the first record: the start
// screen, then Enter as soon as it shows. The folder holds a generated table
// of 1,000 or 1,000,000 records with its search index, as an imported file
// has. Warm: the first round of each is not counted; min and median of the
// rest.
//
// Beside it abook, the curses address book a user might pick instead, on an
// address book of the same cards in its own text format (name, phone, notes,
// city and zip; generated once into the build folder): from its launch to
// the last byte of its first screen, the list of cards with the first one.
// Without abook installed the program's figures stand alone.
//
// The floor is the shell printing the start screen's prompt and, after
// Enter, a screen's worth of bytes: the pseudo-terminal, fork, exec and
// the C library's start, which no program goes below.
//
// A screen is over when the terminal has been quiet for kQuietMs after its
// marker text showed; times are taken to the last byte read, so the quiet
// wait itself is not counted.
//
//   startup_bench [path-to-kivoran] [rounds]
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/generated_tables.h"
#include "bench/work_folder.h"
#include "support/pseudo_terminal.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kSizes[] = {1000, 1000000};
constexpr int kDefaultRounds = 9;
constexpr int kQuietMs = 25;
// abook reads its whole book before its first screen: seconds at a million.
constexpr int kFirstByteMs = 60000;
// Rounds of a program whose start takes longer than kSlowStartMs.
constexpr int kSlowRounds = 3;
constexpr double kSlowStartMs = 1000;
constexpr double kTargetRatio = 100;
constexpr std::string_view kEnter = "\r";
// Texts of the two screens of the program: the start screen's button and
// the record form's lower frame.
constexpr std::string_view kStartScreenShown = "Press Enter";
constexpr std::string_view kRecordFormShown = "Search/Edit";

// Two fields named, so that the program starts without a notice.
constexpr std::string_view kSettings = "\"Name\",\"Phone\",\"\",\"\",\"\",\"\",\"LPT1\"\r\n";

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One way to start a program and know that its first screen is up.
struct Launch {
  fs::path program;
  std::vector<std::string> arguments;
  fs::path folder;
  std::string_view firstShown;  // the first screen's marker
  std::string_view key;         // sent once it shows; "" for none
  std::string_view lastShown;   // the marker of the screen after the key
};

// Reads the pseudo-terminal's master side.
class Output {
 public:
  explicit Output(int master) : master_(master) {}

  // Reads until text has appeared and then no byte came for kQuietMs; the
  // time of the last byte read.
  Clock::time_point readPast(std::string_view text) {
    std::size_t searchFrom = 0;
    bool shown = false;
    Clock::time_point lastByteAt{};
    char buffer[65536];
    for (;;) {
      pollfd fd{master_, POLLIN, 0};
      const int ready = poll(&fd, 1, shown ? kQuietMs : kFirstByteMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;  // the program ended
      lastByteAt = Clock::now();
      text_.append(buffer, static_cast<std::size_t>(n));
      if (!shown && text_.find(text, searchFrom) != std::string::npos) {
        shown = true;
        searchFrom = text_.size();
      }
    }
    if (!shown) throw std::runtime_error("the program did not show \"" + std::string(text) + "\"");
    return lastByteAt;
  }

  // Reads until text has appeared, without waiting for quiet.
  void readUntil(std::string_view text) {
    char buffer[65536];
    while (text_.find(text) == std::string::npos) {
      pollfd fd{master_, POLLIN, 0};
      const int ready = poll(&fd, 1, kFirstByteMs);
      if (ready < 0 && errno == EINTR) continue;
      const ssize_t n = ready > 0 ? read(master_, buffer, sizeof buffer) : 0;
      if (n <= 0) throw std::runtime_error("the program did not show \"" + std::string(text) + "\"");
      text_.append(buffer, static_cast<std::size_t>(n));
    }
    text_.clear();
  }

  void drain(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    char buffer[4096];
    if (poll(&fd, 1, timeoutMs) > 0) {
      [[maybe_unused]] ssize_t ignored = read(master_, buffer, sizeof buffer);
    }
  }

 private:
  int master_;
  std::string text_;
};

void send(int master, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write to the pseudo-terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Ends the program as a closed terminal window would, reading on so that it
// is never stuck writing its goodbye.
void stop(pid_t pid, int master, Output& output) {
  kill(pid, SIGTERM);
  for (int waited = 0; waited < 300; ++waited) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      close(master);
      return;
    }
    output.drain(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
}

// Milliseconds from the launch to the last byte of the first screen (or of
// the one after the key).
double launchOnce(const Launch& launch) {
  const Clock::time_point launched = Clock::now();
  const kivoran::testing::PseudoTerminalChild child =
      kivoran::testing::startOnPseudoTerminal(launch.program, launch.folder, 25, 80, launch.arguments);
  Output output(child.master);
  double ms = 0;
  try {
    Clock::time_point lastByteAt{};
    if (launch.key.empty()) {
      lastByteAt = output.readPast(launch.firstShown);
    } else {
      output.readUntil(launch.firstShown);
      send(child.master, launch.key);
      lastByteAt = output.readPast(launch.lastShown);
    }
    ms = milliseconds(lastByteAt - launched);
  } catch (...) {
    stop(child.pid, child.master, output);
    throw;
  }
  stop(child.pid, child.master, output);
  return ms;
}

struct Times {
  double minMs = 0, medianMs = 0;
};

Times launchRounds(const Launch& launch, int rounds) {
  // The first warms the page cache and the program's files.
  if (launchOnce(launch) > kSlowStartMs) rounds = std::min(rounds, kSlowRounds);
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) times.push_back(launchOnce(launch));
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2]};
}

// ---------------------------------------------------------------------------
// abook.

std::optional<fs::path> abookProgram() {
  for (const char* folder : {"/usr/bin", "/usr/local/bin"}) {
    const fs::path candidate = fs::path(folder) / "abook";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// An abook address book of the generated cards 0..n-1, made once and kept in
// the build folder (as abook-<n>.book).
fs::path cachedAddressBook(const fs::path& folder, std::int64_t n) {
  const fs::path cached = folder / ("abook-" + std::to_string(n) + ".book");
  if (fs::exists(cached)) return cached;
  std::cerr << "Generating an abook address book of " << n << " cards in " << cached << "...\n";
  const fs::path partial = cached.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out << "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n";
    for (std::int64_t i = 0; i < n; ++i) {
      const std::array<std::string, 6> f = kivoran::bench::cardFields(static_cast<std::uint64_t>(i));
      out << '[' << i << "]\nname=" << f[0] << "\nphone=" << f[1] << "\nnotes=" << f[2] << "\ncity=" << f[3]
          << "\nzip=" << f[4] << "\n\n";
    }
    if (!out) throw std::runtime_error("cannot write " + partial.string());
  }
  fs::rename(partial, cached);
  return cached;
}

// abook on a copy of the address book, with an empty configuration, in a
// folder of its own that is also its home.
class AbookFolder {
 public:
  AbookFolder(const fs::path& book) {
    std::string pattern = (fs::temp_directory_path() / "kivoran-abook.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::copy_file(book, path_ / "addressbook");
    std::ofstream(path_ / "abookrc");
  }
  ~AbookFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  AbookFolder(const AbookFolder&) = delete;
  AbookFolder& operator=(const AbookFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

Times measureAbook(const fs::path& abook, std::int64_t records, int rounds) {
  const AbookFolder folder(cachedAddressBook(KIVORAN_BENCH_DATA_DIR, records));
  const std::string firstName = kivoran::bench::cardFields(0)[0];
  const Launch launch{
      abook,
      {"-C", (folder.path() / "abookrc").string(), "-f", (folder.path() / "addressbook").string()},
      folder.path(),
      firstName,
      "",
      ""};
  // Its home, for what it looks for there; restored for the other programs.
  const char* home = std::getenv("HOME");
  const std::string savedHome = home != nullptr ? home : "";
  setenv("HOME", folder.path().c_str(), 1);
  Times times;
  try {
    times = launchRounds(launch, rounds);
  } catch (...) {
    if (home != nullptr) setenv("HOME", savedHome.c_str(), 1);
    throw;
  }
  if (home != nullptr) setenv("HOME", savedHome.c_str(), 1);
  return times;
}

// ---------------------------------------------------------------------------

// The floor's script: the start screen's prompt, then after a line the
// record form's marker and a screen's worth of bytes; then it waits to be
// ended.
std::string floorScript() {
  return "printf '" + std::string(kStartScreenShown) + "\\r\\n'; read line; printf '" +
         std::string(kRecordFormShown) + std::string(2000, 'x') + "'; exec cat >/dev/null";
}

struct Row {
  std::int64_t records = 0;
  Times kivoran;
  std::optional<Times> abook;
};

void print(const std::vector<Row>& rows, const Times& floor, int rounds, bool haveAbook) {
  std::printf(
      "\nStart-up on a pseudo-terminal, 80 x 25, xterm-256color, warm: launch to the last byte of\n"
      "the record form with the first record (start screen, then Enter); abook: launch to its\n"
      "first screen on an address book of the same cards. %d rounds after one not counted\n"
      "(%d where a start takes over %.0f ms); x: times the floor; abook / us: abook's time over\n"
      "the program's, of the minima and of the medians.\n\n",
      rounds, kSlowRounds, kSlowStartMs);
  std::printf("%10s %9s %9s %7s %11s %11s %8s %8s\n", "records", "min ms", "med ms", "x", "abook min",
              "abook med", "ab/us", "ab/us");
  std::printf("%10s %9s %9s %7s %11s %11s %8s %8s\n", "", "", "", "", "ms", "ms", "min", "med");
  for (const Row& row : rows) {
    std::printf("%10lld %9.2f %9.2f %7.1f", static_cast<long long>(row.records), row.kivoran.minMs,
                row.kivoran.medianMs, row.kivoran.medianMs / floor.medianMs);
    if (row.abook) {
      std::printf(" %11.1f %11.1f %8.1f %8.1f\n", row.abook->minMs, row.abook->medianMs,
                  row.abook->minMs / row.kivoran.minMs, row.abook->medianMs / row.kivoran.medianMs);
    } else {
      std::printf(" %11s %11s %8s %8s\n", "-", "-", "-", "-");
    }
  }
  std::printf("\nThe floor (the shell printing the two screens' bytes): min %.2f ms, median %.2f ms.\n",
              floor.minMs, floor.medianMs);
  const Row& large = rows.back();
  if (!haveAbook) {
    std::printf("abook is not installed (scripts/install-deps.sh bench): the program's figures alone.\n");
  } else if (large.abook) {
    const double ratio = large.abook->medianMs / large.kivoran.medianMs;
    std::printf("Target: start-up at %lld records at least %.0f x faster than abook's (%.1f x: %s).\n",
                static_cast<long long>(large.records), kTargetRatio, ratio,
                ratio >= kTargetRatio ? "met" : "not met");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Absolute: the program is started in a folder of its own.
  const fs::path program = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::path(KIVORAN_PROGRAM));
  const int rounds = std::clamp(argc > 2 ? std::atoi(argv[2]) : kDefaultRounds, 1, 1000);
  if (!fs::exists(program)) {
    std::cerr << "No program at " << program << "\n";
    return 1;
  }
  try {
    const std::optional<fs::path> abook = abookProgram();
    const Times floor = launchRounds({"/bin/sh",
                                      {"-c", floorScript()},
                                      fs::temp_directory_path(),
                                      kStartScreenShown,
                                      kEnter,
                                      kRecordFormShown},
                                     rounds);
    std::vector<Row> rows;
    for (std::int64_t records : kSizes) {
      Row row;
      row.records = records;
      {
        const kivoran::bench::WorkFolder folder(
            kivoran::bench::cachedIndexedTable(KIVORAN_BENCH_DATA_DIR, records), "startup", kSettings);
        row.kivoran =
            launchRounds({program, {}, folder.path(), kStartScreenShown, kEnter, kRecordFormShown}, rounds);
      }
      if (abook) row.abook = measureAbook(*abook, records, rounds);
      rows.push_back(row);
    }
    print(rows, floor, rounds, abook.has_value());
  } catch (const std::exception& e) {
    std::cerr << "startup_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
