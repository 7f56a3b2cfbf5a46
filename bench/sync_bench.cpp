// SPDX-License-Identifier: MIT
// kivoran sync at volume, as a user runs it: the built program started on a
// copy of a generated table (with a settings file naming its fields), first
// into an empty folder (every card new, every record given its UID), then
// at once again with nothing changed (the round a user runs most). Each run
// gives its wall time and the peak resident memory of that process alone
// (ru_maxrss from wait4), at 10,000 and 100,000 cards, and at 1,000,000
// when KIVORAN_SYNC_BENCH_MILLION is set (a million files in the temporary
// folder). To compare another build on this machine, run it with that
// program: its quiet 10,000 is the figure to keep below.
//
//   sync_bench [path-to-kivoran]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/generated_tables.h"
#include "bench/work_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kPeakTargetMegabytes = 100;  // at 100,000 cards and beyond
constexpr double kFlatRatio = 1.2;            // the most a million may take against 100,000
// A quiet sync of 10,000 cards by the program this benchmark came with, as
// measured here (best of 5 on the machine it was written on); runs spread by
// about a tenth, which the verdict allows.
constexpr double kQuiet10kTodaySeconds = 0.29;
constexpr double kNoise = 1.1;

struct Run {
  double seconds = 0;
  double peakMegabytes = 0;
};

// `kivoran -C folder sync folder/cards`, its output kept in folder/sync.out;
// throws unless it ends well and says what is expected.
Run runSync(const fs::path& program, const fs::path& folder, const std::string& expected) {
  const fs::path output = folder / "sync.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const std::vector<std::string> arguments{program.string(), "-C", folder.string(), "sync",
                                           (folder / "cards").string()};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program.string());
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  const Run run{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                static_cast<double>(usage.ru_maxrss) / 1024};  // kB
  std::stringstream said;
  said << std::ifstream(output).rdbuf();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || said.str().find(expected) == std::string::npos)
    throw std::runtime_error("sync in " + folder.string() + " did not end as expected:\n" + said.str());
  return run;
}

// What a sync that wrote this many cards and nothing else says.
std::string summary(std::int64_t written) {
  return ": " + std::to_string(written) + (written == 1 ? " card" : " cards") +
         " to the folder, 0 cards from it, 0 removed there, 0 deleted here, 0 in conflict, 0 skipped.";
}

struct Figures {
  std::int64_t cards = 0;
  Run first{1e30, 0}, quiet{1e30, 0};  // the best time, the highest peak
};

// The generated table of that many records, made by a child process when it
// is not cached: a child's peak, as wait4 tells it, counts the memory of the
// process it was started from, so this one must stay small.
fs::path tableOf(std::int64_t cards) {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    kivoran::bench::cachedTable(KIVORAN_BENCH_DATA_DIR, cards);
    std::_Exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the table of " + std::to_string(cards) + " records could not be made");
  return kivoran::bench::cachedTable(KIVORAN_BENCH_DATA_DIR, cards);
}

Figures measureAt(const fs::path& program, std::int64_t cards, int rounds) {
  const fs::path table = tableOf(cards);
  Figures figures{cards};
  for (int round = 0; round < rounds; ++round) {
    kivoran::bench::WorkFolder folder(
        table, "sync-bench", "\"Name\",\"Phone\",\"Notes\",\"City\",\"Zip\",\"Field #6\",\"LPT1\"\r\n");
    fs::create_directory(folder.path() / "cards");
    for (auto [run, written] :
         // The generated table's first record is the blank one a new data
         // file begins with, which is no card.
         {std::pair{&figures.first, cards - 1}, std::pair{&figures.quiet, std::int64_t{0}}}) {
      const Run now = runSync(program, folder.path(), summary(written));
      run->seconds = std::min(run->seconds, now.seconds);
      run->peakMegabytes = std::max(run->peakMegabytes, now.peakMegabytes);
    }
  }
  return figures;
}

// The target of a row, with its verdict; empty where it has none.
std::string target(const Figures& at, const Run& run, bool quiet, const std::vector<Figures>& all) {
  char text[128] = "";
  const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
  if (at.cards == 10000 && quiet) {
    std::snprintf(text, sizeof text, "no slower than today's %.2f s (%.2fx, noise %.1fx): %s",
                  kQuiet10kTodaySeconds, run.seconds / kQuiet10kTodaySeconds, kNoise,
                  verdict(run.seconds <= kQuiet10kTodaySeconds * kNoise));
  } else if (at.cards == 100000) {
    std::snprintf(text, sizeof text, "peak under %.0f MB: %s", kPeakTargetMegabytes,
                  verdict(run.peakMegabytes < kPeakTargetMegabytes));
  } else if (at.cards > 100000) {
    const Figures& hundredThousand = all[1];
    const double ratio =
        run.peakMegabytes / (quiet ? hundredThousand.quiet : hundredThousand.first).peakMegabytes;
    std::snprintf(text, sizeof text,
                  "peak under %.0f MB and flat (%.2fx the peak at 100000, at most %.1fx): %s",
                  kPeakTargetMegabytes, ratio, kFlatRatio,
                  verdict(run.peakMegabytes < kPeakTargetMegabytes && ratio <= kFlatRatio));
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path program = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::path(KIVORAN_PROGRAM));
  if (!fs::exists(program)) {
    std::cerr << "No program at " << program << "\n";
    return 1;
  }
  try {
    std::vector<Figures> all{measureAt(program, 10000, 5), measureAt(program, 100000, 1)};
    if (std::getenv("KIVORAN_SYNC_BENCH_MILLION")) all.push_back(measureAt(program, 1000000, 1));
    std::printf("\nkivoran sync, the built program in %s (best of 5 at 10000, one run above)\n\n",
                fs::temp_directory_path().c_str());
    std::printf("%8s  %-5s %9s %8s  %s\n", "cards", "sync", "seconds", "peak MB", "target");
    for (const Figures& at : all) {
      for (const bool quiet : {false, true}) {
        const Run& run = quiet ? at.quiet : at.first;
        std::printf("%8lld  %-5s %9.3f %8.1f  %s\n", static_cast<long long>(at.cards),
                    quiet ? "quiet" : "first", run.seconds, run.peakMegabytes,
                    target(at, run, quiet, all).c_str());
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "sync_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
