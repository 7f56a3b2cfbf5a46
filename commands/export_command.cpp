// SPDX-License-Identifier: MIT
// kivoran export: every record to standard output, as CSV or vCard.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <sstream>

#include "base/ascii.h"
#include "commands/contact_folder.h"
#include "commands/export_contacts.h"
#include "commands/export_output.h"
#include "commands/subcommand.h"

namespace kivoran::commands {

namespace {

namespace fs = std::filesystem;

// The options are bound to the members in describe, so they are filled by the time run reads them.
// run then takes one of three ways out: straight to a file descriptor, through a stream, or into a
// folder of cards. Notes about the export go to the error stream, which keeps them out of the
// exported data.
class ExportCommand : public Subcommand {
 public:
  void describe(CLI::App& command) override {
    command
        .add_option(
            "--format", format_,
            "csv (a header of the six field names, then a row per record; the default) or vcard (a card "
            "per record: 4.0, or a kept card's own 3.0 or 4.0)")
        ->type_name("csv|vcard")
        ->check(CLI::IsMember({"csv", "vcard"}, CLI::ignore_case).description(""));
    command.add_option("--sort", options_.sortField, "In the order of field N (field 1 unless given)")
        ->type_name("1-6")
        ->check(CLI::Range(1, 6).description(""));
    command
        .add_option(
            "--vdir", vdir_,
            "Write one vCard file per record, named by its UID, into DIR (as khard and vdirsyncer keep "
            "them) instead of standard output")
        ->type_name("DIR");
    command.add_flag(
        "--spreadsheet-safe", options_.spreadsheetSafe,
        "CSV for a spreadsheet: a cell beginning with = + - @, a tab or CR gets a ' before it, so "
        "that it is not run as a formula");
  }

  int run(const CommandContext& context) override {
    // The option check accepts any letter case, so "VCARD" has to be recognised here too.
    options_.format = equalsIgnoringCase(format_, "vcard") ? ContactFormat::kVcard : ContactFormat::kCsv;
    // --vdir writes cards whatever --format says, so a CSV-only switch is refused with it as well,
    // before the data file is opened.
    if (options_.spreadsheetSafe && (options_.format != ContactFormat::kCsv || !vdir_.empty()))
      return context.badArgument("--spreadsheet-safe: only for CSV, which --vdir and --format vcard are not");
    const ContactFolder folder(context.folder);
    ExportOutcome outcome;
    if (vdir_.empty() && context.streams.outFd >= 0) {
      // ExportOutput writes to the descriptor itself; text still buffered in the stream would
      // otherwise come out after the records.
      context.streams.out.flush();
      ExportOutput output(context.streams.outFd);
      outcome = exportContacts(folder, options_, output);
    } else if (vdir_.empty()) {
      // With no descriptor (outFd below 0) the records go through the stream instead.
      outcome = exportContacts(folder, options_, context.streams.out);
    } else {
      // A relative folder is taken from the -C folder, as if started there.
      options_.vdir = context.folder == "." ? fs::path(vdir_) : fs::path(context.folder) / vdir_;
      // Made as mkdir -p makes it: its parents too, with the umask's modes.
      std::error_code error;
      fs::create_directories(*options_.vdir, error);
      // create_directories returns false for a folder that already exists, so the error code and
      // the kind of path decide, not its result. is_directory sets the same error code, and the
      // message below uses it if there is one.
      if (error || !fs::is_directory(*options_.vdir, error)) {
        return context.badArgument("--vdir: cannot make the folder " + vdir_ + ": " +
                                   (error ? error.message() : "not a folder"));
      }
      outcome = exportToVdir(folder, options_);
      // The cards went into files, so standard output is free for the summary.
      context.streams.out << "Exported " << outcome.records << " record" << (outcome.records == 1 ? "" : "s")
                          << " to " << vdir_ << ": " << outcome.filesWritten << " file"
                          << (outcome.filesWritten == 1 ? "" : "s") << " written, " << outcome.filesRemoved
                          << " removed.\n";
    }
    // The notes come as one text of several lines; splitting it gives each line the program's
    // prefix.
    std::istringstream notes(replacementNotes(outcome));
    for (std::string note; std::getline(notes, note);) context.streams.err << "kivoran: " << note << "\n";
    // Only exportToVdir fills the list of files left alone, so an export to standard output that
    // gets this far ends with kDone.
    return outcome.left.empty() ? kDone : kLeftAlone;
  }

 private:
  std::string format_ = "csv";
  std::string vdir_;
  ExportOptions options_;
};

}  // namespace

std::unique_ptr<Subcommand> makeExportCommand() { return std::make_unique<ExportCommand>(); }

}  // namespace kivoran::commands
