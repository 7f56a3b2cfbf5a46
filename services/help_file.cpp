// SPDX-License-Identifier: MIT
#include "services/help_file.h"

#include <system_error>

#include "base/file_lookup.h"

namespace kivoran {

namespace fs = std::filesystem;

namespace {

// The data folder of the installed program: where the install puts it as
// seen from the program's own folder (../share/kivoran), so that an install
// under any prefix, or one moved elsewhere whole, finds its copy.
std::optional<fs::path> installedDataFolder() {
#ifdef KIVORAN_DATA_DIR_FROM_PROGRAM
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return std::nullopt;
  return (program.parent_path() / KIVORAN_DATA_DIR_FROM_PROGRAM).lexically_normal();
#else
  return std::nullopt;
#endif
}

}  // namespace

std::optional<fs::path> locateHelpFile(std::string_view name) {
  if (auto here = findFileIgnoringCase(name)) return here;
  if (auto folder = installedDataFolder())
    if (auto installed = findFileIgnoringCase(name, *folder)) return installed;
  return std::nullopt;
}

}  // namespace kivoran
