// SPDX-License-Identifier: MIT
// The sub-commands at volume, each beside what SQLite itself does with the
// same rows in the same run (the floor), at 10,000 and at 1,000,000 records:
//
//  - import of CSV into a new data file: the floor inserts the rows, already
//    split at their commas, into a table of the same columns and text order
//    and makes the six indexes after them, in one transaction, as the sqlite3
//    shell's .import would; into a table that has rows (of other people),
//    the same inserts with the indexes in place. The records there imported
//    again, and vCard imports, have no floor.
//  - export as CSV: the floor walks the same index and writes each row with
//    the shell's quoting; as vCards, it makes each card with SQL's printf()
//    over the same walk joined with the UIDs.
//  - check: the floor is SQLite's integrity check of a copy of the same
//    file (UIDs and search index included) whose schema declares no text
//    order, so that every comparison is SQLite's own memcmp: the work of
//    the check without the cost of the order this file format is sorted
//    by. (The generated values sort the same bytewise, so the copy's
//    indexes are in order.)
//
// Each job is timed once at a million (its best of three at 10,000), with the
// process's peak resident memory. The table gives records a second, the
// ratio to the floor, the ratio of the rate at 10,000 to the rate at a
// million (flat: within 1.2), and each target.
#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/generated_tables.h"
#include "commands/check_data_file.h"
#include "commands/contact_folder.h"
#include "commands/export_contacts.h"
#include "commands/export_output.h"
#include "commands/import_contacts.h"
#include "formats/contact_csv.h"
#include "store/card_identities.h"
#include "store/people_table.h"
#include "store/search_index.h"
#include "store/text_compare.h"

namespace {

namespace fs = std::filesystem;
using kivoran::commands::ContactFolder;
using kivoran::commands::ContactFormat;

const std::string kSettings = "\"Name\",\"Phone\",\"Notes\",\"City\",\"Zip\",\"Field #6\",\"LPT1\"\r\n";

fs::path dataDirectory() { return KIVORAN_BENCH_DATA_DIR; }

void check(int code, sqlite3* db) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
    throw std::runtime_error(sqlite3_errmsg(db));
}

void exec(sqlite3* db, const std::string& sql) {
  check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

// ---------------------------------------------------------------- measuring

// The process's resident memory at its peak since the last reset, from
// Linux's VmHWM; 0 where the system does not tell.
double peakResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;  // in kB
  }
  return 0;
}

// Makes the peak start again from the memory resident now, after handing
// back what earlier jobs freed.
void resetPeakResident() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

struct Figure {
  double seconds = 0;
  double peakMegabytes = 0;
};

// Runs prepare (untimed) and job, the best of `times`.
Figure measure(int times, const std::function<void()>& prepare, const std::function<void()>& job) {
  Figure best{1e30, 0};
  for (int i = 0; i < times; ++i) {
    if (prepare) prepare();
    resetPeakResident();
    const auto start = std::chrono::steady_clock::now();
    job();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best.seconds = std::min(best.seconds, seconds);
    best.peakMegabytes = std::max(best.peakMegabytes, peakResidentMegabytes());
  }
  return best;
}

// ---------------------------------------------------------------- the files

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

fs::path freshFolder(const std::string& name) {
  const fs::path folder = dataDirectory() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  writeFile(folder / "KIVORAN.CFG", kSettings);
  return folder;
}

// Made once and kept in the build folder, like the generated tables.
fs::path cached(const std::string& name, const std::function<void(const fs::path&)>& make) {
  const fs::path path = dataDirectory() / name;
  if (!fs::exists(path)) {
    std::cerr << "Making " << path << "...\n";
    const fs::path partial = path.string() + ".partial";
    fs::remove(partial);
    make(partial);
    fs::rename(partial, path);
  }
  return path;
}

