// SPDX-License-Identifier: MIT
// Making a new data file: built under a hidden name, moved into place whole.
#include <sqlite3.h>
#include <sys/stat.h>

#include "base/failure.h"
#include "base/files.h"
#include "store/people_table_impl.h"
#include "store/text_compare.h"

namespace kivoran::records {

namespace fs = std::filesystem;
using namespace sqlite;

namespace detail {

void stampTextOrderVersion(sqlite3* db) {
  execute(db, "PRAGMA user_version = " + std::to_string(kTextCollationVersion));
}

}  // namespace detail

using detail::columnSlot;
using detail::openConnection;
using detail::stampTextOrderVersion;

void PeopleTable::Impl::buildNewFile(PeopleTable& table, const fs::path& path,
                                     const std::function<void()>& fill) {
  db = openConnection(path, busyTimeout, false);
  cards = std::make_unique<CardIdentities>(db.get());
  search = std::make_unique<SearchIndex>(db.get());
  cards->onKept([index = search.get()](std::int64_t record) { index->refresh(record); });
  execute(db.get(), "BEGIN IMMEDIATE");
  holdSchema(true);
  buildingNewFile = true;
  std::string columns;
  for (std::string_view column : kPeopleColumns) {
    columns += (columns.empty() ? "" : ", ") + quotedName(column) + " TEXT NOT NULL COLLATE " +
               std::string(kTextCollationName);
  }
  execute(db.get(), "CREATE TABLE " + quotedName(kPeopleTableName) + " (" + columns + ")");
  prepareRecordStatements();
  // The rows first, the indexes after them: sorting once is far cheaper
  // than keeping six indexes in order through every insert.
  fill();
  buildingNewFile = false;
  holdSchema(false);
  for (const IndexDefinition& index : kPeopleIndexes) table.createIndex(index.name, index.column);
  stampTextOrderVersion(db.get());
  execute(db.get(), "COMMIT");
}

void PeopleTable::create(const fs::path& finalPath) {
  if (!createFilled(finalPath, [this] { insert(PeopleRecord{}); })) open(finalPath);
}

bool PeopleTable::createFilled(const fs::path& finalPath, const std::function<void()>& fill) {
  bool moved = false;
  try {
    moved = createFile(finalPath, fill);
  } catch (const Failure& failure) {
    // Named as the user knows it, not by the hidden file it was built in.
    const std::string path = fs::absolute(finalPath).lexically_normal().string();
    throw Failure(failure.number(), "cannot create " + path + ": " + failure.reason(), failure.reason());
  }
  if (moved) open(finalPath);
  return moved;
}

bool PeopleTable::createFile(const fs::path& finalPath, const std::function<void()>& fill) {
  close();
  // A link or anything else of that name is left as it is, never written
  // through.
  struct stat existing {};
  if (::lstat(finalPath.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    throw Failure(error::kPathFileAccess, "not a regular file");
  TemporaryFile temporary(finalPath, 0644);
  temporary.close();  // SQLite opens it by its name
  temporary.removeCompanion("-journal");
  try {
    impl_->buildNewFile(*this, temporary.path(), fill);
  } catch (...) {
    close();
    throw;
  }
  close();
  syncPath(temporary.path());
  const bool moved = moveWithoutReplacing(temporary.path(), finalPath);
  if (moved) temporary.keep();
  syncDirectoryOf(finalPath);
  return moved;
}

void PeopleTable::createIndex(std::string_view name, std::string_view column) {
  sqlite3* db = impl_->handle();
  const std::optional<std::size_t> slot = columnSlot(column);
  if (!slot) failDatabase("no such column: " + std::string(column));
  execute(db, "CREATE INDEX " + quotedName(name) + " ON " + quotedName(kPeopleTableName) + " (" +
                  quotedName(kPeopleColumns[*slot]) + ")");
  impl_->addIndex(std::string(name), *slot);
}

}  // namespace kivoran::records
