// SPDX-License-Identifier: MIT
#pragma once
// Finding the program's files in a directory whatever the case of their
// names, so that an existing "kivoran.mdb" is the data file. Names compare
// letter case aside (ASCII letters only). Only a regular file counts (a
// symbolic link to one included); a directory does not, and a name beginning
// with a dot (a hidden file) never matches.
#include <filesystem>
#include <optional>
#include <string_view>

namespace kivoran {

// The file in dir named like name, or nothing. Among several spellings the
// exact one wins, then the lowest in byte order. One scan of the directory.
std::optional<std::filesystem::path> findFileIgnoringCase(std::string_view name,
                                                          const std::filesystem::path& dir = ".");

// The existing file named like canonicalName, else dir / canonicalName: the
// name under which a new file is made.
std::filesystem::path fileForName(std::string_view canonicalName, const std::filesystem::path& dir = ".");

}  // namespace kivoran
