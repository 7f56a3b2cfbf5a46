// kivoran export: every record to standard output, as CSV or vCard.
#include <CLI/CLI.hpp>

#include <sstream>

#include "base/ascii.h"
#include "commands/contact_folder.h"
#include "commands/export_contacts.h"
#include "commands/subcommand.h"

namespace kivoran::commands {

namespace {

class ExportCommand : public Subcommand {
 public:
  void describe(CLI::App& command) override {
    command
        .add_option("--format", format_,
                    "csv (a header of the six field names, then a row per record; the default) or vcard (4.0, a "
                    "card per record)")
        ->type_name("csv|vcard")
        ->check(CLI::IsMember({"csv", "vcard"}, CLI::ignore_case).description(""));
    command.add_option("--sort", options_.sortField, "In the order of field N (field 1 unless given)")
        ->type_name("1-6")
        ->check(CLI::Range(1, 6).description(""));
  }

  int run(const CommandContext& context) override {
    options_.format = equalsIgnoringCase(format_, "vcard") ? ContactFormat::kVcard : ContactFormat::kCsv;
    const ExportOutcome outcome = exportContacts(ContactFolder(context.folder), options_, context.streams.out);
    std::istringstream notes(replacementNotes(outcome.replaced));
    for (std::string note; std::getline(notes, note);) context.streams.err << "kivoran: " << note << "\n";
    return kDone;
  }

 private:
  std::string format_ = "csv";
  ExportOptions options_;
};

}  // namespace

std::unique_ptr<Subcommand> makeExportCommand() { return std::make_unique<ExportCommand>(); }

}  // namespace kivoran::commands
