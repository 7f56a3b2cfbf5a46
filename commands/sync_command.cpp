// SPDX-License-Identifier: MIT
// kivoran sync DIR: the table and a folder of cards kept in step, both ways.
#include <CLI/CLI.hpp>

#include <filesystem>

#include "commands/contact_folder.h"
#include "commands/progress_line.h"
#include "commands/subcommand.h"
#include "commands/sync_folder.h"

namespace kivoran::commands {

namespace {

namespace fs = std::filesystem;

// The parser writes into this object's members, so the object that describe was called on must
// live through parsing and be the one that runs.
class SyncCommand : public Subcommand {
 public:
  void describe(CLI::App& command) override {
    command.add_option("DIR", dir_, "The folder of cards (a vdir), one .vcf file per card")
        ->type_name("")
        ->required();
    // Case counts here, unlike in query's --format: "Local" is refused. Without the option prefer_
    // stays empty, which run turns into kNone.
    command
        .add_option("--prefer", prefer_,
                    "Settle every conflict of this run: local keeps the record, remote the card")
        ->type_name("local|remote")
        ->check(CLI::IsMember({"local", "remote"}).description(""));
    command.add_flag("--allow-deletions", allowDeletions_,
                     "The cards gone from the folder are meant to go: delete their records however many");
    command.add_flag("--dry-run", dryRun_, "Tell what would be done and write nothing");
  }

  int run(const CommandContext& context) override {
    // A relative folder is taken from the -C folder, as if started there.
    const fs::path dir = context.folder == "." ? fs::path(dir_) : fs::path(context.folder) / dir_;
    // Tested before the data file is touched, so a mistyped DIR changes nothing. The error_code
    // form makes a failed lookup count as no directory instead of throwing.
    if (std::error_code error; !fs::is_directory(dir, error)) {
      return context.badArgument("DIR: Directory does not exist: " + dir_);
    }
    ProgressLine progress(context.streams.err, context.streams.errIsTerminal);
    SyncOptions options;
    options.dryRun = dryRun_;
    options.allowDeletions = allowDeletions_;
    options.prefer = prefer_ == "local"    ? records::Preference::kLocal
                     : prefer_ == "remote" ? records::Preference::kRemote
                                           : records::Preference::kNone;
    // The callback holds progress by reference, which must therefore outlive the sync.
    options.onProgress = [&](std::size_t done, std::size_t) { progress.update(done, 0, std::nullopt); };
    SyncOutcome outcome;
    try {
      outcome = syncWithFolder(ContactFolder(context.folder), dir, options);
    } catch (...) {
      // Cleared before the exception travels on, so that the error message does not land on a
      // half-drawn line.
      progress.finish();
      throw;
    }
    progress.finish();
    context.streams.out << syncSummary(outcome, dir_, dryRun_);
    // Changes left alone outrank conflicts: a run with both returns kLeftAlone, and kConflicts
    // comes only when nothing was left.
    if (outcome.leftSomething()) return kLeftAlone;
    return outcome.conflicts.empty() ? kDone : kConflicts;
  }

 private:
  std::string dir_;
  std::string prefer_;
  bool allowDeletions_ = false;
  bool dryRun_ = false;
};

}  // namespace

std::unique_ptr<Subcommand> makeSyncCommand() { return std::make_unique<SyncCommand>(); }

}  // namespace kivoran::commands
