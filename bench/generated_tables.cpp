// SPDX-License-Identifier: MIT
#include "bench/generated_tables.h"

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string_view>

#include "store/people_table.h"
#include "store/search_index.h"
#include "store/text_compare.h"

namespace kivoran::bench {

namespace fs = std::filesystem;

namespace {

// Takes SQLITE_DONE as success too, so one check serves both the setup calls and sqlite3_step; the
// message comes from the connection's latest error.
void check(int code, sqlite3* db) {
  if (code != SQLITE_OK && code != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

// Adds cards 1..n-1 to a new table (card 0 is its blank record), in one
// transaction with syncing off: the file is renamed into the cache only
// when complete.
void fillTable(const fs::path& path, std::int64_t n) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db);
  check(records::registerTextCollation(db), db);
  check(sqlite3_exec(
            db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = OFF; PRAGMA cache_size = -1000000; BEGIN",
            nullptr, nullptr, nullptr),
        db);
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO People VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &insert, nullptr),
        db);
  for (std::int64_t i = 1; i < n; ++i) {
    const std::array<std::string, 6> fields = cardFields(static_cast<std::uint64_t>(i));
    for (int column = 0; column < 6; ++column) {
      const std::string& text = fields[static_cast<std::size_t>(column)];
      // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so fields must outlive the
      // step below. Parameters count from 1.
      sqlite3_bind_text(insert, column + 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    check(sqlite3_step(insert), db);
    // A stepped statement takes new bindings only after a reset.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

}  // namespace

// Unsigned arithmetic wraps, and every step can be inverted, so different inputs never share a
// result.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Depends on i alone. Tables already in the cache are not refreshed when these formulas change:
// delete them by hand.
std::array<std::string, 6> cardFields(std::uint64_t i) {
  static constexpr std::array<std::string_view, 16> kSurnames = {
      "Adams", "Baker", "Clark",    "Davis", "Evans",  "Fischer", "Garcia", "Hughes",
      "Ito",   "Jones", "Kowalski", "Lopez", "Müller", "Nguyen",  "Olsen",  "Pérez"};
  static constexpr std::array<std::string_view, 8> kCities = {"Aachen", "Bergen", "Cádiz", "Dublin",
                                                              "Espoo",  "Faro",   "Graz",  "Haarlem"};
  // One hash feeds several fields through different shifts. The phone is always 0 plus nine
  // digits; the year follows i itself, so card 36 gives "met 1991".
  const std::uint64_t h = mix(i);
  return {std::string(kSurnames[h % kSurnames.size()]) + " " + std::to_string((h >> 8) % 100000),
          "0" + std::to_string(100000000 + (h >> 24) % 900000000),
          "met " + std::to_string(1990 + i % 35),
          std::string(kCities[(h >> 40) % kCities.size()]),
          std::to_string((h >> 48) % 100),
          ""};
}

fs::path cachedTable(const fs::path& folder, std::int64_t n) {
  const fs::path cached = folder / ("people-" + std::to_string(n) + ".mdb");
  if (!fs::exists(cached)) {
    std::cerr << "Generating a table of " << n << " records in " << cached << "...\n";
    const fs::path partial = cached.string() + ".partial";
    // Clears what an interrupted run left behind.
    fs::remove(partial);
    records::PeopleTable table;
    table.create(partial);
    table.close();
    fillTable(partial, n);
    // Renaming comes last, so a file under the final name is a finished one.
    fs::rename(partial, cached);
  }
  return cached;
}

fs::path cachedIndexedTable(const fs::path& folder, std::int64_t n) {
  const fs::path cached = folder / ("people-" + std::to_string(n) + "-indexed.mdb");
  if (!fs::exists(cached)) {
    const fs::path partial = cached.string() + ".partial";
    // Indexes a copy, leaving the plain table as it was; copying stays outside the measured time.
    fs::copy_file(cachedTable(folder, n), partial, fs::copy_options::overwrite_existing);
    std::cerr << "Building the search index of " << n << " records in " << cached << "...\n";
    const auto start = std::chrono::steady_clock::now();
    {
      // The inner block destroys the table before the clock is read and the file renamed.
      records::PeopleTable table;
      table.open(partial);
      table.search().build();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::ofstream(folder / ("people-" + std::to_string(n) + "-indexed.seconds")) << took.count() << "\n";
    fs::rename(partial, cached);
  }
  return cached;
}

}  // namespace kivoran::bench
