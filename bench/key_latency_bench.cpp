// SPDX-License-Identifier: MIT
// The cost of a key on a real terminal: the built program runs on a
// pseudo-terminal at 80 x 25 (TERM=xterm-256color, LANG=C.UTF-8) in a
// temporary folder holding a generated table of 1,000 or 1,000,000 records.
// For each size it reports the bytes written by start-up up to the first
// record (the start screen, then Enter), the time from an Up
// key (the next record) to the last byte of the screen update and the bytes
// it wrote, and the bytes and time of a burst of 100 Up keys sent at once.
//
// An update is over when the terminal has been quiet for kQuietMs; times are
// taken to the last byte read, so the quiet wait itself is not counted. The
// first byte of an update may take as long as it likes (up to kFirstByteMs).
//
// The same is measured first for a program that only answers each read with
// 60 bytes (this benchmark, started with --echo): the round trip of the
// pseudo-terminal and the machine's wake-ups, which no program goes below.
//
// Then the record list (Ctrl+L) on a copy of the table with its search
// index: the time to open it, each key of "müller" typed into its filter to
// the last byte of the first screenful of matches (and to the count that
// follows, where it lags), a text that matches nothing, and Down in the
// list beside Up on the record form.
//
//   key_latency_bench [path-to-kivoran] [keys-per-size]
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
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
constexpr int kQuietMs = 25;
constexpr int kFirstByteMs = 5000;
constexpr int kBurstKeys = 100;
constexpr int kDefaultKeys = 300;
constexpr int kWarmUpKeys = 10;
// Up and Down as xterm sends them in keypad mode, which curses turns on.
constexpr std::string_view kUp = "\033OA";
constexpr std::string_view kDown = "\033OB";
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kCtrlL = "\x0c";
constexpr std::string_view kBackspace = "\x7f";
constexpr int kListKeys = 100;
// A count that lags is over once the terminal was quiet this long.
constexpr int kSettleMs = 500;
constexpr double kListKeyTargetMs = 16;

constexpr double kNextTargetMs = 0.25;
constexpr double kBurstTargetBytes = 2048;
constexpr double kStartupTargetBytes = 4096;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// What one screen update wrote: its bytes, and when its last byte arrived.
struct Update {
  std::size_t bytes = 0;
  Clock::time_point lastByteAt{};
  std::string text;  // the bytes themselves, for checks
};

// The program on the master side of a pseudo-terminal.
class PtyProgram {
 public:
  PtyProgram(const fs::path& program, const fs::path& folder, const std::vector<std::string>& arguments) {
    const kivoran::testing::PseudoTerminalChild child =
        kivoran::testing::startOnPseudoTerminal(program, folder, 25, 80, arguments);
    pid_ = child.pid;
    master_ = child.master;
  }

