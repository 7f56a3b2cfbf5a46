// SPDX-License-Identifier: MIT
// The size of the search index on cards as a phone exports them: a table
// of records each kept with its card (a name in parts, two or three
// phones, one or two addresses, some longer than a field, a postal
// address, a birthday, an organisation, now and then a note and a small
// photo), its six fields filled from the card as an import fills them. The index is built twice on copies of
// it:
//  - over the six fields alone, as the index was before it held the cards
//    (its text made here as it was then: each field folded, the words
//    marked), in a table of the same kind;
//  - as it is built now: the fields, every value of each card not among
//    them, and the digits of every number.
// Each size is what building it added to the file. The index may grow to
// no more than twice the first.
//
//   search_index_size_bench [records]
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/generated_tables.h"
#include "formats/card_search_values.h"
#include "store/card_identities.h"
#include "store/people_table.h"
#include "store/search_index.h"
#include "store/text_compare.h"

namespace {

namespace fs = std::filesystem;
using namespace kivoran;

constexpr std::int64_t kDefaultRecords = 100'000;
constexpr double kMostGrowth = 2.0;

const char* const kStreets[] = {"Hauptstraße", "Long Meadow Lane", "Rue de la République", "Østergade",
                                "Calle Mayor"};
const char* const kCities[] = {"Berlin", "Springfield", "Lyon", "København", "Madrid"};

// Person i, as a phone holds it.
struct Person {
  std::string name, cell, work, home, mail, workMail, street, postcode, city, birthday, organisation, note;
  bool photo = false;
};

Person person(std::uint64_t i) {
  const std::uint64_t h = bench::mix(i);
  const std::string n = std::to_string(i);
  Person p;
  const std::array<std::string, 6> generated = bench::cardFields(i);
  p.name = generated[0];
  p.cell = "+49 171 " + std::to_string(1000000 + h % 9000000);
  p.work = "+1 555 " + std::to_string(1000 + (h >> 4) % 9000);
  if (h % 3 == 0) p.home = "+49 30 " + std::to_string(100000 + (h >> 8) % 900000);
  p.mail = h % 4 == 0 ? "firstname.middlename.lastname" + n + "@longprovider.example.org"
                      : "person" + n + "@example.com";
  if (h % 2 == 0) p.workMail = "p" + n + "@work.example";
  p.street = std::to_string(1 + h % 200) + " " + kStreets[h % 5];
  p.postcode = std::to_string(10000 + (h >> 12) % 90000);
  p.city = kCities[(h >> 20) % 5];
  p.birthday =
      "19" + std::to_string(50 + h % 50) + "-0" + std::to_string(1 + h % 9) + "-1" + std::to_string(h % 10);
  p.organisation = "Company " + std::to_string((h >> 24) % 5000);
  if (h % 5 == 0) p.note = "met at the conference in " + std::string(kCities[(h >> 28) % 5]);
  p.photo = h % 10 == 0;
  return p;
}

std::string cardOf(const Person& p, std::uint64_t i) {
  std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + p.name + "\r\nN:" + p.name + ";;;;\r\n";
  card += "TEL;TYPE=CELL:" + p.cell + "\r\nTEL;TYPE=WORK:" + p.work + "\r\n";
  if (!p.home.empty()) card += "TEL;TYPE=HOME:" + p.home + "\r\n";
  card += "EMAIL;TYPE=HOME:" + p.mail + "\r\n";
  if (!p.workMail.empty()) card += "EMAIL;TYPE=WORK:" + p.workMail + "\r\n";
  card += "ADR;TYPE=home:;;" + p.street + ";" + p.city + ";;" + p.postcode + ";\r\n";
  card += "BDAY:" + p.birthday + "\r\nORG:" + p.organisation + "\r\n";
  if (!p.note.empty()) card += "NOTE:" + p.note + "\r\n";
  if (p.photo) card += "PHOTO;ENCODING=b;TYPE=JPEG:" + std::string(2000, 'Q') + "\r\n";
  return card + "UID:urn:uuid:" + std::to_string(i) + "\r\nEND:VCARD\r\n";
}

// The six fields as an import of the card fills them (Name, Mobile,
// E-mail, Street, City, Notes), each cut at 35 characters.
std::array<std::string, 6> fieldsOf(const Person& p) {
  std::array<std::string, 6> fields = {
      p.name, p.cell, p.mail, p.street, p.postcode + " " + p.city, p.note.empty() ? p.organisation : p.note};
  for (std::string& field : fields) field = field.substr(0, 35);
  return fields;
}

void makeTable(const fs::path& path, std::int64_t records) {
  records::PeopleTable table;
  table.createFilled(path, [&] {
    for (std::int64_t i = 0; i < records; ++i) {
      const std::array<std::string, 6> fields = fieldsOf(person(static_cast<std::uint64_t>(i)));
      table.insertStored({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
    }
  });
  table.inOneTransaction([&] {
    for (std::int64_t i = 0; i < records; ++i) {
      records::CardIdentity identity;
      identity.uid = "urn:uuid:" + std::to_string(i);
      identity.card = cardOf(person(static_cast<std::uint64_t>(i)), static_cast<std::uint64_t>(i));
      table.cards().keep(i + 1, identity);
    }
  });
}

std::int64_t fileBytes(const fs::path& path) { return static_cast<std::int64_t>(fs::file_size(path)); }

// The index as it was: the six fields folded, words marked.
std::string fieldsOnlyText(const records::SearchFields& fields) {
  std::string text;
  for (const std::string& field : fields) {
    text += "\x01\x01";
    for (const char c : records::foldForSearch(field)) {
      text += c;
      if (c == ' ') text += "\x01\x01";
    }
    text += '\x1F';
  }
  return text;
}

void execute(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
    throw std::runtime_error(error ? error : "sqlite failed");
}

sqlite3* openWithOrder(const fs::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path.string());
  records::registerTextCollation(db);
  return db;
}

void vacuum(const fs::path& path) {
  sqlite3* db = openWithOrder(path);
  execute(db, "VACUUM");
  sqlite3_close(db);
}

void buildFieldsOnly(const fs::path& path) {
  sqlite3* db = openWithOrder(path);
  execute(
      db,
      "BEGIN; CREATE VIRTUAL TABLE KivoranSearch USING fts5(text, tokenize = 'trigram case_sensitive 1')");
  sqlite3_stmt* walk = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid, Nam, Tel, Notes, F4, F5, F6 FROM People", -1, &walk, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO KivoranSearch (rowid, text) VALUES (?1, ?2)", -1, &insert, nullptr);
  records::SearchFields fields;
  while (sqlite3_step(walk) == SQLITE_ROW) {
    for (int n = 0; n < 6; ++n)
      fields[static_cast<std::size_t>(n)] = reinterpret_cast<const char*>(sqlite3_column_text(walk, n + 1));
    const std::string text = fieldsOnlyText(fields);
    sqlite3_bind_int64(insert, 1, sqlite3_column_int64(walk, 0));
    sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(walk);
  sqlite3_finalize(insert);
  execute(db, "COMMIT; VACUUM");
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t records = argc > 1 ? std::atoll(argv[1]) : kDefaultRecords;
  const fs::path folder = fs::temp_directory_path() / ("kivoran-index-size-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  records::installCardSearch();
  const fs::path base = folder / "cards.mdb";
  makeTable(base, records);
  vacuum(base);
  const std::int64_t without = fileBytes(base);
  const fs::path before = folder / "fields-only.mdb";
  const fs::path now = folder / "every-value.mdb";
  fs::copy_file(base, before);
  fs::copy_file(base, now);
  buildFieldsOnly(before);
  {
    records::PeopleTable table;
    table.open(now);
    table.search().build();
  }
  vacuum(now);
  const double fieldsOnly = static_cast<double>(fileBytes(before) - without);
  const double everyValue = static_cast<double>(fileBytes(now) - without);
  const double growth = everyValue / fieldsOnly;
  std::printf(
      "search index of %lld phone cards: six fields %.1f MB, every value %.1f MB: %.2f times (at most "
      "%.1f)\n",
      static_cast<long long>(records), fieldsOnly / 1e6, everyValue / 1e6, growth, kMostGrowth);
  if (std::getenv("KIVORAN_KEEP_BENCH") == nullptr) fs::remove_all(folder);
  return growth <= kMostGrowth ? 0 : 1;
}
