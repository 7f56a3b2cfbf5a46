// SPDX-License-Identifier: MIT
#include "base/file_lookup.h"

#include <string>
#include <system_error>

#include "base/ascii.h"

namespace kivoran {
namespace {

namespace fs = std::filesystem;

// Resolves a name to a path by scanning one directory, and fileForName falls back to the name as
// given when the scan finds nothing. File system errors do not throw here: they count as no match
// or end the scan.
bool isRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::optional<fs::path> findFileIgnoringCase(std::string_view name, const fs::path& dir) {
  if (name.empty() || name.front() == '.') return std::nullopt;
  std::error_code error;
  fs::directory_iterator entries(dir, error);
  if (error) {
    // An unreadable directory may still let us reach a file by its name.
    if (isRegularFile(dir / name)) return dir / name;
    return std::nullopt;
  }
  std::optional<std::string> best;
  // On an error, increment makes the iterator equal to the end, so the loop stops and the best
  // match so far still counts.
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string candidate = entries->path().filename().string();
    if (!equalsIgnoringCase(candidate, name) || !entries->is_regular_file(error)) continue;
    if (candidate == name) return dir / candidate;
    // Directory order is arbitrary, so the lowest spelling keeps the choice repeatable: for
    // "a.txt", "A.txt" wins over "a.TXT".
    if (!best || candidate < *best) best = candidate;
  }
  if (!best) return std::nullopt;
  return dir / *best;
}

fs::path fileForName(std::string_view canonicalName, const fs::path& dir) {
  std::optional<fs::path> existing = findFileIgnoringCase(canonicalName, dir);
  return existing ? *existing : dir / canonicalName;
}

}  // namespace kivoran
