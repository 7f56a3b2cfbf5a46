// SPDX-License-Identifier: MIT
// kivoran add-email: the sender of a mail piped in by a mail program (and
// with --all the other people it names) as records: each address a record
// of its own unless a record holds it already, in one transaction.
#include <CLI/CLI.hpp>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/failure.h"
#include "commands/contact_folder.h"
#include "commands/contact_roles.h"
#include "commands/subcommand.h"
#include "formats/contact_fields.h"
#include "formats/mail_header.h"
#include "store/matching_records.h"

namespace kivoran::commands {

namespace {

// The mailboxes to add: From's, then those of the other fields asked for,
// each address once (letter case aside).
std::vector<records::Mailbox> mailboxesToAdd(const std::vector<records::MailHeaderField>& header, bool all) {
  std::vector<std::string_view> names = {"From"};
  if (all) names.insert(names.end(), {"Reply-To", "To", "Cc"});
  std::vector<records::Mailbox> boxes;
  for (const std::string_view name : names) {
    for (const std::string& value : records::mailHeaderValues(header, name)) {
      for (records::Mailbox& box : records::mailboxesOf(value)) {
        const bool known = std::any_of(boxes.begin(), boxes.end(), [&](const records::Mailbox& other) {
          return equalsIgnoringCase(other.address, box.address);
        });
        if (!known) boxes.push_back(std::move(box));
      }
    }
    if (name == "From" && boxes.empty()) return {};
  }
  return boxes;
}

std::string shown(const records::Mailbox& box) {
  return box.name.empty() ? "<" + box.address + ">" : box.name + " <" + box.address + ">";
}

// The record whose e-mail field holds the address, letter case aside.
std::optional<records::RecordId> recordWithAddress(records::PeopleTable& table, const ContactRoles& roles,
                                                   const std::string& address) {
  records::MatchingRecords found(table, 1, address);
  for (std::size_t i = 0, all = found.count(); i < all; ++i) {
    const records::PeopleTable::OrderedRow* row = found.at(i);
    if (!row) continue;
    for (const std::size_t f : roles.emails)
      if (equalsIgnoringCase(row->fields[f], address)) return row->id;
  }
  return std::nullopt;
}

// Adds one mailbox, or gives its name to the record holding its address
// when that has none; returns the line that says what was done.
std::string addMailbox(records::PeopleTable& table, const ContactRoles& roles, const records::Mailbox& box) {
  const records::ShapedValue address = records::shapeFieldValue(box.address);
  if (address.cut) return "left out: " + shown(box) + ": the address is longer than a field (35 characters)";
  const bool named = !box.name.empty() && roles.name != roles.emails.front();
  const std::string name = named ? records::shapeFieldValue(box.name).text : std::string();
  const records::Mailbox stored{name, address.text};
  if (const std::optional<records::RecordId> id = recordWithAddress(table, roles, address.text)) {
    table.moveTo(*id);
    records::PeopleRecord record;
    table.read(record);
    if (name.empty() || !record.storedField(static_cast<int>(roles.name) + 1).empty())
      return "already there: " + shown(stored);
    record.setField(static_cast<int>(roles.name) + 1, name);
    table.updateCurrent(record);
    return "named: " + shown(stored);
  }
  records::PeopleTable::StoredView fields{};
  fields[roles.emails.front()] = address.text;
  if (named) fields[roles.name] = name;
  table.insertStored(fields);
  return "added: " + shown(stored);
}

class AddEmailCommand : public Subcommand {
 public:
  void describe(CLI::App& command) override {
    command.add_flag("--all", all_, "Add the people of Reply-To, To and Cc too, not the sender alone");
  }

  int run(const CommandContext& context) override {
    const std::string message(std::istreambuf_iterator<char>(context.streams.in), {});
    const std::vector<records::Mailbox> boxes = mailboxesToAdd(records::mailHeaderFields(message), all_);
    if (boxes.empty()) {
      context.streams.err << "kivoran: the message has no sender: no From: field with an address\n";
      return kFailed;
    }
    const ContactFolder folder(context.folder);
    const ContactRoles roles = contactRolesOf(folder.fieldNames());
    if (roles.emails.empty()) {
      context.streams.err << "kivoran: " << kNoEmailField << "\n";
      return kFailed;
    }
    records::PeopleTable table = folder.newTable();
    folder.open(table);
    std::vector<std::string> lines;
    try {
      table.inOneTransaction([&] {
        lines.clear();
        for (const records::Mailbox& box : boxes) lines.push_back(addMailbox(table, roles, box));
      });
    } catch (const Failure& failure) {
      throw namingDataFile(failure);
    }
    bool leftOut = false;
    for (const std::string& line : lines) {
      context.streams.out << line << "\n";
      leftOut = leftOut || line.starts_with("left out");
    }
    return leftOut ? kFailed : kDone;
  }

 private:
  bool all_ = false;
};

}  // namespace

std::unique_ptr<Subcommand> makeAddEmailCommand() { return std::make_unique<AddEmailCommand>(); }

}  // namespace kivoran::commands
