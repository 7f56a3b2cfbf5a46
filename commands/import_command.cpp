// SPDX-License-Identifier: MIT
// kivoran import FILE: the records of a CSV or vCard file appended, all or
// none, with a progress line on a terminal.
#include <CLI/CLI.hpp>

#include <filesystem>

#include "base/ascii.h"
#include "commands/contact_folder.h"
#include "commands/import_contacts.h"
#include "commands/import_summary.h"
#include "commands/progress_line.h"
#include "commands/subcommand.h"

namespace kivoran::commands {

namespace {

namespace fs = std::filesystem;

// Turns the command line into one importContacts call and its outcome into text and an exit code.
// describe ties the options to the fields, which the parser fills, so run relies on a finished
// parse. run then opens the input and passes the fields on as ImportOptions. Progress and faults
// in the input's content go to the error stream, the summary to the output stream. Those content
// faults return kFailed, while other exceptions reach the caller.
class ImportCommand : public Subcommand {
 public:
  void describe(CLI::App& command) override {
    command
        .add_option(
            "FILE", file_,
            "The file to read, - for standard input; its content tells the format unless --format does")
        ->type_name("")
        ->required();
    command
        .add_option("--format", format_,
                    "csv or vcard: read the file as that format, whatever its content looks like")
        ->type_name("csv|vcard")
        ->check(CLI::IsMember({"csv", "vcard"}, CLI::ignore_case).description(""));
    command.add_flag("--dry-run", dryRun_, "Tell what would be imported and write nothing");
    command.add_flag("--verbose", verbose_,
                     "Name every value lost in the summary, not the first 20 of each kind");
  }

  int run(const CommandContext& context) override {
    const CommandStreams& streams = context.streams;
    ProgressLine progress(streams.err, streams.errIsTerminal);  // the reading of the file counts too
    const ContactFolder folder(context.folder);
    const bool fromInput = file_ == "-";
    const std::string source = fromInput ? "standard input" : file_;
    // A relative name is taken from the -C folder, as if started there.
    const fs::path file = context.folder == "." ? fs::path(file_) : fs::path(context.folder) / file_;
    // For - the path above goes unused. Otherwise -C /data with a.csv opens /data/a.csv, but
    // /tmp/a.csv stays as it is, because joining paths drops the left side when the right one is
    // absolute.
    ImportInput input = fromInput ? ImportInput::stream(streams.in, source) : ImportInput::file(file);
    ImportOptions options;
    options.dryRun = dryRun_;
    options.verbose = verbose_;
    // Left unset, the format is told from the content. The check in describe admits only the two
    // names, in either case, so what is not vcard here is csv.
    if (!format_.empty())
      options.format = equalsIgnoringCase(format_, "vcard") ? ContactFormat::kVcard : ContactFormat::kCsv;
    options.onProgress = [&](const ImportProgress& done) {
      progress.update(done.records, done.bytesRead, done.totalBytes);
    };
    ImportOutcome outcome;
    try {
      // Each handler finishes the progress line before anything else, since messages go to the
      // same stream.
      outcome = importContacts(folder, input, options);
    } catch (const records::FormatError& fault) {
      progress.finish();
      streams.err << "kivoran: " << source << ": " << fault.what() << "\n";
      return kFailed;
    } catch (const NotTextError& fault) {
      progress.finish();
      streams.err << "kivoran: " << source << ": " << fault.what() << "\n";
      return kFailed;
    } catch (...) {
      progress.finish();
      throw;
    }
    progress.finish();
    streams.out << importSummary(outcome, source, dryRun_, verbose_);
    return kDone;
  }

 private:
  std::string file_;
  std::string format_;  // empty: as the content tells
  bool dryRun_ = false;
  bool verbose_ = false;
};

}  // namespace

std::unique_ptr<Subcommand> makeImportCommand() { return std::make_unique<ImportCommand>(); }

}  // namespace kivoran::commands
