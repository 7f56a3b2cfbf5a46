// SPDX-License-Identifier: MIT
// The cost of each table operation at a thousand and at a million records,
// and the ratio of the two: moves, seeks and writes should grow with the
// logarithm of the table size only. The generated tables are cached in the
// build folder; each run works on a fresh copy of them. Then the cost of a
// Save as the screen waits for it, on a disk's file system, and the record
// list: a key's first screenful of matches, a move, the count, the order
// read when it opens, and the search index built.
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
#include "store/matching_records.h"
#include "store/people_table.h"
#include "store/search_index.h"
#include "store/text_compare.h"
#include "ui/testing/headless_terminal.h"

namespace {

namespace fs = std::filesystem;
using kivoran::bench::cardFields;
using kivoran::bench::mix;
using kivoran::records::MatchingRecords;
using kivoran::records::PeopleRecord;
using kivoran::records::PeopleTable;
using kivoran::records::RecordOrder;

constexpr std::int64_t kSmall = 1000;
constexpr std::int64_t kLarge = 1000000;
constexpr double kStartupTargetMicroseconds = 20000;
// A key typed into the record list's filter shows its first screenful
// within a frame of a 60 Hz screen.
constexpr double kKeyTargetMilliseconds = 16;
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
  std::ofstream(folder / "KIVORAN.CFG", std::ios::binary)
      << "\"Name\",\"Phone\",\"\",\"\",\"\",\"\",\"LPT1\"\r\n";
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

// --- the record list ------------------------------------------------------

fs::path workingIndexedTable(std::int64_t n) {
  return dataDirectory() / ("work-" + std::to_string(n) + "-indexed.mdb");
}

// The table with its search index, and the order of names as the list reads
// it when it opens, shared by the list's benchmarks.
PeopleTable& indexedTableOf(std::int64_t n) {
  static std::map<std::int64_t, std::unique_ptr<PeopleTable>> tables;
  std::unique_ptr<PeopleTable>& table = tables[n];
  if (!table) {
    table = std::make_unique<PeopleTable>();
    table->open(workingIndexedTable(n));
    table->selectOrder(1);
  }
  return *table;
}

std::shared_ptr<const RecordOrder> orderOf(std::int64_t n) {
  static std::map<std::int64_t, std::shared_ptr<const RecordOrder>> orders;
  std::shared_ptr<const RecordOrder>& order = orders[n];
  if (!order) order = std::make_shared<const RecordOrder>(indexedTableOf(n), 1);
  return order;
}

constexpr std::size_t kListRows = 12;  // the rows the list shows

// Opening the list: the order of the records read from the sort index.
void BM_ListOpen(benchmark::State& state) {
  PeopleTable& table = indexedTableOf(state.range(0));
  for (auto _ : state) {
    RecordOrder order(table, 1);
    benchmark::DoNotOptimize(order.size());
  }
}

// A key typed into the filter, as the list then asks: the matches of the
// text, a screenful and one more known, and the screenful's rows read.
void BM_ListFilter(benchmark::State& state, const char* text) {
  PeopleTable& table = indexedTableOf(state.range(0));
  const std::shared_ptr<const RecordOrder> order = orderOf(state.range(0));
  std::size_t found = 0;
  for (auto _ : state) {
    MatchingRecords matches(table, order, text);
    matches.find(kListRows + 1);
    for (std::size_t i = 0; i < kListRows; ++i) benchmark::DoNotOptimize(matches.at(i));
    found = matches.found();
  }
  state.counters["found"] = static_cast<double>(found);
}

// The count that follows while nobody types.
void BM_ListCount(benchmark::State& state, const char* text) {
  PeopleTable& table = indexedTableOf(state.range(0));
  const std::shared_ptr<const RecordOrder> order = orderOf(state.range(0));
  std::size_t count = 0;
  for (auto _ : state) {
    MatchingRecords matches(table, order, text);
    count = matches.count();
  }
  state.counters["matches"] = static_cast<double>(count);
}

// Down at the bottom of the list: one row comes into view and is read.
void BM_ListDown(benchmark::State& state) {
  PeopleTable& table = indexedTableOf(state.range(0));
  MatchingRecords matches(table, orderOf(state.range(0)), "");
  const std::size_t last = matches.count() - kListRows;
  std::size_t top = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(matches.at(top + kListRows - 1));
    top = top + 1 < last ? top + 1 : 0;
  }
}

