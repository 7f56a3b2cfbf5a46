// SPDX-License-Identifier: MIT
#pragma once
// A sub-command of the command line: one file each (export_command.cpp and
// the like) and one row of the table in subcommand_table.cpp. The table
// gives the command line its sub-commands, their usage lines and their
// names, so nothing else has to be told of a new one.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "commands/command_streams.h"

namespace CLI {
class App;
}

namespace kivoran::commands {

// What a sub-command works on: the folder given with -C (or the current
// one) and the streams; and the usage, which follows a bad argument that
// only the sub-command can tell (a folder named from the -C folder).
struct CommandContext {
  const std::string& folder;
  const CommandStreams& streams;
  const std::string& usage;

  // Says so, with the usage, and gives the status of a bad argument.
  int badArgument(std::string_view error) const;
};

class Subcommand {
 public:
  virtual ~Subcommand() = default;
  // Adds its options and arguments to its own part of the command line,
  // bound to members of its own.
  virtual void describe(CLI::App& command) = 0;
  // Runs it once the command line is parsed; returns the exit status.
  // Failures may throw: the command line reports them with status 1.
  virtual int run(const CommandContext& context) = 0;
  // Whether every word that is not one of its options is text, even one
  // beginning with "-" ("query -x" looks for "-x"): the command line hands
  // such words over as if they followed a "--".
  virtual bool wordsAreText() const { return false; }
};

struct SubcommandEntry {
  std::string_view name;
  std::string_view summary;  // a line for --help
  std::string_view usage;    // its arguments, for the usage text
  std::unique_ptr<Subcommand> (*make)();
};

// Every sub-command, in the order of the usage text.
std::span<const SubcommandEntry> subcommands();

}  // namespace kivoran::commands
