// SPDX-License-Identifier: MIT
#pragma once
// The command line: `kivoran` alone starts the card file on the terminal;
// the sub-commands export, import and check work on the data and settings
// files of the current folder, or of -C DIR, without a terminal.
#include <filesystem>
#include <functional>
#include <string_view>

#include "commands/command_streams.h"

namespace kivoran::commands {

// Starts the card file in the given folder; returns the exit status.
using StartForm = std::function<int(const std::filesystem::path& folder)>;

// Parses the arguments and runs what they ask for. A file named to import is
// taken from the -C folder when its path is relative, as if the program had
// been started there. Returns the exit status.
int runCommandLine(int argc, const char* const* argv, const CommandStreams& streams, std::string_view version,
                   const StartForm& startForm);

}  // namespace kivoran::commands
