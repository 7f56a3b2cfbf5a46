#pragma once
// Where the help file is: in the current directory (whatever the case of
// its name), else the copy installed with the program.
#include <filesystem>
#include <optional>
#include <string_view>

namespace kivoran {

std::optional<std::filesystem::path> locateHelpFile(std::string_view name);

}  // namespace kivoran
