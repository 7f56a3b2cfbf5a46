// SPDX-License-Identifier: MIT
#include "commands/contact_folder.h"

#include <algorithm>

#include "base/failure.h"
#include "base/file_lookup.h"
#include "services/settings_file.h"

namespace kivoran::commands {

namespace fs = std::filesystem;

ContactFolder::ContactFolder(fs::path dir, std::chrono::milliseconds busyTimeout)
    : dir_(std::move(dir)), busyTimeout_(busyTimeout) {}

records::ContactFieldNames ContactFolder::fieldNames() const {
  records::ContactFieldNames names;
  const std::optional<fs::path> file = findFileIgnoringCase(kSettingsFileName, dir_);
  if (!file) {
    std::copy(kDefaultFieldNames.begin(), kDefaultFieldNames.end(), names.begin());
    return names;
  }
  SettingsValues values;
  try {
    values = readSettingsFile(*file);
  } catch (const Failure& failure) {
    const std::string reason = failure.number() == error::kInputPastEnd
                                   ? "setup file corrupted (fewer than seven values)"
                                   : failure.reason();
    throw Failure(failure.number(), file->filename().string() + ": " + reason, reason);
  }
  std::copy_n(values.begin(), names.size(), names.begin());
  return names;
}

std::optional<fs::path> ContactFolder::dataFile() const {
  return findFileIgnoringCase(records::kDataFileName, dir_);
}

void ContactFolder::open(records::PeopleTable& table,
                         const records::PeopleTable::OpenOptions& options) const {
  const std::optional<fs::path> file = dataFile();
  if (!file) {
    fs::path where = fs::absolute(dir_).lexically_normal();
    if (!where.has_filename()) where = where.parent_path();  // no trailing "/" from "."
    throw Failure(error::kFileNotFound,
                  "no data file " + std::string(records::kDataFileName) + " in " + where.string());
  }
  try {
    table.open(*file, options);
  } catch (const Failure& failure) {
    throw namingDataFile(failure);
  }
}

Failure namingDataFile(const Failure& failure) {
  const std::string prefix = std::string(records::kDataFileName) + ": ";
  if (failure.number() != error::kDatabase || std::string_view(failure.what()).starts_with(prefix))
    return failure;
  return Failure(failure.number(), prefix + failure.what(), failure.reason());
}

}  // namespace kivoran::commands
