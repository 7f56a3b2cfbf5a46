// The cost of each table operation at a thousand and at a million records,
// and the ratio of the two: moves, seeks and writes should grow with the
// logarithm of the table size only. The generated tables are cached in the
// build folder; each run works on a fresh copy of them. Then the cost of a
// Save as the screen waits for it, on a disk's file system.
#include <benchmark/benchmark.h>
#include <linux/magic.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/vfs.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/program.h"
#include "bench/generated_tables.h"
#include "records/people_table.h"
#include "records/text_compare.h"
#include "ui/testing/headless_terminal.h"

namespace {

namespace fs = std::filesystem;
using kivoran::records::PeopleRecord;
using kivoran::records::PeopleTable;
using kivoran::bench::cardFields;
using kivoran::bench::mix;

constexpr std::int64_t kSmall = 1000;
constexpr std::int64_t kLarge = 1000000;
constexpr double kStartupTargetMicroseconds = 20000;
constexpr double kRatioTarget = 2.0;
// A search is one or two indexed queries: closer to flat than the rest.
constexpr double kSearchRatioTarget = 1.5;

// The Nam of a card that exists in a table of n records.
std::string existingName(std::int64_t n, std::uint64_t k) {
  return cardFields(1 + mix(k) % static_cast<std::uint64_t>(n - 1))[0];
}

fs::path dataDirectory() { return KIVORAN_BENCH_DATA_DIR; }
fs::path workingTable(std::int64_t n) { return dataDirectory() / ("work-" + std::to_string(n) + ".mdb"); }

void prepareTable(std::int64_t n) {
  fs::copy_file(kivoran::bench::cachedTable(dataDirectory(), n), workingTable(n),
                fs::copy_options::overwrite_existing);
}

// One open handle per table size, sorted by Nam, shared by the benchmarks.
PeopleTable& tableOf(std::int64_t n) {
  static std::map<std::int64_t, std::unique_ptr<PeopleTable>> tables;
  std::unique_ptr<PeopleTable>& table = tables[n];
  if (!table) {
    table = std::make_unique<PeopleTable>();
    table->open(workingTable(n));
  }
  table->selectIndex("NamIndex");
  return *table;
}

std::vector<std::string> keysFor(std::int64_t n) {
  std::vector<std::string> keys;
  for (std::uint64_t k = 0; k < 4096; ++k) keys.push_back(existingName(n, k));
  return keys;
}

void BM_Open(benchmark::State& state) {
  const fs::path path = workingTable(state.range(0));
  for (auto _ : state) {
    PeopleTable table;
    table.open(path);
    benchmark::DoNotOptimize(table.isOpen());
  }
}

// The whole program on the headless terminal, from its start to the first
// wait for a key: by then the record form has opened the table and shows its
// first record behind the start screen.
void BM_StartupToFirstRecord(benchmark::State& state) {
  const fs::path folder = dataDirectory() / ("start-" + std::to_string(state.range(0)));
  fs::create_directories(folder);
  fs::remove(folder / "KIVORAN.MDB");
  fs::create_symlink(workingTable(state.range(0)), folder / "KIVORAN.MDB");
  std::ofstream(folder / "KIVORAN.CFG", std::ios::binary) << "\"Name\",\"Phone\",\"\",\"\",\"\",\"\",\"LPT1\"\r\n";
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  for (auto _ : state) {
    kivoran::ui::HeadlessTerminal terminal;
    kivoran::Program program(terminal);
    try {
      program.run();
      state.SkipWithError("the program ended before it waited for a key");
    } catch (const kivoran::ui::ScriptExhausted&) {
    }
    benchmark::DoNotOptimize(program.state().peopleRecord);
  }
  fs::current_path(previous);
}

void BM_First(benchmark::State& state) {
  PeopleTable& table = tableOf(state.range(0));
  PeopleRecord record;
  for (auto _ : state) {
    table.first();
    table.read(record);
    benchmark::DoNotOptimize(record);
  }
}

void BM_Next(benchmark::State& state) {
  PeopleTable& table = tableOf(state.range(0));
  PeopleRecord record;
  table.first();
  for (auto _ : state) {
    if (!table.next()) table.first();
    table.read(record);
    benchmark::DoNotOptimize(record);
  }
}

void BM_Previous(benchmark::State& state) {
  PeopleTable& table = tableOf(state.range(0));
  PeopleRecord record;
  table.last();
  for (auto _ : state) {
    if (!table.previous()) table.last();
    table.read(record);
    benchmark::DoNotOptimize(record);
  }
}

// Through F6, empty on every card: each step stays within one run of equal
// values.
void BM_NextAmongEqualValues(benchmark::State& state) {
  PeopleTable& table = tableOf(state.range(0));
  table.selectIndex("F6Index");
  PeopleRecord record;
  table.first();
  for (auto _ : state) {
    if (!table.next()) table.first();
    table.read(record);
    benchmark::DoNotOptimize(record);
  }
}

template <bool (PeopleTable::*Seek)(std::string_view)>
void BM_Seek(benchmark::State& state) {
  PeopleTable& table = tableOf(state.range(0));
  const std::vector<std::string> keys = keysFor(state.range(0));
  PeopleRecord record;
  std::size_t k = 0;
  for (auto _ : state) {
    if ((table.*Seek)(keys[k++ % keys.size()])) table.read(record);
    benchmark::DoNotOptimize(record);
  }
}

// A search of the search dialog: the seek of its operator through the
// current index, for "<" and "<=" the step back from where it landed, and
// the read of the record found.
template <bool (PeopleTable::*Seek)(std::string_view), bool ThenPrevious>
void BM_Search(benchmark::State& state) {
  PeopleTable& table = tableOf(state.range(0));
  const std::vector<std::string> keys = keysFor(state.range(0));
  PeopleRecord record;
  std::size_t k = 0;
  for (auto _ : state) {
    (table.*Seek)(keys[k++ % keys.size()]);
    if constexpr (ThenPrevious) table.previous();
    if (table.hasCurrent()) table.read(record);
    benchmark::DoNotOptimize(record);
  }
}

// Save: the shown record, found by a seek that is not timed, gets a new phone
// number.
void BM_Save(benchmark::State& state) {
  PeopleTable& table = tableOf(state.range(0));
  const std::vector<std::string> keys = keysFor(state.range(0));
  PeopleRecord record;
  std::size_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    table.seekEqual(keys[k % keys.size()]);
    table.read(record);
    record.setField(2, "0" + std::to_string(k++));
    state.ResumeTiming();
    table.updateCurrent(record);
  }
}