  ~PtyProgram() {
    kill(pid_, SIGTERM);
    // Keep reading, so that the program is never stuck writing its goodbye.
    for (int waited = 0; waited < 200; ++waited) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        close(master_);
        return;
      }
      drain(10);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
  }

  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("cannot write to the pseudo-terminal");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads until no byte came for `quietMs` after the last one; the first
  // may take up to `firstByteMs`.
  Update readUpdate(int quietMs = kQuietMs, int firstByteMs = kFirstByteMs) {
    Update update;
    int timeout = firstByteMs;
    char buffer[65536];
    for (;;) {
      pollfd fd{master_, POLLIN, 0};
      int ready = poll(&fd, 1, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;  // the program ended
      update.lastByteAt = Clock::now();
      update.bytes += static_cast<std::size_t>(n);
      update.text.append(buffer, static_cast<std::size_t>(n));
      timeout = quietMs;
    }
    return update;
  }

  // Reads until text appears in the output, or throws after kFirstByteMs of silence.
  Update readUntilShown(std::string_view text) {
    Update total;
    while (total.text.find(text) == std::string::npos) {
      Update more = readUpdate();
      if (more.bytes == 0) throw std::runtime_error("the program did not show \"" + std::string(text) + "\"");
      total.bytes += more.bytes;
      total.lastByteAt = more.lastByteAt;
      total.text += more.text;
    }
    return total;
  }

 private:
  void drain(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    char buffer[4096];
    if (poll(&fd, 1, timeoutMs) > 0) {
      [[maybe_unused]] ssize_t ignored = read(master_, buffer, sizeof buffer);
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
};

// Two fields named, so that the program starts without a notice.
constexpr std::string_view kSettings = "\"Name\",\"Phone\",\"\",\"\",\"\",\"\",\"LPT1\"\r\n";

struct Figures {
  std::int64_t records = 0;
  std::size_t startScreenBytes = 0;  // up to the start screen
  std::size_t enterBytes = 0;        // Enter on its button, to the first record
  std::size_t startupBytes() const { return startScreenBytes + enterBytes; }
  double upMedianMs = 0, upP90Ms = 0, upMaxMs = 0;
  double upMeanBytes = 0;
  std::size_t burstBytes = 0;
  double burstMs = 0;
};

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

Figures measure(const fs::path& program, std::int64_t records, int keys,
                std::vector<std::string> arguments = {}) {
  kivoran::bench::WorkFolder folder(kivoran::bench::cachedTable(KIVORAN_BENCH_DATA_DIR, records), "keys",
                                    kSettings);
  PtyProgram pty(program, folder.path(), arguments);
  Figures figures;
  figures.records = records;
  figures.startScreenBytes = pty.readUntilShown("Press Enter").bytes + pty.readUpdate().bytes;

  pty.send(kEnter);
  figures.enterBytes = pty.readUpdate().bytes;

  std::vector<double> times;
  std::size_t bytes = 0;
  for (int i = 0; i < kWarmUpKeys + keys; ++i) {
    Clock::time_point sent = Clock::now();
    pty.send(kUp);
    Update update = pty.readUpdate();
    if (update.bytes == 0) throw std::runtime_error("an Up key changed nothing on the screen");
    if (i < kWarmUpKeys) continue;
    times.push_back(milliseconds(update.lastByteAt - sent));
    bytes += update.bytes;
  }
  figures.upMedianMs = percentile(times, 0.5);
  figures.upP90Ms = percentile(times, 0.9);
  figures.upMaxMs = percentile(times, 1.0);
  figures.upMeanBytes = static_cast<double>(bytes) / static_cast<double>(keys);

  std::string burst;
  for (int i = 0; i < kBurstKeys; ++i) burst += kUp;
  Clock::time_point sent = Clock::now();
  pty.send(burst);
  Update update = pty.readUpdate();
  figures.burstBytes = update.bytes;
  figures.burstMs = milliseconds(update.lastByteAt - sent);
  return figures;
}

struct ListFigures {
  std::int64_t records = 0;
  double openMs = 0;
  struct Key {
    std::string text;    // in the filter after the key
    double rowsMs = 0;   // to the first screenful
    double countMs = 0;  // to the count, where it followed later; else 0
  };
  std::vector<Key> keys;
  double downMedianMs = 0, downP90Ms = 0;
};

// The time from `sent` to the end of the update the program writes for a
// key, and to the end of what follows it once nobody types (a count).
ListFigures::Key timeKey(PtyProgram& pty, std::string_view bytes, std::string text) {
  const Clock::time_point sent = Clock::now();
  pty.send(bytes);
  const Update rows = pty.readUpdate();
  if (rows.bytes == 0) throw std::runtime_error("typing \"" + text + "\" changed nothing on the screen");
  const Update later = pty.readUpdate(kSettleMs, kSettleMs);
  return {std::move(text), milliseconds(rows.lastByteAt - sent),
          later.bytes > 0 ? milliseconds(later.lastByteAt - sent) : 0};
}

ListFigures measureList(const fs::path& program, std::int64_t records) {
  kivoran::bench::WorkFolder folder(kivoran::bench::cachedIndexedTable(KIVORAN_BENCH_DATA_DIR, records),
                                    "keys", kSettings);
  PtyProgram pty(program, folder.path(), {});
  pty.readUntilShown("Press Enter");
  pty.readUpdate();
  pty.send(kEnter);
  pty.readUpdate();
  ListFigures figures;
  figures.records = records;
  Clock::time_point sent = Clock::now();
  pty.send(kCtrlL);
  figures.openMs = milliseconds(pty.readUntilShown(" records").lastByteAt - sent);
  pty.readUpdate(kSettleMs, kSettleMs);
  std::string typed;
  for (std::string_view key : {"m", "ü", "l", "l", "e", "r"}) {
    typed += key;
    figures.keys.push_back(timeKey(pty, key, typed));
  }
  for (std::size_t n = 0; n < typed.size(); ++n) pty.send(kBackspace);  // ü is one character: a few too many
  pty.readUpdate(kSettleMs, kSettleMs);
  pty.send("xy");
  pty.readUpdate(kSettleMs, kSettleMs);
  figures.keys.push_back(timeKey(pty, "z", "xyz (nothing)"));
  for (int n = 0; n < 3; ++n) pty.send(kBackspace);
  pty.readUpdate(kSettleMs, kSettleMs);
  std::vector<double> times;
  for (int i = 0; i < kWarmUpKeys + kListKeys; ++i) {
    sent = Clock::now();
    pty.send(kDown);
    const Update update = pty.readUpdate();
    if (update.bytes == 0) throw std::runtime_error("a Down key changed nothing in the list");
    if (i >= kWarmUpKeys) times.push_back(milliseconds(update.lastByteAt - sent));
  }
  figures.downMedianMs = percentile(times, 0.5);
  figures.downP90Ms = percentile(times, 0.9);
  return figures;
}

// The --echo program: raw mode, the start screen's prompt, then 60 bytes for
// every read.
int echoEachRead() {
  termios modes{};
  tcgetattr(STDIN_FILENO, &modes);
  cfmakeraw(&modes);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  const std::string prompt = "Press Enter\r\n";
  const std::string answer(60, 'x');
  if (write(STDOUT_FILENO, prompt.data(), prompt.size()) < 0) return 1;
  char buffer[4096];
  for (;;) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, -1) < 0 && errno != EINTR) return 1;
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return 0;
    if (write(STDOUT_FILENO, answer.data(), answer.size()) < 0) return 1;
  }
}

