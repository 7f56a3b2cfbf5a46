// SPDX-License-Identifier: MIT
#include "bench/work_folder.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace kivoran::bench {

// Makes a fresh directory through mkdtemp, which fills in the X's of the pattern in place, then
// puts the two files in it.
WorkFolder::WorkFolder(const fs::path& table, std::string_view tag, std::string_view settings) {
  std::string pattern = (fs::temp_directory_path() / ("kivoran-" + std::string(tag) + ".XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  fs::copy_file(table, path_ / "KIVORAN.MDB");
  std::ofstream(path_ / "KIVORAN.CFG", std::ios::binary) << settings;
}

WorkFolder::~WorkFolder() {
  // With an error_code, remove_all reports a filesystem error here instead of throwing it out of
  // the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace kivoran::bench
