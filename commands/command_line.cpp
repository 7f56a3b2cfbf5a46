#include "commands/command_line.h"

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <sstream>
#include <string>

#include "base/ascii.h"
#include "base/failure.h"
#include "base/files.h"
#include "commands/check_data_file.h"
#include "commands/contact_folder.h"
#include "commands/export_contacts.h"
#include "commands/import_contacts.h"
#include "commands/progress_line.h"

namespace kivoran::commands {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUsage =
    "Usage: kivoran [-C DIR]                       start the card file on this terminal\n"
    "       kivoran [-C DIR] export [--format csv|vcard] [--sort 1-6]\n"
    "       kivoran [-C DIR] import FILE [--dry-run]\n"
    "       kivoran [-C DIR] check [--repair]\n"
    "       kivoran --help | --version\n";

constexpr const char* kFooter =
    "Without a subcommand, kivoran starts the card file on the terminal. Every file is\n"
    "that of the current folder, or of DIR: KIVORAN.MDB (the records), KIVORAN.CFG\n"
    "(the field names), KIVORAN.HLP (the help). 'kivoran SUBCOMMAND --help' tells\n"
    "more; so does kivoran(1).";

struct Arguments {
  std::string folder = ".";
  std::string exportFormat = "csv";
  ExportOptions exportOptions;
  std::string importFile;
  bool dryRun = false;
  bool repair = false;
};

// The options and sub-commands, bound to args.
void describe(CLI::App& app, Arguments& args, std::string_view version) {
  app.set_version_flag("--version", "kivoran " + std::string(version));
  app.add_option("-C", args.folder, "Work on the files of DIR, as if started there")
      ->type_name("DIR")
      ->check(CLI::ExistingDirectory.description(""));
  app.require_subcommand(0, 1);
  app.fallthrough();  // -C after the sub-command's name too

  CLI::App* exporter = app.add_subcommand("export", "Write every record to standard output");
  exporter
      ->add_option(
          "--format", args.exportFormat,
          "csv (a header of the six field names, then a row per record) or vcard (4.0, a card per record)")
      ->type_name("csv|vcard")
      ->check(CLI::IsMember({"csv", "vcard"}, CLI::ignore_case).description(""))
      ->capture_default_str();
  exporter->add_option("--sort", args.exportOptions.sortField, "In the order of field N")
      ->type_name("1-6")
      ->check(CLI::Range(1, 6).description(""))
      ->capture_default_str();

  CLI::App* importer =
      app.add_subcommand("import", "Append the records of a CSV or vCard (2.1, 3.0, 4.0) file, all or none");
  importer
      ->add_option("FILE", args.importFile,
                   "The file to read, - for standard input; its content tells the format")
      ->type_name("")
      ->required();
  importer->add_flag("--dry-run", args.dryRun, "Tell what would be imported and write nothing");

  CLI::App* checker =
      app.add_subcommand("check", "Check KIVORAN.MDB with its text order: ok, or the problems");
  checker->add_flag("--repair", args.repair, "Rebuild the indexes of a file with problems, then check again");

  // Set last: sub-commands made after it would repeat it under their help.
  app.footer(kFooter);
}

int runExport(const Arguments& args, const CommandStreams& streams) {
  ExportOptions options = args.exportOptions;
  options.format =
      equalsIgnoringCase(args.exportFormat, "vcard") ? ContactFormat::kVcard : ContactFormat::kCsv;
  const ExportOutcome outcome = exportContacts(ContactFolder(args.folder), options, streams.out);
  std::istringstream notes(replacementNotes(outcome.replaced));
  for (std::string note; std::getline(notes, note);) streams.err << "kivoran: " << note << "\n";
  return kDone;
}

int runImport(const Arguments& args, const CommandStreams& streams) {
  ProgressLine progress(streams.err, streams.errIsTerminal);  // the reading of the file counts too
  const ContactFolder folder(args.folder);
  const bool fromInput = args.importFile == "-";
  const std::string source = fromInput ? "standard input" : args.importFile;
  // A relative name is taken from the -C folder, as if started there.
  const fs::path file =
      args.folder == "." ? fs::path(args.importFile) : fs::path(args.folder) / args.importFile;
  ImportInput input = fromInput ? ImportInput::stream(streams.in, source) : ImportInput::file(file);
  ImportOptions options;
  options.dryRun = args.dryRun;
  options.onProgress = [&](const ImportProgress& done) {
    progress.update(done.records, done.bytesRead, done.totalBytes);
  };
  ImportOutcome outcome;
  try {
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
  streams.out << importSummary(outcome, source, args.dryRun);
  return kDone;
}

int runCheck(const Arguments& args, const CommandStreams& streams) {
  const CheckReport report = checkDataFile(ContactFolder(args.folder), args.repair);
  streams.out << report.text();
  return report.sound() ? kDone : kFailed;
}

int badArgument(std::string_view error, const CommandStreams& streams) {
  streams.err << "kivoran: " << error << "\n" << kUsage;
  return kBadArgument;
}

bool isSubcommand(std::string_view word) { return word == "export" || word == "import" || word == "check"; }

// What the parser would let through but the program takes no part of:
// words after --version, and words after a -- that comes before the
// sub-command (which would run it as if -- were not there). Empty when the
// arguments are well placed.
std::string misplacedArgument(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version" && argc > 2) return "--version takes no other argument";
    if (arg == "-C") ++i;  // its folder, whatever it is called
    else if (isSubcommand(arg)) break;  // the rest is the sub-command's
    else if (arg == "--" && i + 1 < argc)
      return "The following argument was not expected: " + std::string(argv[i + 1]);
  }
  return {};
}

// The folder must be one the user may list and enter: looking for the data
// file in it would otherwise say there is none.
void requireEnterableFolder(const std::string& folder) {
  if (::faccessat(AT_FDCWD, folder.c_str(), R_OK | X_OK, AT_EACCESS) != 0) throw systemFailure(errno, folder);
}

}  // namespace

int runCommandLine(int argc, const char* const* argv, const CommandStreams& streams, std::string_view version,
                   const StartForm& startForm) {
  CLI::App app("", "kivoran");
  Arguments args;
  describe(app, args, version);
  if (const std::string misplaced = misplacedArgument(argc, argv); !misplaced.empty())
    return badArgument(misplaced, streams);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version come this way too, with status 0.
    if (error.get_exit_code() != 0) return badArgument(error.what(), streams);
    return app.exit(error, streams.out, streams.err);
  }
  try {
    if (app.get_subcommands().size() > 0) requireEnterableFolder(args.folder);
    if (app.got_subcommand("export")) return runExport(args, streams);
    if (app.got_subcommand("import")) return runImport(args, streams);
    if (app.got_subcommand("check")) return runCheck(args, streams);
  } catch (const std::exception& failure) {
    streams.out.flush();
    streams.err << "kivoran: " << failure.what() << "\n";
    return kFailed;
  }
  return startForm(args.folder);
}

}  // namespace kivoran::commands
