// SPDX-License-Identifier: MIT
// kivoran duplicates: the groups of likely duplicates (duplicate_groups.h),
// a block each, with the search text that shows a group in the record
// list. The table is walked once for the keys, kept as hashes; only the
// records whose hash another shares are read again and grouped.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "commands/contact_folder.h"
#include "commands/contact_roles.h"
#include "commands/duplicate_groups.h"
#include "commands/subcommand.h"
#include "formats/contact_fields.h"

namespace kivoran::commands {

namespace {

using records::PeopleTable;

// The records, in the order of the name field, that share the hash of a
// key of theirs with another record.
std::vector<PeopleTable::OrderedRow> candidates(PeopleTable& table, const ContactRoles& roles) {
  // The index in this vector is the record's place in the walk. The steps below carry that
  // position so the order can be restored after the second read.
  std::vector<records::RecordId> ids;
  std::vector<std::pair<std::size_t, std::uint32_t>> hashes;  // (hash of kind and key, position)
  // The walk counts fields from 1, the roles from 0.
  table.forEachInOrder(
      static_cast<int>(roles.name) + 1, [&](records::RecordId id, const PeopleTable::StoredFields& fields) {
        const auto position = static_cast<std::uint32_t>(ids.size());
        ids.push_back(id);
        // The hash times three plus the kind (0, 1 or 2) keeps equal texts of different kinds
        // apart. Two different keys with one hash only bring in a record too many: duplicateGroups
        // compares the keys themselves.
        for (const DuplicateKey kind : {DuplicateKey::kName, DuplicateKey::kEmail, DuplicateKey::kPhone})
          for (const std::string& key : duplicateKeys(fields, roles, kind))
            hashes.emplace_back(std::hash<std::string>{}(key)*3 + static_cast<std::size_t>(kind), position);
      });
  // Sorting puts equal hashes side by side, so looking at both neighbours is enough to see whether
  // one is shared.
  std::sort(hashes.begin(), hashes.end());
  std::vector<std::uint32_t> chosen;
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    const bool shared = (i > 0 && hashes[i - 1].first == hashes[i].first) ||
                        (i + 1 < hashes.size() && hashes[i + 1].first == hashes[i].first);
    if (shared) chosen.push_back(hashes[i].second);
  }
  // A position is listed once for each shared hash, so a record sharing name and phone is there
  // twice. unique drops only adjacent repeats, hence the sort first.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  std::vector<records::RecordId> wanted;
  for (const std::uint32_t position : chosen) wanted.push_back(ids[position]);
  std::vector<PeopleTable::OrderedRow> rows = table.rowsWithIds(wanted);
  std::unordered_map<std::int64_t, std::uint32_t> positionOf;
  for (const std::uint32_t position : chosen) positionOf[ids[position].value] = position;
  // Puts the rows back in walk order whatever order rowsWithIds gave them in; the order of groups
  // and of their members follows from it.
  std::sort(rows.begin(), rows.end(),
            [&](const PeopleTable::OrderedRow& a, const PeopleTable::OrderedRow& b) {
              return positionOf[a.id.value] < positionOf[b.id.value];
            });
  return rows;
}

std::string keyName(DuplicateKey kind) {
  switch (kind) {
    case DuplicateKey::kName: return "name";
    case DuplicateKey::kEmail: return "e-mail";
    case DuplicateKey::kPhone: return "phone";
  }
  return {};
}

// Writes two lines for each member: its filled fields as "name: value" joined by semicolons, then
// the kinds of key it shares. Names and values both pass through outgoingText before they are
// printed.
void printGroup(std::ostream& out, const DuplicateGroup& group, const records::ContactFieldNames& names) {
  out << "Likely duplicates";
  if (!group.searchText.empty()) out << ", found by the search text \"" << group.searchText << "\"";
  out << ":\n";
  records::OutgoingCounts replaced;
  for (const DuplicateMember& member : group.members) {
    std::string fields;
    for (std::size_t f = 0; f < names.size(); ++f) {
      if (member.row.fields[f].empty()) continue;
      fields += (fields.empty() ? "" : "; ") + records::outgoingText(names[f], replaced) + ": " +
                records::outgoingText(member.row.fields[f], replaced);
    }
    std::string shared;
    // A member sharing two kinds reads "same name, phone".
    for (const DuplicateKey kind : member.shared) shared += (shared.empty() ? "same " : ", ") + keyName(kind);
    out << "  " << fields << "\n    " << shared << "\n";
  }
}

class DuplicatesCommand : public Subcommand {
 public:
  void describe(CLI::App&) override {}

  int run(const CommandContext& context) override {
    const ContactFolder folder(context.folder);
    const records::ContactFieldNames names = folder.fieldNames();
    const ContactRoles roles = contactRolesOf(names);
    PeopleTable table = folder.newTable();
    folder.open(table, {.readOnly = true});
    // All groups are built before the first is printed, so a failed read leaves no partial list on
    // the output.
    std::vector<DuplicateGroup> groups;
    try {
      groups = duplicateGroups(candidates(table, roles), roles);
    } catch (const Failure& failure) {
      throw namingDataFile(failure);
    }
    std::ostream& out = context.streams.out;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      if (i > 0) out << "\n";
      printGroup(out, groups[i], names);
    }
    if (groups.empty()) out << "kivoran: no likely duplicates\n";
    // Buffered text may fail only when it is really written, so the flush has to come before the
    // stream is tested.
    out << std::flush;
    if (!out) throw Failure(error::kDeviceIoError, "cannot write the duplicates: the output failed");
    // Finding nothing ends with kFailed, so a script can tell the two outcomes apart without
    // reading the text.
    return groups.empty() ? kFailed : kDone;
  }
};

}  // namespace

std::unique_ptr<Subcommand> makeDuplicatesCommand() { return std::make_unique<DuplicatesCommand>(); }

}  // namespace kivoran::commands
