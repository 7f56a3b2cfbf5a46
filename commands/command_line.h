#pragma once
// The command line: `kivoran` alone starts the card file on the terminal;
// the sub-commands export, import and check work on the data and settings
// files of the current folder, or of -C DIR, without a terminal.
#include <filesystem>
#include <functional>
#include <istream>
#include <ostream>
#include <string_view>

namespace kivoran::commands {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;       // a file unreadable, unparsable or unwritable; the table failing
inline constexpr int kBadArgument = 2;  // with the usage on the error stream

struct CommandStreams {
  std::istream& in;   // the file to import when it is named "-"
  std::ostream& out;  // what was asked for: the export, a summary, the check
  std::ostream& err;  // failures, the usage after a bad argument, the progress line
  bool errIsTerminal = false;
};

// Starts the card file in the given folder; returns the exit status.
using StartForm = std::function<int(const std::filesystem::path& folder)>;

// Parses the arguments and runs what they ask for. A file named to import is
// taken from the -C folder when its path is relative, as if the program had
// been started there. Returns the exit status.
int runCommandLine(int argc, const char* const* argv, const CommandStreams& streams, std::string_view version,
                   const StartForm& startForm);

}  // namespace kivoran::commands