// PageDown: a screenful of rows read.
void BM_ListPageDown(benchmark::State& state) {
  PeopleTable& table = indexedTableOf(state.range(0));
  MatchingRecords matches(table, orderOf(state.range(0)), "");
  const std::size_t last = matches.count() - kListRows;
  std::size_t top = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kListRows; ++i) benchmark::DoNotOptimize(matches.at(top + i));
    top = top + kListRows < last ? top + kListRows : 0;
  }
}

// Building the search index of a file that has none, once, as the list's
// first opening or the first query does.
void BM_SearchIndexBuild(benchmark::State& state) {
  const fs::path copy = dataDirectory() / "work-build.mdb";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(kivoran::bench::cachedTable(dataDirectory(), state.range(0)), copy,
                  fs::copy_options::overwrite_existing);
    PeopleTable table;
    table.open(copy);
    state.ResumeTiming();
    table.search().build();
  }
  fs::remove(copy);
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
BENCHMARK(BM_ListOpen)->Apply(sizes);
BENCHMARK_CAPTURE(BM_ListFilter, OneCharacter, "m")->Apply(sizes);
BENCHMARK_CAPTURE(BM_ListFilter, TwoCharacters, "mü")->Apply(sizes);
BENCHMARK_CAPTURE(BM_ListFilter, ThreeCharacters, "mül")->Apply(sizes);
BENCHMARK_CAPTURE(BM_ListFilter, AWord, "müller")->Apply(sizes);
BENCHMARK_CAPTURE(BM_ListFilter, TwoWords, "müller 1")->Apply(sizes);
BENCHMARK_CAPTURE(BM_ListFilter, AName, "müller 12345")->Apply(sizes);
BENCHMARK_CAPTURE(BM_ListFilter, Nothing, "xyz")->Apply(sizes);
BENCHMARK_CAPTURE(BM_ListCount, OneCharacter, "m")->Apply(sizes);
BENCHMARK_CAPTURE(BM_ListCount, AWord, "müller")->Apply(sizes);
BENCHMARK(BM_ListDown)->Apply(sizes);
BENCHMARK(BM_ListPageDown)->Apply(sizes);
BENCHMARK(BM_SearchIndexBuild)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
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
      if (small == bySize.end() || large == bySize.end() || isListBenchmark(name)) continue;
      const double ratio = large->second / small->second;
      const double target = name.rfind("BM_SearchIndex", 0) != 0 && name.rfind("BM_Search", 0) == 0
                                ? kSearchRatioTarget
                                : kRatioTarget;
      char line[160];
      std::snprintf(line, sizeof line, "%-26s %11.2f %15.2f %7.2f", name.c_str(), small->second,
                    large->second, ratio);
      out << line;
      if (ratio > target) out << "  over " << target << "x";
      out << "\n";
    }
    printList(out);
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

  static bool isListBenchmark(const std::string& name) {
    return name.rfind("BM_List", 0) == 0 || name == "BM_SearchIndexBuild";
  }

  // The record list's figures, which grow with the matches rather than the
  // table: each against its target at a million, and the ratio to a
  // thousand.
  void printList(std::ostream& out) const {
    const auto at = [&](const std::string& name, std::int64_t n) {
      const auto found = times_.find(name);
      if (found == times_.end() || !found->second.count(n)) return 0.0;
      return found->second.at(n);
    };
    out << "\nRecord list                    1,000 (ms)  1,000,000 (ms)   ratio  target at 1,000,000\n";
    for (const auto& [name, bySize] : times_) {
      if (!isListBenchmark(name)) continue;
      const double small = at(name, kSmall) / (name == "BM_SearchIndexBuild" ? 1 : 1000);
      const double large = at(name, kLarge) / (name == "BM_SearchIndexBuild" ? 1 : 1000);
      std::string target;
      if (name.rfind("BM_ListFilter/", 0) == 0) {
        target = large < kKeyTargetMilliseconds ? "under 16 ms: met" : "under 16 ms: NOT met";
      } else if (name == "BM_ListDown") {
        const double next = at("BM_Next", kLarge) / 1000;
        char line[80];
        std::snprintf(line, sizeof line, "Next takes %.4f ms: %.1fx", next, next > 0 ? large / next : 0);
        target = line;
      }
      char line[200];
      std::snprintf(line, sizeof line, "%-30s %11.3f %15.3f %7.1f  %s\n", name.c_str(), small, large,
                    small > 0 ? large / small : 0, target.c_str());
      out << line;
    }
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
  for (const std::int64_t n : {kSmall, kLarge})
    fs::copy_file(kivoran::bench::cachedIndexedTable(dataDirectory(), n), workingIndexedTable(n),
                  fs::copy_options::overwrite_existing);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(reporter.GetOutputStream());
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(diskFolder(), ignored);
  return 0;
}
