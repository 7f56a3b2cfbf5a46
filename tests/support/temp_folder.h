// SPDX-License-Identifier: MIT
#pragma once
// A fresh folder under the system's temporary directory for one test, removed
// with everything in it when the test is done.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kivoran::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();  // removes it even if the test left it read-only
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Files by their name in the folder ("KIVORAN.CFG", "real/settings").
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;  // every byte; empty if missing
  bool has(std::string_view name) const;

  // The names of the folder's entries, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

}  // namespace kivoran::testing
