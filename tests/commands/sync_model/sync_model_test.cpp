// SPDX-License-Identifier: MIT
// The sync model test: rounds of random edits on both sides of `kivoran
// sync` (records added, changed, deleted and imported; cards added,
// changed, given lines the record has no field for, rewritten in other
// bytes, renamed, deleted, lost by the handful; and the accidents: a file
// copied beside itself, emptied, cut short, holding two cards, replaced by
// a link), each followed by a sync (now and then with a preference), whose
// outcome is held against a small model of what it must do
// (sync_model.h); then a second sync, which must find nothing to do and
// rewrite no file, and `kivoran check`, which must find the data file
// sound.
//
//   kivoran_sync_model_test [--rounds N] [--seed S]
//
// Prints the seed; on a failure, the seed, the round, its edits, what the
// sync printed and each difference, and exits 1. The seed fixes every
// choice, so a failure replays; only the UIDs the program draws for records
// made in the table (and so their files' names) differ from run to run, and
// no choice depends on them.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sync_model/sync_world.h"

namespace kivoran::testing::sync {
namespace {

constexpr std::uint64_t kDefaultSeed = 20250311;
constexpr int kDefaultRounds = 150;

struct Tally {
  int cases[kCaseCount] = {};
  int statuses[5] = {};
};

void print(const std::string& heading, const std::string& text) {
  std::printf("%s\n", heading.c_str());
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::printf("    %s\n", text.substr(start, end - start).c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

bool failed(World& world, const std::string& what, const std::string& command, const RunOutput& run,
            const std::vector<std::string>& differences) {
  std::printf("\n%s\nedits of this round:\n", what.c_str());
  // An edit's first line says what it did; the card it wrote follows, indented.
  for (const std::string& edit : world.log()) std::printf("  %s\n", edit.c_str());
  std::printf("%s\nexit status %d\n", command.c_str(), run.status);
  print("it printed:", run.out + run.err);
  std::printf("differences:\n");
  for (const std::string& difference : differences) std::printf("  - %s\n", difference.c_str());
  return false;
}

// The model has nothing left to do but what it must leave alone.
void expectSettled(const Prediction& p) {
  for (const auto& [key, x] : p.of) {
    if (x.what == Case::kNothing || x.what == Case::kConflict || isFrozen(x.what) || x.what == Case::kRefused)
      continue;
    throw std::logic_error(std::string("the model is not settled: ") + nameOf(x.what));
  }
}

bool runRound(World& world, int round, const std::string& where, Tally& tally) {
  world.log().clear();
  world.editRound(round == 1);
  const SyncRun run = world.chooseRun();
  const Prediction p = world.model().predict(run);
  const Observed before = world.observe();
  const RunOutput synced = world.sync(run);
  const Observed after = world.observe();
  const Verdict verdict = checkSync(world.model(), p, before, after, synced);
  if (!verdict.differences.empty())
    return failed(world, where + ": the sync broke the rules", world.syncCommand(run), synced,
                  verdict.differences);
  for (const auto& [key, x] : p.of) ++tally.cases[static_cast<int>(x.what)];
  ++tally.statuses[p.status];
  world.model().settle(p, verdict.found);

  const Prediction again = world.model().predict({});
  expectSettled(again);
  const RunOutput second = world.sync({});
  const std::vector<std::string> quiet = checkQuiet(again, after, world.observe(), second);
  if (!quiet.empty())
    return failed(world, where + ": the second sync was not quiet", world.syncCommand({}), second, quiet);

  const RunOutput check = world.kivoran({"check"});
  if (check.status != 0 || check.out != "ok\n")
    return failed(world, where + ": kivoran check found faults", "kivoran check", check,
                  {"kivoran check did not find the data file sound"});
  return true;
}

void printTally(const Tally& tally) {
  std::printf("cases met:\n");
  for (int c = 0; c < kCaseCount; ++c)
    std::printf("  %-40s %6d\n", nameOf(static_cast<Case>(c)), tally.cases[c]);
  std::printf(
      "syncs that ended with status 0: %d, 1 (refused): %d, 3 (conflicts): %d, 4 (files skipped): %d\n",
      tally.statuses[0], tally.statuses[1], tally.statuses[3], tally.statuses[4]);
}

int run(int rounds, std::uint64_t seed) {
  const std::string name = "sync model test, seed " + std::to_string(seed);
  Tally tally;
  int round = 1;
  try {
    World world(seed);
    for (; round <= rounds; ++round) {
      const std::string where = name + ", round " + std::to_string(round);
      if (!runRound(world, round, where, tally)) {
        std::printf("\nreplay: kivoran_sync_model_test --rounds %d --seed %llu\n", round,
                    static_cast<unsigned long long>(seed));
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::printf("%s, round %d stopped: %s\n", name.c_str(), round, e.what());
    return 1;
  }
  printTally(tally);
  return 0;
}

}  // namespace
}  // namespace kivoran::testing::sync

int main(int argc, char** argv) {
  int rounds = kivoran::testing::sync::kDefaultRounds;
  std::uint64_t seed = kivoran::testing::sync::kDefaultSeed;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--rounds") {
      rounds = std::atoi(argv[i + 1]);
    } else if (option == "--seed") {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--seed S]\n", argv[0]);
      return 2;
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s [--rounds N] [--seed S]\n", argv[0]);
    return 2;
  }
  std::printf("sync model test: %d rounds, seed %llu\n", rounds, static_cast<unsigned long long>(seed));
  std::fflush(stdout);
  const auto started = std::chrono::steady_clock::now();
  const int status = kivoran::testing::sync::run(rounds, seed);
  std::printf("%.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return status;
}
