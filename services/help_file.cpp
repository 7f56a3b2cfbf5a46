// SPDX-License-Identifier: MIT
#include "services/help_file.h"

#include <system_error>

#include "base/file_lookup.h"

namespace kivoran {

namespace fs = std::filesystem;

namespace {

// The program's own folder, or nothing where the system does not say.
std::optional<fs::path> programFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return std::nullopt;
  return program.parent_path();
}

}  // namespace

std::vector<fs::path> helpFileFolders() {
  std::vector<fs::path> folders;
  std::error_code error;
  const fs::path here = fs::current_path(error);
  folders.push_back(error ? fs::path(".") : here);
  if (const std::optional<fs::path> program = programFolder()) {
    // Where the install puts it as seen from the program's own folder
    // (../share/kivoran), so that an install under any prefix, or one moved
    // elsewhere whole, finds its copy.
#ifdef KIVORAN_DATA_DIR_FROM_PROGRAM
    folders.push_back((*program / KIVORAN_DATA_DIR_FROM_PROGRAM).lexically_normal());
#endif
    folders.push_back(*program);
  }
  return folders;
}

std::optional<fs::path> locateHelpFile(std::string_view name, const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders)
    if (auto found = findFileIgnoringCase(name, folder)) return found;
  return std::nullopt;
}

std::optional<fs::path> locateHelpFile(std::string_view name) {
  return locateHelpFile(name, helpFileFolders());
}

}  // namespace kivoran