void print(const std::vector<Figures>& all, int keys, const Figures& echo) {
  std::printf(
      "\nThe real program on a pseudo-terminal, 80 x 25, xterm-256color; %d Up keys per size,\n"
      "an update ends after %d ms without output (not counted in the times).\n\n",
      keys, kQuietMs);
  std::printf("%10s %7s %7s %8s %8s %8s %8s %6s %7s %7s\n", "records", "start", "Enter", "start-up", "Up med",
              "Up p90", "Up max", "Up", "100 Up", "100 Up");
  std::printf("%10s %7s %7s %8s %8s %8s %8s %6s %7s %7s\n", "", "screen", "", "total", "", "", "", "", "",
              "");
  std::printf("%10s %7s %7s %8s %8s %8s %8s %6s %7s %7s\n", "", "bytes", "bytes", "bytes", "ms", "ms", "ms",
              "bytes", "bytes", "ms");
  for (const Figures& f : all) {
    std::printf("%10lld %7zu %7zu %8zu %8.3f %8.3f %8.3f %6.0f %7zu %7.2f\n",
                static_cast<long long>(f.records), f.startScreenBytes, f.enterBytes, f.startupBytes(),
                f.upMedianMs, f.upP90Ms, f.upMaxMs, f.upMeanBytes, f.burstBytes, f.burstMs);
  }
  const Figures& large = all.back();
  auto verdict = [](bool met) { return met ? "met" : "not met"; };
  std::printf(
      "\nTargets: Up under %.2f ms at %lld records (%s); 100 Up under %.0f bytes (%s);\n"
      "start-up to the first record under %.0f bytes (%s).\n",
      kNextTargetMs, static_cast<long long>(large.records), verdict(large.upMedianMs < kNextTargetMs),
      kBurstTargetBytes, verdict(static_cast<double>(large.burstBytes) < kBurstTargetBytes),
      kStartupTargetBytes, verdict(static_cast<double>(large.startupBytes()) < kStartupTargetBytes));
  std::printf("A program that only answers each read: median %.3f ms, p90 %.3f ms (the floor).\n",
              echo.upMedianMs, echo.upP90Ms);
}

