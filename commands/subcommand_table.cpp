// SPDX-License-Identifier: MIT
#include "commands/subcommand.h"

namespace kivoran::commands {

// These factories are declared here and in no header, each defined beside its command as
// makeQueryCommand is in query_command.cpp. The definition must stay in kivoran::commands, outside
// the unnamed namespace, or the table's reference to it does not link.
std::unique_ptr<Subcommand> makeExportCommand();
std::unique_ptr<Subcommand> makeImportCommand();
std::unique_ptr<Subcommand> makeCheckCommand();
std::unique_ptr<Subcommand> makeSyncCommand();
std::unique_ptr<Subcommand> makeQueryCommand();
std::unique_ptr<Subcommand> makeAddEmailCommand();
std::unique_ptr<Subcommand> makeBirthdaysCommand();
std::unique_ptr<Subcommand> makeDuplicatesCommand();

namespace {

// Rows are filled by position, and the first three members are all string views, so swapped texts
// would still compile. The last column holds the factory's address without calling it: no command
// object exists until a caller invokes make.
const SubcommandEntry kSubcommands[] = {
    // name, summary, usage, make
    {"export", "Write every record to standard output",
     "[--format csv|vcard] [--sort 1-6] [--spreadsheet-safe] [--vdir DIR]", makeExportCommand},
    {"import", "Append the records of a CSV or vCard (2.1, 3.0, 4.0) file, all or none",
     "FILE [--format csv|vcard] [--dry-run] [--verbose]", makeImportCommand},
    {"check", "Check KIVORAN.MDB with its text order: ok, or the problems", "[--repair]", makeCheckCommand},
    {"sync", "Keep the records and a folder of cards (a vdir) in step, both ways",
     "DIR [--prefer local|remote] [--allow-deletions] [--dry-run]", makeSyncCommand},
    {"query", "Print the records a text finds, for a mail program's address completion",
     "TEXT [--format mutt|aerc|tsv] [--group NAME]", makeQueryCommand},
    {"add-email", "Add the sender of a mail on standard input as a record, once", "[--all] < MESSAGE",
     makeAddEmailCommand},
    {"birthdays", "List the birthdays of the coming days, nearest first", "[--days N]", makeBirthdaysCommand},
    {"duplicates", "List groups of records that are likely the same person", "", makeDuplicatesCommand},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count changed, and it stays
// valid for the whole run.
std::span<const SubcommandEntry> subcommands() { return kSubcommands; }

}  // namespace kivoran::commands