// The generated cards as the CSV an export writes.
fs::path csvOfCards(std::int64_t n) {
  return cached("cards-" + std::to_string(n) + ".csv", [n](const fs::path& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "Name,Phone,Notes,City,Zip,Field #6\r\n";
    for (std::int64_t i = 0; i < n; ++i) {
      const std::array<std::string, 6> fields = kivoran::bench::cardFields(static_cast<std::uint64_t>(i));
      out << kivoran::records::writeCsvRow({fields.begin(), fields.end()});
    }
  });
}

// Other people: the generated cards, each name with a word more, so that
// none is a record of the generated table.
fs::path csvOfOtherCards(std::int64_t n) {
  return cached("other-cards-" + std::to_string(n) + ".csv", [n](const fs::path& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "Name,Phone,Notes,City,Zip,Field #6\r\n";
    for (std::int64_t i = 0; i < n; ++i) {
      std::array<std::string, 6> fields = kivoran::bench::cardFields(static_cast<std::uint64_t>(i));
      fields[0] += " Jr";
      out << kivoran::records::writeCsvRow({fields.begin(), fields.end()});
    }
  });
}

// The generated table with what a card file in use has beside it: a UID
// for every record and the search index.
fs::path companionTable(std::int64_t n) {
  return cached("people-" + std::to_string(n) + "-companions.mdb", [n](const fs::path& path) {
    fs::copy_file(kivoran::bench::cachedTable(dataDirectory(), n), path);
    kivoran::records::PeopleTable table;
    table.open(path);
    table.inOneTransaction([&] {
      table.cards().giveUidsToAll();
      table.search().build();
    });
  });
}

// Its cards, as the export writes them.
fs::path vcardsOfCards(std::int64_t n) {
  return cached("cards-" + std::to_string(n) + ".vcf", [n](const fs::path& path) {
    const fs::path folder = freshFolder("vcards");
    fs::copy_file(companionTable(n), folder / "KIVORAN.MDB");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    kivoran::commands::exportContacts(ContactFolder(folder), {ContactFormat::kVcard, 1, std::nullopt}, out);
    fs::remove_all(folder);
  });
}

// The companion table with the text order taken out of its schema.
fs::path floorCopy(std::int64_t n) {
  return cached("people-" + std::to_string(n) + "-floor.mdb", [n](const fs::path& path) {
    fs::copy_file(companionTable(n), path);
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db);
    exec(db,
         "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, ' COLLATE KIVORAN_TEXT', "
         "'') "
         "WHERE name = 'People'; PRAGMA writable_schema = OFF");
    sqlite3_close(db);
  });
}

// ---------------------------------------------------------------- the floors

sqlite3* openFloor(const fs::path& path, int flags) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr), db);
  check(kivoran::records::registerTextCollation(db), db);
  return db;
}

// The rows of the CSV, split at commas (the generated cards hold none),
// inserted in one transaction.
void insertCsvRows(sqlite3* db, const fs::path& csv) {
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO People VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &insert, nullptr),
        db);
  std::ifstream in(csv, std::ios::binary);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t from = 0;
    for (int column = 1; column <= 6; ++column) {
      const std::size_t comma = std::min(line.find(',', from), line.size());
      sqlite3_bind_text(insert, column, line.data() + from, static_cast<int>(comma - from), SQLITE_STATIC);
      from = comma + 1;
    }
    check(sqlite3_step(insert), db);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
}

