// SPDX-License-Identifier: MIT
// kivoran check: the data file checked with its text order, and repaired.
#include <CLI/CLI.hpp>

#include "commands/check_data_file.h"
#include "commands/contact_folder.h"
#include "commands/subcommand.h"

namespace kivoran::commands {

namespace {

// Connects the check to the command line: describe binds --repair to repair_, so parsing must come
// between describe and run, which passes the flag on, prints the report and turns its verdict into
// the exit status.
class CheckCommand : public Subcommand {
 public:
  void describe(CLI::App& command) override {
    command.add_flag("--repair", repair_,
                     "Drop what this program did not make, rebuild the indexes of a file with problems, then "
                     "check again");
  }

  int run(const CommandContext& context) override {
    const CheckReport report = checkDataFile(ContactFolder(context.folder), repair_);
    context.streams.out << report.text();
    // After a repair this judges the state left behind, so problems that were mended still give
    // kDone.
    return report.sound() ? kDone : kFailed;
  }

 private:
  bool repair_ = false;
};

}  // namespace

std::unique_ptr<Subcommand> makeCheckCommand() { return std::make_unique<CheckCommand>(); }

}  // namespace kivoran::commands