void removeCardsNamed(PeopleTable& table, std::string_view prefix) {
  table.seekAtLeast(prefix);
  PeopleRecord record;
  while (table.hasCurrent()) {
    table.read(record);
    if (record.field(1).rfind(prefix, 0) != 0) break;
    table.deleteCurrent();
    table.next();
  }
}

void BM_Insert(benchmark::State& state) {
  PeopleTable& table = tableOf(state.range(0));
  PeopleRecord record;
  std::size_t k = 0;
  for (auto _ : state) {
    record.setField(1, "~insert " + std::to_string(k++));
    table.insert(record);
  }
  removeCardsNamed(table, "~insert");
}

void BM_Delete(benchmark::State& state) {
  PeopleTable& table = tableOf(state.range(0));
  PeopleRecord record;
  record.setField(1, "~delete");
  for (auto _ : state) {
    state.PauseTiming();
    table.insert(record);
    table.seekEqual("~delete");
    state.ResumeTiming();
    table.deleteCurrent();
  }
}

// A folder for the Save benchmarks on a disk rather than in memory: TMPDIR
// when set, else /var/tmp, which outlives a restart and so is seldom tmpfs,
// else the system's temporary folder. Removed at the end of the run.
const fs::path& diskFolder() {
  static const fs::path folder = [] {
    const char* tmpdir = std::getenv("TMPDIR");
    fs::path base = tmpdir && *tmpdir ? fs::path(tmpdir) : fs::path("/var/tmp");
    if (!fs::is_directory(base)) base = fs::temp_directory_path();
    std::string pattern = (base / "kivoran-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in " + base.string());
    return fs::path(pattern);
  }();
  return folder;
}

// A copy of the table of a thousand records in that folder.
fs::path diskTable() {
  static const fs::path path = [] {
    const fs::path copy = diskFolder() / "KIVORAN.MDB";
    fs::copy_file(kivoran::bench::cachedTable(dataDirectory(), kSmall), copy);
    return copy;
  }();
  return path;
}

