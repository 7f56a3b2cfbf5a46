// SPDX-License-Identifier: MIT
#include "sync_model/sync_sides.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "store/card_identities.h"
#include "store/people_record.h"

namespace kivoran::testing::sync {

namespace fs = std::filesystem;

namespace {

// Record fields count from 1 and Fields from 0, so field n takes fields[n - 1]: field 1 is
// fields[0].
records::PeopleRecord recordOf(const Fields& fields) {
  records::PeopleRecord record;
  for (int n = 1; n <= records::PeopleRecord::kFieldCount; ++n)
    record.setField(n, fields[static_cast<std::size_t>(n - 1)]);
  return record;
}

// updateCurrent and deleteCurrent act on the record the table stands on, so a failed move must
// throw here and never reach them.
void openAt(records::PeopleTable& table, const fs::path& dataFile, records::RecordId id) {
  table.open(dataFile);
  if (!table.moveTo(id)) throw std::runtime_error("record " + std::to_string(id.value) + " is gone");
}

}  // namespace

std::vector<Row> readRows(const fs::path& dataFile) {
  records::PeopleTable table;
  table.open(dataFile);
  // The map puts the rows in the order of their ids, whatever order forEachInOrder visits them in.
  std::map<records::RecordId, Row> rows;
  table.forEachInOrder(1, [&](records::RecordId id, const records::PeopleTable::StoredFields& fields) {
    Row row{id, fields, "", ""};
    // A record without an identity keeps an empty uid and an empty kept card in its row.
    if (const std::optional<records::CardIdentity> identity = table.cards().of(id.value)) {
      row.uid = identity->uid;
      row.kept = identity->card;
    }
    rows.emplace(id, std::move(row));
  });
  std::vector<Row> out;
  for (auto& [id, row] : rows) out.push_back(std::move(row));
  return out;
}

records::RecordId addRecord(const fs::path& dataFile, const Fields& fields) {
  records::PeopleTable table;
  table.open(dataFile);
  return table.insert(recordOf(fields));
}

void changeRecord(const fs::path& dataFile, records::RecordId id, const Fields& fields) {
  records::PeopleTable table;
  openAt(table, dataFile, id);
  table.updateCurrent(recordOf(fields));
}

void deleteRecord(const fs::path& dataFile, records::RecordId id) {
  records::PeopleTable table;
  openAt(table, dataFile, id);
  table.deleteCurrent();
}

Shots shootFolder(const fs::path& dir) {
  Shots shots;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    struct stat status {};
    // lstat looks at a link itself, not at its target; an entry it cannot look at is left out.
    if (::lstat(entry.path().c_str(), &status) != 0) continue;
    Shot shot;
    shot.link = S_ISLNK(status.st_mode);
    // For a link the bytes are the path it points to; the content behind it is not read.
    shot.bytes = shot.link ? fs::read_symlink(entry.path()).string() : readBytes(entry.path());
    shot.inode = status.st_ino;
    shot.mtime = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    shots.emplace(entry.path().filename().string(), std::move(shot));
  }
  return shots;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flush brings a write error out while it can still be thrown; the close in the destructor
  // would report nothing.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace kivoran::testing::sync
