// SPDX-License-Identifier: MIT
#pragma once
// Where the help file is. The folders looked in, in order: the current
// directory (whatever the case of the file's name), then the copy installed
// with the program, in the data folder beside the program's own folder
// (<prefix>/share/kivoran for <prefix>/bin/kivoran), then the program's own
// folder, where the build puts a copy beside the program in a build tree.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace kivoran {

// The folders the help file is looked for in, in order, each absolute.
std::vector<std::filesystem::path> helpFileFolders();

// The help file in the first of the folders that has it, or nothing.
std::optional<std::filesystem::path> locateHelpFile(std::string_view name,
                                                    const std::vector<std::filesystem::path>& folders);
std::optional<std::filesystem::path> locateHelpFile(std::string_view name);

}  // namespace kivoran
