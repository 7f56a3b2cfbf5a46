// SPDX-License-Identifier: MIT
#pragma once
// The settings file as the scenario tests find it in their folder, and what
// they check after a write of it failed.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.h"
#include "ui/testing/headless_terminal.h"

namespace kivoran::testing {

using NameList = std::array<std::string, 6>;

// The line the writers produce for six names and a port: each value in
// double quotes, separated by commas, ended by CR LF.
std::string settingsLine(const NameList& names, std::string_view port);

// The entries of the folder whose name holds "cfg" in any case: the settings
// file under whatever spelling, and any temporary file left beside it.
std::vector<std::string> settingsEntries(const TempFolder& folder);

// The message box of a write stopped by the file-size limit shows the
// system's own text, naming the file as the user knows it (no folder before
// it).
void expectTheFailedWriteReported(const ui::HeadlessTerminal& t);

// After a failed write: the settings file holds `before`, with no temporary
// file beside it, or is still missing when there was none.
void expectTheSettingsFileLeftAsItWas(const TempFolder& folder, const std::optional<std::string>& before);

}  // namespace kivoran::testing
