// SPDX-License-Identifier: MIT
// kivoran query as a mail program runs it: the built program started
// afresh for each query (`kivoran -C folder query TEXT`), its output read
// to the end, in a folder holding a generated table of 1,000 or 1,000,000
// records with its search index built. Field 5 is named E-mail, so that
// every record has an address to print. The floor is `kivoran --version`:
// starting the program, which no query goes below.
//
//   query_bench [path-to-kivoran] [runs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/generated_tables.h"
#include "bench/work_folder.h"

// Times the built program at two table sizes and prints how each query's cost grows. For each
// size, main makes a working folder and has median run each command line several times through
// runProgram, which spawns the program and times it until it has exited. Results are kept by row,
// then by size: row 0 is the floor and row q + 1 is query q, so the table can be printed only
// after both sizes have been measured.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The order matters: the printed table takes index 0 as the 1,000 column and index 1 as the
// 1,000,000 column, and the last entry supplies the floor and the target's figure.
constexpr std::int64_t kSizes[] = {1000, 1000000};
constexpr int kDefaultRuns = 30;
constexpr double kQueryTargetMs = 50;

struct Run {
  double ms = 0;
  std::size_t lines = 0;
  int status = 0;
};

// The program with these arguments, its standard output read through a pipe
// to the end.
Run runProgram(const fs::path& program, const std::vector<std::string>& arguments) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawn wants pointers to non-const char but leaves the strings alone. They belong to
  // program and arguments, which outlive the call; the null pointer marks the end of the list.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The clock starts just before the spawn and stops after waitpid, so the time covers process
  // start, output and exit.
  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before the loop below: while it is open, read
  // would wait forever instead of reporting the end of the output.
  close(pipeFds[1]);
  if (spawned != 0) throw std::runtime_error("cannot start " + program.string());
  Run run;
  char buffer[65536];
  // The pipe is drained before waitpid, since a program with more output than the pipe holds would
  // block in its write and never exit.
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    run.lines += static_cast<std::size_t>(std::count(buffer, buffer + n, '\n'));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The median of `runs` runs, after one not counted.
Run median(const fs::path& program, const std::vector<std::string>& arguments, int runs) {
  runProgram(program, arguments);
  std::vector<Run> all;
  for (int i = 0; i < runs; ++i) all.push_back(runProgram(program, arguments));
  std::sort(all.begin(), all.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
  // Needs runs of at least 1. For an even number this is the upper of the two middle runs: with
  // 30, index 15, the 16th fastest. The line count comes from that same run.
  return all[all.size() / 2];
}

struct Query {
  const char* what;
  std::vector<std::string> arguments;
  int runs;  // of the default
};

}  // namespace

int main(int argc, char** argv) {
  // posix_spawn does not search PATH, so a bare name is taken from the current folder.
  const fs::path program = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::path(KIVORAN_PROGRAM));
  // atoi gives 0 for text that is not a number, which becomes one run.
  const int runs = std::max(argc > 2 ? std::atoi(argv[2]) : kDefaultRuns, 1);
  if (!fs::exists(program)) {
    std::cerr << "No program at " << program << "\n";
    return 1;
  }
  // The query in first place is the one held to the target at the end. The surname gets a sixth of
  // the runs, 5 of 30, and at least one when runs is below 6.
  const std::vector<Query> queries = {
      {"a person: müller 12345", {"query", "müller 12345"}, runs},
      {"the same for aerc", {"query", "--format", "aerc", "müller 12345"}, runs},
      {"two characters: mü 12", {"query", "mü 12"}, runs},
      {"nothing: xyz", {"query", "xyz"}, runs},
      {"a surname: müller", {"query", "müller"}, std::max(runs / 6, 1)},
  };
  try {
    std::vector<std::vector<Run>> results(queries.size() + 1);
    for (const std::int64_t records : kSizes) {
      kivoran::bench::WorkFolder folder(kivoran::bench::cachedIndexedTable(KIVORAN_BENCH_DATA_DIR, records),
                                        "query",
                                        "\"Name\",\"Phone\",\"Notes\",\"City\",\"E-mail\",\"\",\"LPT1\"\r\n");
      // Measured again at each size, although it reads no table, so that row 0 has both columns
      // too.
      results[0].push_back(median(program, {"--version"}, runs));
      for (std::size_t q = 0; q < queries.size(); ++q) {
        std::vector<std::string> arguments = {"-C", folder.path().string()};
        arguments.insert(arguments.end(), queries[q].arguments.begin(), queries[q].arguments.end());
        results[q + 1].push_back(median(program, arguments, queries[q].runs));
      }
    }
    std::printf(
        "\nkivoran query, the real program started for each (median of %d runs; ms, lines printed)\n\n",
        runs);
    std::printf("%-26s %12s %8s %12s %8s %8s %8s\n", "", "1,000", "lines", "1,000,000", "lines", "ratio",
                "floor x");
    const double floor = results[0].back().ms;
    for (std::size_t r = 0; r < results.size(); ++r) {
      const std::string what = r == 0 ? "--version (the floor)" : queries[r - 1].what;
      // printf pads by bytes, but ü takes two in UTF-8. Counting only bytes that do not continue a
      // character gives 17 for "a surname: müller", which has 18 bytes, so 9 spaces fill the 26
      // columns.
      const auto characters =
          std::count_if(what.begin(), what.end(), [](char c) { return (c & 0xC0) != 0x80; });
      std::printf("%s%*s %12.2f %8zu %12.2f %8zu %8.1f %8.1f\n", what.c_str(),
                  static_cast<int>(std::max<std::ptrdiff_t>(26 - characters, 0)), "", results[r][0].ms,
                  results[r][0].lines, results[r][1].ms, results[r][1].lines,
                  results[r][1].ms / results[r][0].ms, results[r][1].ms / floor);
    }
    const double person = results[1].back().ms;
    // A missed target is only reported; the exit status stays 0.
    std::printf("\nTarget: a person's query at 1,000,000 records under %.0f ms (%.2f ms: %s).\n",
                kQueryTargetMs, person, person < kQueryTargetMs ? "met" : "not met");
  } catch (const std::exception& e) {
    std::cerr << "query_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
