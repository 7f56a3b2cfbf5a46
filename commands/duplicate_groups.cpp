// SPDX-License-Identifier: MIT
#include "commands/duplicate_groups.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "base/ascii.h"
#include "store/search_index.h"
#include "store/text_compare.h"

namespace kivoran::commands {

namespace {

// Turns rows into groups in two passes: the first joins the positions of rows that hold an equal
// key of the same kind, the second collects the joined rows under their root. Each kind has its
// own map, so a name never meets a phone number. Each group then gets a search text, picked from
// its members' own fields and tested against every member. Field positions come from the
// ContactRoles, which must belong to the same folder as the rows.
constexpr DuplicateKey kKinds[] = {DuplicateKey::kName, DuplicateKey::kEmail, DuplicateKey::kPhone};
constexpr std::size_t kPhoneDigits = 7;

// Drops spaces at both ends and makes each inner run one space: "  Ana   Lee " becomes "Ana Lee".
std::string singleSpaced(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' && (out.empty() || out.ends_with(' '))) continue;
    out += c;
  }
  while (out.ends_with(' ')) out.pop_back();
  return out;
}

// Union-find over the rows' positions.
struct Links {
  std::vector<std::size_t> parent;
  explicit Links(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), std::size_t{0}); }
  std::size_t root(std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(std::size_t a, std::size_t b) {
    a = root(a), b = root(b);
    // The lower position becomes the root, so a group's root is its first row. Joining 1 with 4
    // and then 2 with 4 leaves all three under 1.
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

// Whether the search text finds every member.
bool findsAll(const std::string& text, const DuplicateGroup& group) {
  const std::vector<std::string> words = records::searchWords(text);
  // An empty field gives no words to search for and cannot serve as a search text.
  if (words.empty()) return false;
  return std::all_of(group.members.begin(), group.members.end(),
                     [&](const DuplicateMember& m) { return records::recordMatches(m.row.fields, words); });
}

// Tries the addresses of all members first, then each member's phone numbers and name. The first
// text that finds the whole group wins, as it is stored and not as the folded key.
std::string searchTextFor(const DuplicateGroup& group, const ContactRoles& roles) {
  std::vector<std::string> candidates;
  for (const DuplicateMember& member : group.members)
    for (const std::size_t f : roles.emails) candidates.push_back(member.row.fields[f]);
  for (const DuplicateMember& member : group.members) {
    for (const std::size_t f : roles.phones) candidates.push_back(member.row.fields[f]);
    candidates.push_back(member.row.fields[roles.name]);
  }
  for (const std::string& candidate : candidates)
    if (findsAll(candidate, group)) return candidate;
  return {};
}

}  // namespace

std::vector<std::string> duplicateKeys(const records::PeopleTable::StoredFields& fields,
                                       const ContactRoles& roles, DuplicateKey kind) {
  std::vector<std::string> keys;
  if (kind == DuplicateKey::kName) {
    keys.push_back(singleSpaced(records::foldForSearch(fields[roles.name])));
  } else if (kind == DuplicateKey::kEmail) {
    for (const std::size_t f : roles.emails) keys.push_back(lowerAsciiText(singleSpaced(fields[f])));
  } else {
    for (const std::size_t f : roles.phones) {
      std::string digits;
      for (const char c : fields[f])
        if (c >= '0' && c <= '9') digits += c;
      // A number such as "12345" has too few digits and becomes an empty key, which is erased
      // below.
      keys.push_back(digits.size() >= kPhoneDigits ? digits : std::string());
    }
  }
  // Without this, two records with no e-mail address would share the empty key and be linked.
  std::erase(keys, std::string());
  return keys;
}

std::vector<DuplicateGroup> duplicateGroups(const std::vector<records::PeopleTable::OrderedRow>& rows,
                                            const ContactRoles& roles) {
  Links links(rows.size());
  // Who shares a key of each kind: the position of the first holder.
  std::vector<std::vector<bool>> shares(rows.size(), std::vector<bool>(std::size(kKinds)));
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    std::map<std::string, std::size_t> firstHolder;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      for (const std::string& key : duplicateKeys(rows[i].fields, roles, kKinds[k])) {
        const auto [at, added] = firstHolder.emplace(key, i);
        // A row may hold the same key twice, in two phone fields for instance; that does not make
        // it its own duplicate.
        if (added || at->second == i) continue;
        links.join(at->second, i);
        shares[at->second][k] = shares[i][k] = true;
      }
    }
  }
  std::map<std::size_t, DuplicateGroup> byRoot;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A marked row was joined with at least one other marked row, so leaving out the unmarked ones
    // leaves no group of one.
    if (std::find(shares[i].begin(), shares[i].end(), true) == shares[i].end()) continue;
    DuplicateMember member{rows[i], {}};
    for (std::size_t k = 0; k < std::size(kKinds); ++k)
      if (shares[i][k]) member.shared.push_back(kKinds[k]);
    byRoot[links.root(i)].members.push_back(std::move(member));
  }
  std::vector<DuplicateGroup> groups;
  // The map is ordered by root, the lowest position of each group, which puts the groups in the
  // order of their first members.
  for (auto& [root, group] : byRoot) {
    group.searchText = searchTextFor(group, roles);
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace kivoran::commands