void printList(const std::vector<ListFigures>& lists, const std::vector<Figures>& forms,
               const Figures& echo) {
  std::printf(
      "\nThe record list (Ctrl+L) on the table with its search index: ms to the last byte of the\n"
      "first screenful; in brackets, to the count where it followed later; x: times the floor.\n\n");
  std::printf("%-16s", "");
  for (const ListFigures& list : lists) std::printf("%26lld", static_cast<long long>(list.records));
  std::printf("%10s\n", "ratio");
  const auto row = [&](const std::string& what, auto value, auto later) {
    // Padded by characters, not bytes: the ü of müller is two.
    const auto characters =
        std::count_if(what.begin(), what.end(), [](char c) { return (c & 0xC0) != 0x80; });
    std::printf("%s%*s", what.c_str(), static_cast<int>(std::max<std::ptrdiff_t>(16 - characters, 0)), "");
    for (const ListFigures& list : lists) {
      const double ms = value(list), count = later(list);
      char cell[64];
      if (count > 0) {
        std::snprintf(cell, sizeof cell, "%8.3f (%7.1f) %5.0fx", ms, count, ms / echo.upMedianMs);
      } else {
        std::snprintf(cell, sizeof cell, "%8.3f %9s %5.0fx", ms, "", ms / echo.upMedianMs);
      }
      std::printf("%26s", cell);
    }
    std::printf("%10.1f\n", value(lists.back()) / value(lists.front()));
  };
  const auto none = [](const ListFigures&) { return 0.0; };
  row(
      "open", [](const ListFigures& l) { return l.openMs; }, none);
  for (std::size_t k = 0; k < lists.front().keys.size(); ++k) {
    const auto rows = [k](const ListFigures& l) { return l.keys[k].rowsMs; };
    const auto count = [k](const ListFigures& l) { return l.keys[k].countMs; };
    row(lists.front().keys[k].text, rows, count);
  }
  row(
      "Down (median)", [](const ListFigures& l) { return l.downMedianMs; }, none);
  row(
      "Down (p90)", [](const ListFigures& l) { return l.downP90Ms; }, none);
  const ListFigures& large = lists.back();
  double slowest = 0;
  for (const ListFigures::Key& key : large.keys) slowest = std::max(slowest, key.rowsMs);
  std::printf(
      "\nTargets at %lld records: each key's first screenful under %.0f ms (slowest %.3f ms: %s);\n"
      "Down as fast as Up on the record form (%.3f ms against %.3f ms).\n",
      static_cast<long long>(large.records), kListKeyTargetMs, slowest,
      slowest < kListKeyTargetMs ? "met" : "not met", large.downMedianMs, forms.back().upMedianMs);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--echo") return echoEachRead();
  // Absolute: the program is started in a folder of its own.
  const fs::path program = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::path(KIVORAN_PROGRAM));
  // Up stops at the last record: the keys stay within the smallest table.
  const std::int64_t mostKeys = kSizes[0] - kWarmUpKeys - kBurstKeys - 2;
  const int keys =
      static_cast<int>(std::clamp<std::int64_t>(argc > 2 ? std::atoi(argv[2]) : kDefaultKeys, 1, mostKeys));
  if (!fs::exists(program)) {
    std::cerr << "No program at " << program << "\n";
    return 1;
  }
  try {
    const Figures echo = measure(fs::canonical("/proc/self/exe"), kSizes[0], keys, {"--echo"});
    std::vector<Figures> all;
    for (std::int64_t records : kSizes) all.push_back(measure(program, records, keys));
    print(all, keys, echo);
    std::vector<ListFigures> lists;
    for (std::int64_t records : kSizes) lists.push_back(measureList(program, records));
    printList(lists, all, echo);
  } catch (const std::exception& e) {
    std::cerr << "key_latency_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