void floorImportNew(const fs::path& file, const fs::path& csv) {
  sqlite3* db = openFloor(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  exec(db, "PRAGMA synchronous = EXTRA; PRAGMA cache_size = -16384; BEGIN");
  std::string columns;
  for (const std::string_view column : kivoran::records::kPeopleColumns)
    columns += (columns.empty() ? "" : ", ") + std::string(column) + " TEXT NOT NULL COLLATE KIVORAN_TEXT";
  exec(db, "CREATE TABLE People (" + columns + ")");
  insertCsvRows(db, csv);
  for (const auto& index : kivoran::records::kPeopleIndexes)
    exec(db, "CREATE INDEX " + std::string(index.name) + " ON People (" + std::string(index.column) + ")");
  exec(db, "COMMIT");
  sqlite3_close(db);
}

void floorImportInto(const fs::path& file, const fs::path& csv) {
  sqlite3* db = openFloor(file, SQLITE_OPEN_READWRITE);
  exec(db, "PRAGMA synchronous = EXTRA; PRAGMA cache_size = -65536; BEGIN");
  insertCsvRows(db, csv);
  exec(db, "COMMIT");
  sqlite3_close(db);
}

void writeOut(int fd, std::string& text) {
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("cannot write");
  text.clear();
}

// Each row as the sqlite3 shell's -csv writes it.
void floorExportCsv(const fs::path& file, int fd) {
  sqlite3* db = openFloor(file, SQLITE_OPEN_READONLY);
  sqlite3_stmt* walk = nullptr;
  check(sqlite3_prepare_v2(
            db, "SELECT Nam, Tel, Notes, F4, F5, F6 FROM People INDEXED BY NamIndex ORDER BY Nam, rowid", -1,
            &walk, nullptr),
        db);
  std::string text;
  while (sqlite3_step(walk) == SQLITE_ROW) {
    for (int column = 0; column < 6; ++column) {
      const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(walk, column));
      const std::string_view cell(value, static_cast<std::size_t>(sqlite3_column_bytes(walk, column)));
      if (column > 0) text += ',';
      if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        text += cell;
      } else {
        text += '"';
        for (const char c : cell) (c == '"' ? text += "\"\"" : text += c);
        text += '"';
      }
    }
    text += "\r\n";
    if (text.size() >= kivoran::commands::ExportOutput::kBufferBytes) writeOut(fd, text);
  }
  writeOut(fd, text);
  sqlite3_finalize(walk);
  sqlite3_close(db);
}

// Each card made by SQL's printf() in the walk.
void floorExportVcard(const fs::path& file, int fd) {
  sqlite3* db = openFloor(file, SQLITE_OPEN_READONLY);
  sqlite3_stmt* walk = nullptr;
  check(sqlite3_prepare_v2(
            db,
            "SELECT printf('BEGIN:VCARD\r\nVERSION:4.0\r\nFN:%s\r\nUID:%s\r\nTEL:%s\r\n"
            "NOTE:%s\r\nX-KIVORAN-FIELD4;X-NAME=City:%s\r\nX-KIVORAN-FIELD5;X-NAME=Zip:%s\r\n"
            "END:VCARD\r\n', p.Nam, c.uid, p.Tel, p.Notes, p.F4, p.F5) "
            "FROM People AS p INDEXED BY NamIndex LEFT JOIN KivoranCards AS c ON c.record = p.rowid "
            "ORDER BY p.Nam, p.rowid",
            -1, &walk, nullptr),
        db);
  std::string text;
  while (sqlite3_step(walk) == SQLITE_ROW) {
    text.append(reinterpret_cast<const char*>(sqlite3_column_text(walk, 0)),
                static_cast<std::size_t>(sqlite3_column_bytes(walk, 0)));
    if (text.size() >= kivoran::commands::ExportOutput::kBufferBytes) writeOut(fd, text);
  }
  writeOut(fd, text);
  sqlite3_finalize(walk);
  sqlite3_close(db);
}

void floorCheck(const fs::path& file) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr), db);
  sqlite3_stmt* integrity = nullptr;
  check(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &integrity, nullptr), db);
  std::string verdict;
  while (sqlite3_step(integrity) == SQLITE_ROW)
    verdict += reinterpret_cast<const char*>(sqlite3_column_text(integrity, 0));
  sqlite3_finalize(integrity);
  sqlite3_close(db);
  if (verdict != "ok") throw std::runtime_error("the floor copy is not sound: " + verdict);
}

// ---------------------------------------------------------------- the jobs

// An export to a file of the build folder, as `kivoran export > file` runs.
template <class Write>
void toFile(const fs::path& path, Write&& write) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  write(fd);
  ::close(fd);
}

