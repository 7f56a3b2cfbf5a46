// SPDX-License-Identifier: MIT
// kivoran query TEXT: the records a text finds, by the rule of the record
// list (search_index.h) over every value, in the order of field 1, for
// a mail program's address completion: mutt's query_command, aerc's
// address-book-cmd, or every field as tab-separated values.
#include <CLI/CLI.hpp>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/failure.h"
#include "commands/contact_folder.h"
#include "commands/contact_roles.h"
#include "commands/progress_line.h"
#include "commands/query_lines.h"
#include "commands/subcommand.h"
#include "formats/contact_fields.h"
#include "formats/group_list.h"
#include "store/card_identities.h"
#include "store/matching_records.h"
#include "store/search_index.h"

namespace kivoran::commands {

namespace {

enum class QueryFormat { kMutt, kAerc, kTsv };

// The first field whose name travels as the vCard property `name`.
std::optional<std::size_t> fieldOf(const records::ContactFieldNames& names, std::string_view property) {
  for (std::size_t n = 0; n < names.size(); ++n) {
    const std::optional<records::ContactProperty> found = records::propertyForFieldName(names[n]);
    if (found && found->name == property) return n;
  }
  return std::nullopt;
}

// The search index, built where the file may be written and has none, with
// a progress line on a terminal. Where it cannot be built (the file locked
// too long, the disk full), the query finds its records without it.
void prepareSearchIndex(records::PeopleTable& table, const CommandStreams& streams) {
  records::SearchIndex& search = table.search();
  if (search.exists() || table.isReadOnly()) return;
  ProgressLine progress(streams.err, streams.errIsTerminal);
  try {
    search.build([&](std::size_t done, std::size_t total) {
      progress.updateCount("Building the search index (once)", done, total);
    });
  } catch (const Failure&) {
  }
  progress.finish();
}

class QueryCommand : public Subcommand {
 public:
  void describe(CLI::App& command) override {
    command
        .add_option(
            "TEXT", words_,
            "What to look for: every word, in any field; from three characters on anywhere, one or two "
            "the start of a word; case and accents aside")
        ->type_name("");
    command.add_option("--group", group_, "Only the records of this group (a Groups or Categories field)")
        ->type_name("NAME");
    command
        .add_option(
            "--format", format_,
            "mutt (a line for mutt to skip, then address, name and phone a line, tab-separated; the "
            "default), aerc (the same without the first line) or tsv (a header of the six field names, "
            "then every field)")
        ->type_name("mutt|aerc|tsv")
        ->check(CLI::IsMember({"mutt", "aerc", "tsv"}, CLI::ignore_case).description(""));
  }

  bool wordsAreText() const override { return true; }

  int run(const CommandContext& context) override {
    if (words_.empty() && group_.empty()) return context.badArgument("TEXT is required");
    const QueryFormat format = equalsIgnoringCase(format_, "tsv")    ? QueryFormat::kTsv
                               : equalsIgnoringCase(format_, "aerc") ? QueryFormat::kAerc
                                                                     : QueryFormat::kMutt;
    std::string text;
    for (const std::string& word : words_) text += (text.empty() ? "" : " ") + word;
    const ContactFolder folder(context.folder);
    const records::ContactFieldNames names = folder.fieldNames();
    if (!group_.empty()) {
      groupField_ = contactRolesOf(names).groups;
      if (!groupField_) {
        context.streams.err << "kivoran: no field is named for groups (Groups or Categories)\n";
        return kFailed;
      }
    }
    records::PeopleTable table = folder.newTable();
    folder.open(table, {.readOnly = true});
    std::string lines;
    std::size_t matches = 0;
    try {
      prepareSearchIndex(table, context.streams);
      matches = format == QueryFormat::kTsv ? allFields(table, names, text, lines)
                                            : addresses(table, names, text, lines, context.streams);
    } catch (const Failure& failure) {
      throw namingDataFile(failure);
    }
    std::ostream& out = context.streams.out;
    // mutt shows the first line and skips it.
    if (format == QueryFormat::kMutt)
      out << "kivoran: " << (matches == 0 ? "no" : std::to_string(matches))
          << (matches == 1 ? " match" : " matches") << "\n";
    out << lines << std::flush;
    if (!out) throw Failure(error::kDeviceIoError, "cannot write the matches: the output failed");
    return matches > 0 ? kDone : kFailed;
  }

 private:
  // A line of each address of each match (query_lines.h).
  std::size_t addresses(records::PeopleTable& table, const records::ContactFieldNames& names,
                        const std::string& text, std::string& lines, const CommandStreams& streams) {
    const std::optional<std::size_t> address = fieldOf(names, "EMAIL");
    if (!address) {
      streams.err << "kivoran: no field is named for e-mail addresses (E-mail, Email or Mail)\n";
      return 0;
    }
    const MailColumns columns{*address, fieldOf(names, "FN").value_or(0), fieldOf(names, "TEL")};
    records::MatchingRecords found(table, 1, text);
    records::OutgoingCounts replaced;
    records::CardIdentities* cards = table.cards().exists() ? &table.cards() : nullptr;
    std::size_t count = 0;
    for (std::size_t i = 0, all = found.count(); i < all; ++i) {
      const records::PeopleTable::OrderedRow* row = found.at(i);
      if (!row || !inGroup(*row)) continue;
      for (const std::string& line : mailLines(cards, *row, columns, found.words(), replaced)) {
        lines += line;
        ++count;
      }
    }
    return count;
  }

  // A header of the field names, then the six fields of each match.
  std::size_t allFields(records::PeopleTable& table, const records::ContactFieldNames& names,
                        const std::string& text, std::string& lines) {
    records::OutgoingCounts replaced;
    const auto addLine = [&](const auto& fields) {
      for (std::size_t n = 0; n < fields.size(); ++n)
        lines += (n == 0 ? "" : "\t") + records::outgoingText(fields[n], replaced);
      lines += '\n';
    };
    addLine(names);
    records::MatchingRecords found(table, 1, text);
    std::size_t count = 0;
    for (std::size_t i = 0, all = found.count(); i < all; ++i) {
      if (const records::PeopleTable::OrderedRow* row = found.at(i); row && inGroup(*row)) {
        addLine(row->fields);
        ++count;
      }
    }
    return count;
  }

  bool inGroup(const records::PeopleTable::OrderedRow& row) const {
    return !groupField_ || records::namesGroup(row.fields[*groupField_], group_);
  }

  std::vector<std::string> words_;
  std::string format_ = "mutt";
  std::string group_;
  std::optional<std::size_t> groupField_;
};

}  // namespace

std::unique_ptr<Subcommand> makeQueryCommand() { return std::make_unique<QueryCommand>(); }

}  // namespace kivoran::commands
