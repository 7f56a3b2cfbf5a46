// SPDX-License-Identifier: MIT
#pragma once
// A folder of its own for a run of the program: a copy of a table as
// KIVORAN.MDB and a settings file, so that the program starts without a
// notice; removed at the end.
#include <filesystem>
#include <string_view>

namespace kivoran::bench {

class WorkFolder {
 public:
  // In a new folder named kivoran-<tag>.XXXXXX under the temporary folder,
  // with settings the line of field names and port given.
  WorkFolder(const std::filesystem::path& table, std::string_view tag, std::string_view settings);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kivoran::bench
