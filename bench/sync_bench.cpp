// SPDX-License-Identifier: MIT
// kivoran sync at volume: a folder of 10,000 cards synced with nothing
// changed (the quiet round a user runs most), and with all 10,000 new.
// Targets: under 1 s and under 5 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "commands/contact_folder.h"
#include "commands/sync_folder.h"
#include "generated_tables.h"

namespace {

namespace fs = std::filesystem;
using kivoran::commands::ContactFolder;
using kivoran::commands::syncWithFolder;

constexpr std::int64_t kCards = 10'000;

// A folder of its own under the system's temporary folder, removed when done.
struct Scratch {
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "kivoran-sync-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// A folder with a copy of the generated table and an empty vdir.
void prepare(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder / "cards");
  fs::copy_file(kivoran::bench::cachedTable(KIVORAN_BENCH_DATA_DIR, kCards), folder / "KIVORAN.MDB");
}

void BM_SyncAllNew(benchmark::State& state) {
  Scratch scratch;
  const fs::path folder = scratch.path / "run";
  for (auto _ : state) {
    state.PauseTiming();
    prepare(folder);
    state.ResumeTiming();
    const auto outcome = syncWithFolder(ContactFolder(folder), folder / "cards");
    if (outcome.toFolder != static_cast<std::size_t>(kCards))
      state.SkipWithError("not every card was written");
  }
  state.counters["cards"] = static_cast<double>(kCards);
}

void BM_SyncNothingChanged(benchmark::State& state) {
  Scratch scratch;
  const fs::path folder = scratch.path / "run";
  prepare(folder);
  syncWithFolder(ContactFolder(folder), folder / "cards");
  for (auto _ : state) {
    const auto outcome = syncWithFolder(ContactFolder(folder), folder / "cards");
    if (outcome.toFolder + outcome.fromFolder != 0) state.SkipWithError("a quiet round changed something");
  }
  state.counters["cards"] = static_cast<double>(kCards);
}

BENCHMARK(BM_SyncAllNew)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SyncNothingChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