// A Save on the disk through the table, as the program commits it: one record
// updated, and the commit flushed as far as the table's synchronous setting
// goes before the call returns.
void BM_SaveToDisk(benchmark::State& state) {
  PeopleTable table;
  table.open(diskTable());
  table.selectIndex("NamIndex");
  const std::vector<std::string> keys = keysFor(kSmall);
  PeopleRecord record;
  std::size_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    table.seekEqual(keys[k % keys.size()]);
    table.read(record);
    record.setField(2, "1" + std::to_string(k++));
    state.ResumeTiming();
    table.updateCurrent(record);
  }
}

// The same commit through a connection of its own at a given synchronous
// setting: FULL flushes the journal and the data file, EXTRA the folder too
// once the journal is gone. The two side by side tell what the folder's
// flush costs, whichever setting the table uses.
void BM_SaveToDiskSynchronous(benchmark::State& state, const char* setting) {
  sqlite3* db = nullptr;
  const auto check = [&](int code) {
    if (code != SQLITE_OK && code != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  };
  check(sqlite3_open_v2(diskTable().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
  check(kivoran::records::registerTextCollation(db));
  const std::string pragma = "PRAGMA synchronous = " + std::string(setting);
  check(sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr));
  sqlite3_stmt* update = nullptr;
  // Every column set, as the table's update sets them: each index is written.
  const char* sql =
      "UPDATE People SET Nam = Nam, Tel = ?1, Notes = Notes, F4 = F4, F5 = F5, F6 = F6 WHERE rowid = ?2";
  check(sqlite3_prepare_v2(db, sql, -1, &update, nullptr));
  std::int64_t k = 0;
  for (auto _ : state) {
    const std::string phone = "2" + std::to_string(k);
    sqlite3_bind_text(update, 1, phone.data(), static_cast<int>(phone.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(update, 2, 2 + k++ % (kSmall - 1));
    check(sqlite3_step(update));
    sqlite3_reset(update);
  }
  sqlite3_finalize(update);
  sqlite3_close(db);
}

// The pages a Save writes (each also goes into the journal, as it was, with
// 8 bytes of its own), when the update sets all six columns (as the table
// did) and when it sets only the one that changed (as it does now): every
// column set rewrites its index entry, changed or not.
void BM_SavePages(benchmark::State& state, const char* assignments) {
  sqlite3* db = nullptr;
  const auto check = [&](int code) {
    if (code != SQLITE_OK && code != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  };
  check(sqlite3_open_v2(diskTable().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
  check(kivoran::records::registerTextCollation(db));
  sqlite3_stmt* update = nullptr;
  const std::string sql = "UPDATE People SET " + std::string(assignments) + " WHERE rowid = ?2";
  check(sqlite3_prepare_v2(db, sql.c_str(), -1, &update, nullptr));
  int pagesBefore = 0, highwater = 0;
  sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &pagesBefore, &highwater, 0);
  std::int64_t k = 0;
  for (auto _ : state) {
    const std::string phone = "3" + std::to_string(k);
    sqlite3_bind_text(update, 1, phone.data(), static_cast<int>(phone.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(update, 2, 2 + k++ % (kSmall - 1));
    check(sqlite3_step(update));
    sqlite3_reset(update);
  }
  int pagesAfter = 0;
  sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &pagesAfter, &highwater, 0);
  sqlite3_stmt* pageSize = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &pageSize, nullptr);
  const double bytesPerPage = sqlite3_step(pageSize) == SQLITE_ROW ? sqlite3_column_int(pageSize, 0) + 8 : 0;
  sqlite3_finalize(pageSize);
  const double pages = static_cast<double>(pagesAfter - pagesBefore) / static_cast<double>(k);
  state.counters["pages"] = pages;
  state.counters["journal_bytes"] = 512 + pages * bytesPerPage;  // a header, then the pages as they were
  sqlite3_finalize(update);
  sqlite3_close(db);
}

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Open)->Apply(sizes);
BENCHMARK(BM_StartupToFirstRecord)->Apply(sizes);
BENCHMARK(BM_First)->Apply(sizes);
BENCHMARK(BM_Next)->Apply(sizes);
BENCHMARK(BM_Previous)->Apply(sizes);
BENCHMARK(BM_NextAmongEqualValues)->Apply(sizes);
BENCHMARK(BM_Seek<&PeopleTable::seekEqual>)->Name("BM_SeekEqual")->Apply(sizes);
BENCHMARK(BM_Seek<&PeopleTable::seekAtLeast>)->Name("BM_SeekAtLeast")->Apply(sizes);
BENCHMARK(BM_Seek<&PeopleTable::seekGreater>)->Name("BM_SeekGreater")->Apply(sizes);
BENCHMARK(BM_Search<&PeopleTable::seekEqual, false>)->Name("BM_SearchEqual")->Apply(sizes);
BENCHMARK(BM_Search<&PeopleTable::seekGreater, false>)->Name("BM_SearchGreater")->Apply(sizes);
BENCHMARK(BM_Search<&PeopleTable::seekAtLeast, true>)->Name("BM_SearchLess")->Apply(sizes);
BENCHMARK(BM_Search<&PeopleTable::seekAtLeast, false>)->Name("BM_SearchAtLeast")->Apply(sizes);
BENCHMARK(BM_Search<&PeopleTable::seekGreater, true>)->Name("BM_SearchAtMost")->Apply(sizes);
BENCHMARK(BM_Save)->Apply(sizes);
BENCHMARK(BM_Insert)->Apply(sizes);
BENCHMARK(BM_Delete)->Apply(sizes);
// Bound by the disk's flushes: timed and repeated by the clock on the wall.
BENCHMARK(BM_SaveToDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SaveToDiskSynchronous, FULL, "FULL")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SaveToDiskSynchronous, EXTRA, "EXTRA")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SavePages, AllColumns, "Nam = Nam, Tel = ?1, Notes = Notes, F4 = F4, F5 = F5, F6 = F6")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SavePages, ChangedColumn, "Tel = ?1")->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then for each operation the time at a million
// records over the time at a thousand, and the Saves on the disk side by side.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      if (run.run_name.args.empty()) {
        diskSaves_[run.run_name.function_name] = run.GetAdjustedRealTime();
        continue;
      }
      times_[run.run_name.function_name][std::stoll(run.run_name.args)] = run.GetAdjustedRealTime();
    }
  }

  void printRatios(std::ostream& out) const {
    out << "\nOperation                  1,000 (us)  1,000,000 (us)   ratio\n";
    for (const auto& [name, bySize] : times_) {
      const auto small = bySize.find(kSmall);
      const auto large = bySize.find(kLarge);
      if (small == bySize.end() || large == bySize.end()) continue;
      const double ratio = large->second / small->second;
      const double target = name.rfind("BM_Search", 0) == 0 ? kSearchRatioTarget : kRatioTarget;
      char line[160];
      std::snprintf(line, sizeof line, "%-26s %11.2f %15.2f %7.2f", name.c_str(), small->second, large->second,
                    ratio);
      out << line;
      if (ratio > target) out << "  over " << target << "x";
      out << "\n";
    }
    const auto startup = times_.find("BM_StartupToFirstRecord");
    if (startup != times_.end() && startup->second.count(kLarge)) {
      const double microseconds = startup->second.at(kLarge);
      out << "Start-up to first record at a million: " << microseconds / 1000 << " ms ("
          << (microseconds < kStartupTargetMicroseconds ? "within" : "over") << " the 20 ms target)\n";
    }
    printDiskSaves(out);
  }

 private:
  void printDiskSaves(std::ostream& out) const {
    const auto time = [&](const char* name) {
      const auto found = diskSaves_.find(name);
      return found == diskSaves_.end() ? 0.0 : found->second;
    };
    if (diskSaves_.empty()) return;
    struct statfs where {};
    const bool inMemory = statfs(diskFolder().c_str(), &where) == 0 &&
                          (where.f_type == TMPFS_MAGIC || where.f_type == RAMFS_MAGIC);
    char line[200];
    std::snprintf(line, sizeof line, "A Save committed in %s: %.2f ms as the table commits it; synchronous",
                  diskFolder().parent_path().c_str(), time("BM_SaveToDisk"));
    out << line;
    std::snprintf(line, sizeof line, " FULL %.2f ms, EXTRA %.2f ms\n", time("BM_SaveToDiskSynchronous/FULL"),
                  time("BM_SaveToDiskSynchronous/EXTRA"));
    out << line;
    if (inMemory) out << "(a file system in memory: no flush reaches a disk; set TMPDIR to one on a disk)\n";
  }

  std::map<std::string, std::map<std::int64_t, double>> times_;
  std::map<std::string, double> diskSaves_;  // milliseconds, by name
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  prepareTable(kSmall);
  prepareTable(kLarge);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(reporter.GetOutputStream());
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(diskFolder(), ignored);
  return 0;
}
