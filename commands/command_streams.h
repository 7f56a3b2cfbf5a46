// SPDX-License-Identifier: MIT
#pragma once
// What every sub-command writes to and the exit statuses it returns.
#include <istream>
#include <ostream>

namespace kivoran::commands {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;       // a file unreadable, unparsable or unwritable; the table failing
inline constexpr int kBadArgument = 2;  // with the usage on the error stream
inline constexpr int kConflicts = 3;    // sync: cards changed on both sides, left as they are
// sync and export --vdir: files or records left as they were, named (files
// that could not be used, changes another program made meanwhile); the
// next run takes them up once they can be.
inline constexpr int kLeftAlone = 4;

struct CommandStreams {
  std::istream& in;   // the file to import when it is named "-"
  std::ostream& out;  // what was asked for: the export, a summary, the check
  std::ostream& err;  // failures, the usage after a bad argument, the progress line
  bool errIsTerminal = false;
  // The descriptor behind out when out is the process's standard output, or
  // -1: an export writes to it itself, as the table is walked.
  int outFd = -1;
};

}  // namespace kivoran::commands