struct Row {
  std::string job;
  std::int64_t n;
  Figure ours;
  std::optional<Figure> floor;
};

std::vector<Row> runAt(std::int64_t n) {
  const int times = n <= 10000 ? 3 : 1;
  const std::string size = std::to_string(n);
  const fs::path csv = csvOfCards(n), vcf = vcardsOfCards(n), others = csvOfOtherCards(n);
  const fs::path table = kivoran::bench::cachedTable(dataDirectory(), n);
  const fs::path companions = companionTable(n), floor = floorCopy(n);
  const fs::path folder = dataDirectory() / ("exchange-" + size);
  const fs::path out = dataDirectory() / ("exchange-" + size + ".out");
  const auto emptyFolder = [&] { freshFolder("exchange-" + size); };
  const auto folderWith = [&](const fs::path& file) {
    return [&, file] {
      emptyFolder();
      fs::copy_file(file, folder / "KIVORAN.MDB");
    };
  };
  const auto import = [&](const fs::path& file) {
    return [&, file] {
      kivoran::commands::ImportInput input = kivoran::commands::ImportInput::file(file);
      kivoran::commands::importContacts(ContactFolder(folder), input);
    };
  };
  const auto exportAs = [&](ContactFormat format) {
    return [&, format] {
      toFile(out, [&](int fd) {
        kivoran::commands::ExportOutput output(fd);
        kivoran::commands::exportContacts(ContactFolder(folder), {format, 1, std::nullopt}, output);
      });
    };
  };

  std::vector<Row> rows;
  rows.push_back({"import CSV into a new data file", n, measure(times, emptyFolder, import(csv)),
                  measure(times, emptyFolder, [&] { floorImportNew(folder / "KIVORAN.MDB", csv); })});
  rows.push_back(
      {"import vCard into a new data file", n, measure(times, emptyFolder, import(vcf)), std::nullopt});
  // Other people, each looked for among the records there and added.
  rows.push_back(
      {"import CSV into a table that has rows", n, measure(times, folderWith(table), import(others)),
       measure(times, folderWith(table), [&] { floorImportInto(folder / "KIVORAN.MDB", others); })});
  // The records there, each known again and left as it is.
  rows.push_back({"import CSV of the records there again", n, measure(times, folderWith(table), import(csv)),
                  std::nullopt});
  rows.push_back({"import vCard into a table that has rows", n,
                  measure(times, folderWith(table), import(vcf)), std::nullopt});
  folderWith(companions)();
  rows.push_back(
      {"export CSV", n, measure(times, nullptr, exportAs(ContactFormat::kCsv)),
       measure(times, nullptr, [&] { toFile(out, [&](int fd) { floorExportCsv(companions, fd); }); })});
  rows.push_back(
      {"export vCard", n, measure(times, nullptr, exportAs(ContactFormat::kVcard)),
       measure(times, nullptr, [&] { toFile(out, [&](int fd) { floorExportVcard(companions, fd); }); })});
  rows.push_back({"check", n,
                  measure(times, nullptr,
                          [&] {
                            if (!kivoran::commands::checkDataFile(ContactFolder(folder), false).sound())
                              throw std::runtime_error("the generated table does not pass check");
                          }),
                  measure(times, nullptr, [&] { floorCheck(floor); })});
  // The check's two parts, for the record.
  kivoran::records::PeopleTable opened;
  opened.open(folder / "KIVORAN.MDB");
  rows.push_back({"  of which the integrity check", n,
                  measure(times, nullptr, [&] { opened.integrityCheck(); }), std::nullopt});
  rows.push_back({"  of which UIDs and search index", n,
                  measure(times, nullptr, [&] { opened.tallyCompanions(); }), std::nullopt});
  opened.close();
  fs::remove_all(folder);
  fs::remove(out);
  return rows;
}

