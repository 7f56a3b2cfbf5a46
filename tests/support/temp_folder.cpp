// SPDX-License-Identifier: MIT
#include "support/temp_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kivoran::testing {

namespace fs = std::filesystem;

// Makes a uniquely named folder, reads and writes files in it byte for byte, and removes it at the
// end.
TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "kivoran-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Entries cannot be removed from a folder without write permission, so the owner's rights are
  // added back first. This reaches the top folder only.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void TempFolder::write(std::string_view name, std::string_view bytes) const {
  // Binary mode keeps CR LF as given; an existing file is replaced.
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// exists follows links, so a link to a missing target counts as absent.
bool TempFolder::has(std::string_view name) const { return fs::exists(path_ / name); }

std::vector<std::string> TempFolder::names() const {
  std::vector<std::string> names;
  // The iterator gives no fixed order, hence the sort, and does not enter subfolders.
  for (const fs::directory_entry& entry : fs::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kivoran::testing
