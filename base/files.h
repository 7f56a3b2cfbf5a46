// SPDX-License-Identifier: MIT
#pragma once
// Whole-file reads and replacements that never leave a file half written.
// Failures throw Failure, numbered from the system's error.
#include <sys/types.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kivoran {

// Every byte of a file.
std::string readWholeFile(const std::filesystem::path& path);

// At most `limit` bytes from the start of a file; `cut` says whether the
// file holds more.
std::string readFileStart(const std::filesystem::path& path, std::size_t limit, bool& cut);

// Replaces the contents of a file, creating it if missing, so that a failed
// write never leaves it truncated or lost: the bytes go to a temporary file
// in the same directory, which is flushed to disk and renamed over the
// target. An existing file keeps its permission bits. Only a regular file
// is replaced: a symbolic link (even to a regular file), a folder or a
// device is refused ("<path>: not a regular file") and left as it is, and
// so is a file nobody may write (Permission denied), whoever runs the
// program. The temporary file is removed on failure.
void replaceFileContents(const std::filesystem::path& path, std::string_view bytes);

// Writes every byte, going on after short writes and interrupted calls;
// false with errno set on failure.
bool writeAll(int fd, std::string_view bytes);

// Flushes a file, or a directory's entries, to disk.
void syncPath(const std::filesystem::path& path);
void syncDirectoryOf(const std::filesystem::path& file);

// Moves from to to unless to exists; returns whether it moved.
bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the hidden files that a run of this program, killed before it
// could clean up, left beside the files `names` in dir: ".<name>.<pid>.<n>.tmp"
// as TemporaryFile names them and ".<name>-<pid>-<n>.new" as earlier
// versions did, each with the "-journal" SQLite may have kept beside it,
// and only where process <pid> no longer runs. Never anything else: no
// other name, no link, no folder. Returns the names removed.
std::vector<std::string> removeStaleTemporaries(const std::filesystem::path& dir,
                                                std::initializer_list<std::string_view> names);

// The same for every target whose name ends in ending (".vcf"): the
// temporaries a killed run left in a folder of many files.
std::vector<std::string> removeStaleTemporariesEndingIn(const std::filesystem::path& dir,
                                                        std::string_view ending);

// A new hidden file beside a target, ".<name>.<pid>.<n>.tmp", made with
// O_EXCL so that it is never an existing file. It is removed when the guard
// ends, with any companion files named after it, unless kept. Its failures
// name the target, the file the user knows.
class TemporaryFile {
 public:
  TemporaryFile(const std::filesystem::path& target, mode_t mode);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Open for writing until close().
  int fd() const { return fd_; }
  void close();
  // Also remove path() + suffix (a journal another library keeps beside it).
  void removeCompanion(std::string suffix) { companion_ = std::move(suffix); }
  // Renames the file over target, after which it is no longer removed.
  void renameOver(const std::filesystem::path& target);
  void keep() { kept_ = true; }

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  std::string companion_;
  int fd_ = -1;
  bool kept_ = false;
};

}  // namespace kivoran