struct Target {
  std::string_view job;
  double recordsPerSecond;  // 0: none
  double floorTimeRatio;    // the most time against the floor's; 0: none
  double peakMegabytes;
};
constexpr Target kTargets[] = {
    {"import CSV into a new data file", 300000, 0, 50},
    {"import vCard into a new data file", 200000, 0, 50},
    {"import CSV into a table that has rows", 300000, 0, 50},
    {"import vCard into a table that has rows", 200000, 0, 50},
    {"export CSV", 1200000, 0, 30},
    {"export vCard", 700000, 0, 30},
    {"check", 0, 1.3, 30},
};

void printTable(const std::vector<Row>& small, const std::vector<Row>& large) {
  std::printf("\n%-40s %8s %11s %8s %11s %8s %7s %6s %6s  %s\n", "job", "records", "Kivoran/s", "peak MB",
              "floor/s", "floor MB", "speed", "mem", "flat", "targets");
  for (std::size_t i = 0; i < large.size(); ++i) {
    for (const Row* row : {&small[i], &large[i]}) {
      const double rate = static_cast<double>(row->n) / row->ours.seconds;
      std::string floorRate = "-", floorMemory = "-", speed = "-", memory = "-";
      char cell[64];
      double timeRatio = 0;
      if (row->floor) {
        const double floor = static_cast<double>(row->n) / row->floor->seconds;
        std::snprintf(cell, sizeof cell, "%.0fk", floor / 1000);
        floorRate = cell;
        std::snprintf(cell, sizeof cell, "%.1f", row->floor->peakMegabytes);
        floorMemory = cell;
        std::snprintf(cell, sizeof cell, "%.2fx", rate / floor);
        speed = cell;
        std::snprintf(cell, sizeof cell, "%.0fx",
                      row->ours.peakMegabytes / std::max(row->floor->peakMegabytes, 0.1));
        memory = cell;
        timeRatio = row->ours.seconds / row->floor->seconds;
      }
      std::string flat = "-";
      if (row == &large[i]) {
        std::snprintf(cell, sizeof cell, "%.2f",
                      (static_cast<double>(small[i].n) / small[i].ours.seconds) / rate);
        flat = cell;
      }
      std::string verdict;
      for (const Target& target : kTargets) {
        if (target.job != row->job || row != &large[i]) continue;
        const auto mark = [&](bool met, const std::string& what) {
          verdict += what + (met ? " met; " : " MISSED; ");
        };
        if (target.recordsPerSecond > 0)
          mark(rate >= target.recordsPerSecond,
               ">= " + std::to_string(static_cast<int>(target.recordsPerSecond / 1000)) + "k/s");
        if (target.floorTimeRatio > 0) {
          std::snprintf(cell, sizeof cell, "time %.2fx floor <= %.1fx", timeRatio, target.floorTimeRatio);
          mark(timeRatio <= target.floorTimeRatio, cell);
        }
        std::snprintf(cell, sizeof cell, "< %.0f MB", target.peakMegabytes);
        mark(row->ours.peakMegabytes < target.peakMegabytes, cell);
        const double flatness = (static_cast<double>(small[i].n) / small[i].ours.seconds) / rate;
        mark(flatness <= 1.2, "flat");
      }
      std::printf("%-40s %8lld %10.0fk %8.1f %11s %8s %7s %6s %6s  %s\n", row->job.c_str(),
                  static_cast<long long>(row->n), rate / 1000, row->ours.peakMegabytes, floorRate.c_str(),
                  floorMemory.c_str(), speed.c_str(), memory.c_str(), flat.c_str(), verdict.c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A smaller second size for a quick look: kivoran_exchange_bench 100000.
  const std::int64_t large = argc > 1 ? std::stoll(argv[1]) : 1000000;
  try {
    const std::vector<Row> small = runAt(10000);
    const std::vector<Row> big = runAt(large);
    printTable(small, big);
  } catch (const std::exception& failure) {
    std::cerr << "exchange_bench: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
