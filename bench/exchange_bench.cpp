// The sub-commands at volume: export of 100,000 records as CSV and as
// vCards, import of 100,000 and of 1,000,000 CSV records from a file into a
// folder without a data file, each reported in records per second and held
// against its target (export at least 200,000 a second, import at least
// 50,000, and a million imported in under a minute), and the import's peak
// resident memory, held against its own (under 100 MB however large the
// file: the import streams).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>

#include "bench/generated_tables.h"
#include "commands/contact_folder.h"
#include "commands/export_contacts.h"
#include "commands/import_contacts.h"
#include "records/contact_csv.h"
#include "records/people_table.h"

namespace {

namespace fs = std::filesystem;
using kivoran::commands::ContactFolder;
using kivoran::commands::ContactFormat;

constexpr std::int64_t kHundredThousand = 100000;
constexpr std::int64_t kMillion = 1000000;
constexpr double kExportTarget = 200000;  // records a second
constexpr double kImportTarget = 50000;
constexpr double kMillionSecondsTarget = 60;
constexpr double kImportPeakTarget = 100;  // MB resident, at a million records

const std::string kSettings = "\"Name\",\"Phone\",\"Notes\",\"City\",\"Zip\",\"Field #6\",\"LPT1\"\r\n";

fs::path dataDirectory() { return KIVORAN_BENCH_DATA_DIR; }

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A folder holding the settings and, for exports, a copy of the generated
// table of n records.
fs::path folderWithSettings(const std::string& name) {
  const fs::path folder = dataDirectory() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  writeFile(folder / "KIVORAN.CFG", kSettings);
  return folder;
}

// Output that is thrown away, as to /dev/null, without the system calls.
class DiscardingBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
  int overflow(int c) override { return c; }
};

template <ContactFormat Format>
void BM_Export(benchmark::State& state) {
  const fs::path folder = folderWithSettings("export-" + std::to_string(state.range(0)));
  fs::copy_file(kivoran::bench::cachedTable(dataDirectory(), state.range(0)), folder / "KIVORAN.MDB");
  DiscardingBuffer discard;
  std::ostream out(&discard);
  std::size_t records = 0;
  for (auto _ : state) {
    records = kivoran::commands::exportContacts(ContactFolder(folder), {Format, 1, std::nullopt}, out).records;
  }
  fs::remove_all(folder);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
}

// The generated cards as the CSV an export writes, in a file written row by
// row, so that the benchmark's own memory stays small.
fs::path csvFileOfCards(const fs::path& folder, std::int64_t n) {
  const fs::path path = folder / "cards.csv";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "Name,Phone,Notes,City,Zip,Field #6\r\n";
  for (std::int64_t i = 0; i < n; ++i) {
    const std::array<std::string, 6> fields = kivoran::bench::cardFields(static_cast<std::uint64_t>(i));
    out << kivoran::records::writeCsvRow({fields.begin(), fields.end()});
  }
  return path;
}

// The process's resident memory at its peak since the last reset, from
// Linux's VmHWM; 0 where the system does not tell.
double peakResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;  // in kB
  }
  return 0;
}

// Makes the peak start again from the memory resident now.
void resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The whole import as the command runs it: the file read block by block,
// its records stored as they come in the one transaction that builds a new
// data file.
void BM_Import(benchmark::State& state) {
  const fs::path folder = folderWithSettings("import-" + std::to_string(state.range(0)));
  const fs::path csv = csvFileOfCards(folder, state.range(0));
  const ContactFolder contacts(folder);
  std::size_t records = 0;
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(folder / "KIVORAN.MDB");
    resetPeakResident();
    state.ResumeTiming();
    kivoran::commands::ImportInput input = kivoran::commands::ImportInput::file(csv);
    records = kivoran::commands::importContacts(contacts, input).imported;
    peak = std::max(peak, peakResidentMegabytes());
  }
  fs::remove_all(folder);  // a million records take 150 MB
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak MB"] = peak;
}

// The imports first, so that their peak memory holds none left by an export.
BENCHMARK(BM_Import)->Arg(kHundredThousand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Import)->Arg(kMillion)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Export<ContactFormat::kCsv>)
    ->Name("BM_ExportCsv")
    ->Arg(kHundredThousand)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Export<ContactFormat::kVcard>)
    ->Name("BM_ExportVcard")
    ->Arg(kHundredThousand)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Prints the usual table, then each rate against its target.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto rate = run.counters.find("records/s");
      if (rate == run.counters.end()) continue;
      const auto peak = run.counters.find("peak MB");
      results_.push_back({run.benchmark_name(), rate->second.value, run.GetAdjustedRealTime() / 1000,
                          peak == run.counters.end() ? 0 : peak->second.value});
    }
  }

  void printTargets(std::ostream& out) const {
    out << "\n";
    for (const Result& result : results_) {
      const bool isExport = result.name.rfind("BM_Export", 0) == 0;
      const bool million = result.name.find("/1000000") != std::string::npos;
      char line[200];
      if (million) {
        std::snprintf(line, sizeof line, "%-40s %10.0f records/s, %.1f s (target: under %.0f s: %s)",
                      result.name.c_str(), result.rate, result.seconds, kMillionSecondsTarget,
                      result.seconds < kMillionSecondsTarget ? "met" : "MISSED");
      } else {
        const double target = isExport ? kExportTarget : kImportTarget;
        std::snprintf(line, sizeof line, "%-40s %10.0f records/s (target: at least %.0f: %s)",
                      result.name.c_str(), result.rate, target, result.rate >= target ? "met" : "MISSED");
      }
      out << line << "\n";
      if (result.peakMegabytes > 0) {
        std::snprintf(line, sizeof line, "%-40s %10.1f MB peak resident (target: under %.0f MB: %s)", "",
                      result.peakMegabytes, kImportPeakTarget,
                      result.peakMegabytes < kImportPeakTarget ? "met" : "MISSED");
        out << line << "\n";
      }
    }
  }

 private:
  struct Result {
    std::string name;
    double rate;
    double seconds;  // of one iteration
    double peakMegabytes;
  };
  std::vector<Result> results_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printTargets(std::cout);
  benchmark::Shutdown();
  return 0;
}
