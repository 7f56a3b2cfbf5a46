// SPDX-License-Identifier: MIT
#include "commands/contact_folder.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/failure.h"
#include "base/file_lookup.h"
#include "services/settings_file.h"
#include "store/data_file_failure.h"

namespace kivoran::commands {

namespace fs = std::filesystem;

// Finds a folder's settings and data files and hands them to the commands, with failures worded
// for the user. Only the folder and the time-out are kept: each call looks its file up again, so a
// file that appears later is found. Failures while opening pass through namingDataFile here; those
// thrown later, while a table is in use, are passed through it by the commands.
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
    // The bare reason goes along as the third argument, without the file name.
    throw Failure(failure.number(), file->filename().string() + ": " + reason, reason);
  }
  // Takes only as many values as there are names; what follows them in the settings is left out.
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
    // From /home/ann, "." becomes "/home/ann/", which has no file name, and its parent is
    // "/home/ann".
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
  if (failure.number() != error::kDatabase) return failure;
  if (records::isDataFileInUse(failure))
    return Failure(failure.number(), std::string(records::kDataFileInUse), failure.reason());
  // A text that begins with the file's name (in any case) names it already.
  const std::string_view text = failure.what();
  // The longer-than test keeps text[nameLength] in range. The mark after the name must be a colon
  // or a space, so a longer name that merely starts alike still gets the prefix.
  const std::size_t nameLength = records::kDataFileName.size();
  if (text.size() > nameLength && equalsIgnoringCase(text.substr(0, nameLength), records::kDataFileName) &&
      (text[nameLength] == ':' || text[nameLength] == ' '))
    return failure;
  return Failure(failure.number(), std::string(records::kDataFileName) + ": " + failure.what(),
                 failure.reason());
}

}  // namespace kivoran::commands
