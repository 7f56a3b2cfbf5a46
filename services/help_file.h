// SPDX-License-Identifier: MIT
#pragma once
// Where the help file is: in the current directory (whatever the case of
// its name), else the copy installed with the program, in the data folder
// beside the program's own folder (<prefix>/share/kivoran for
// <prefix>/bin/kivoran).
#include <filesystem>
#include <optional>
#include <string_view>

namespace kivoran {

std::optional<std::filesystem::path> locateHelpFile(std::string_view name);

}  // namespace kivoran
