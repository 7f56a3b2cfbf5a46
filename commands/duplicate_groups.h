// SPDX-License-Identifier: MIT
#pragma once
// Likely duplicates: records that share a name as the search sees it
// (foldForSearch: case and accents aside, white space made single), an
// e-mail address (letter case aside) or the digits of a phone number (7
// or more: the digits alone, so "+49 30 1234567" and "49-30-123 4567"
// meet). Records linked by any of these, directly or through others,
// make one group. Pure.
#include <string>
#include <string_view>
#include <vector>

#include "commands/contact_roles.h"
#include "store/people_table.h"

namespace kivoran::commands {

enum class DuplicateKey { kName, kEmail, kPhone };

// A record's keys of one kind, each not empty.
std::vector<std::string> duplicateKeys(const records::PeopleTable::StoredFields& fields,
                                       const ContactRoles& roles, DuplicateKey kind);

struct DuplicateMember {
  records::PeopleTable::OrderedRow row;
  std::vector<DuplicateKey> shared;  // the kinds of key it shares with another of its group, in kind order
};

struct DuplicateGroup {
  std::vector<DuplicateMember> members;  // in the order the rows were given
  // A text the record list's search finds every member by (the search
  // rule of search_index.h): a shared address, or a name or phone number
  // one of them holds; empty when none does.
  std::string searchText;
};

// The groups of two records or more among the rows, in the order of their
// first members.
std::vector<DuplicateGroup> duplicateGroups(const std::vector<records::PeopleTable::OrderedRow>& rows,
                                            const ContactRoles& roles);

}  // namespace kivoran::commands
