// SPDX-License-Identifier: MIT
// kivoran duplicates: which records make a group, what each shares, the
// search text that shows a group, and the blocks the command prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/duplicate_groups.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran::commands {
namespace {

using records::PeopleTable;
using testing::CommandRun;
using testing::runKivoran;
using testing::TempFolder;

// Checks the search for duplicates at two levels. The first test builds rows in memory, gives them
// to duplicateGroups with the roles drawn from these names, and compares members, shared keys and
// search text; each row lists its values in the order of the names here. The second test writes
// settings and a table to a folder and compares the text and status of the command itself.
constexpr records::ContactFieldNames kNames = {"Name", "E-mail", "Phone", "Mobile", "Notes", "City"};

// Ids count from 1 in the order of the list, so an id expected in a case is the record's place in
// that case.
std::vector<PeopleTable::OrderedRow> rowsOf(const std::vector<PeopleTable::StoredFields>& fields) {
  std::vector<PeopleTable::OrderedRow> rows;
  for (std::size_t i = 0; i < fields.size(); ++i)
    rows.push_back({records::RecordId{static_cast<std::int64_t>(i + 1)}, fields[i]});
  return rows;
}

struct GroupCase {
  std::string what;
  std::vector<PeopleTable::StoredFields> records;
  // Each group: the ids of its members with what each shares, and the search text.
  std::vector<std::pair<std::vector<std::pair<int, std::vector<DuplicateKey>>>, std::string>> groups;
};

TEST(DuplicateGroups, LinksRecordsByNameAddressOrPhoneDigits) {
  using enum DuplicateKey;
  // Both phones of the second case come down to the digits 49301234567, and the search text is
  // that of record 4, not of the first member. In the chain, records 1 and 2 share the address, 2
  // and 3 the phone, 1 and 4 the name; 3 and 4 share nothing directly and still land in one group.
  // Each member lists just the keys it has in common with some other member, so record 2 has no
  // kName.
  const std::vector<GroupCase> cases = {
      {"the name after the search fold",
       {{"Jürgen  Müller", "", "", "", "", ""},
        {"JURGEN MULLER", "", "", "", "", ""},
        {"Jurgen", "", "", "", "", ""}},
       {{{{1, {kName}}, {2, {kName}}}, "Jürgen  Müller"}}},
      {"the address, letter case aside; phones by their digits, mobile or not",
       {{"A", "anna@example.org", "", "", "", ""},
        {"B", "Anna@Example.ORG", "", "", "", ""},
        {"C", "", "+49 30 1234567", "", "", ""},
        {"D", "", "", "49-30-123 4567", "", ""}},
       {{{{1, {kEmail}}, {2, {kEmail}}}, "anna@example.org"},
        {{{3, {kPhone}}, {4, {kPhone}}}, "49-30-123 4567"}}},
      {"a chain of keys makes one group",
       {{"Bob", "bob@x.org", "", "", "", ""},
        {"Robert", "bob@x.org", "0301234567", "", "", ""},
        {"Bobby", "", "030 123 4567", "", "", ""},
        {"Bob", "", "", "", "", ""}},
       {{{{1, {kName, kEmail}}, {2, {kEmail, kPhone}}, {3, {kPhone}}, {4, {kName}}}, "Bob"}}},
      {"no key from empty fields, short phone numbers or one record's own fields",
       {{"", "", "112", "", "", ""},
        {"", "", "112", "", "", ""},
        {"Solo", "s@x.org", "0301234567", "0301234567", "", ""}},
       {}},
  };
  const ContactRoles roles = contactRolesOf(kNames);
  for (const GroupCase& c : cases) {
    const std::vector<DuplicateGroup> groups = duplicateGroups(rowsOf(c.records), roles);
    // The loop indexes the expected groups with the same counter, so the sizes have to agree
    // first. A mismatch ends the whole test, later cases included.
    ASSERT_EQ(groups.size(), c.groups.size()) << c.what;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const auto& [members, searchText] = c.groups[g];
      ASSERT_EQ(groups[g].members.size(), members.size()) << c.what;
      for (std::size_t m = 0; m < members.size(); ++m) {
        EXPECT_EQ(groups[g].members[m].row.id.value, members[m].first) << c.what;
        // The order within the list counts: name, then address, then phone.
        EXPECT_EQ(groups[g].members[m].shared, members[m].second) << c.what << ", member " << m;
      }
      EXPECT_EQ(groups[g].searchText, searchText) << c.what;
    }
  }
}

TEST(DuplicatesCommand, PrintsABlockAGroupAndStatusOneWithoutAny) {
  TempFolder folder;
  // City comes first and the name second, unlike in kNames, so the roles have to follow the names
  // of the fields and not their places.
  folder.write("KIVORAN.CFG", "\"City\",\"Name\",\"E-mail\",\"Phone\",\"\",\"\",\"LPT1\"\r\n");
  testing::makeTable(folder.path(), {
                                        {"Zürich", "Anna Muller", "anna@example.org", "", "", ""},
                                        {"Bern", "Zed", "zed@example.org", "+41 31 1234567", "", ""},
                                        {"Basel", "ANNA MÜLLER", "", "", "", ""},
                                        {"Chur", "Zacharias", "", "+41 (31) 123 45 67", "", ""},
                                        {"Genf", "Alone", "", "", "", ""},
                                    });
  CommandRun run = runKivoran({"-C", folder.path().string(), "duplicates"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Values print in the order of the settings, empty ones left out. Both phones give 41311234567,
  // and that group has no search text, so its heading goes without one. Zacharias stands before
  // Zed although he was added later. The record from Genf shares nothing and is not printed.
  EXPECT_EQ(run.out,
            "Likely duplicates, found by the search text \"Anna Muller\":\n"
            "  City: Zürich; Name: Anna Muller; E-mail: anna@example.org\n"
            "    same name\n"
            "  City: Basel; Name: ANNA MÜLLER\n"
            "    same name\n"
            "\n"
            "Likely duplicates:\n"
            "  City: Chur; Name: Zacharias; Phone: +41 (31) 123 45 67\n"
            "    same phone\n"
            "  City: Bern; Name: Zed; E-mail: zed@example.org; Phone: +41 31 1234567\n"
            "    same phone\n");
  // This replaces the table; had it added to the old records, the groups above would still be
  // found.
  testing::makeTable(folder.path(), {{"Zürich", "Anna Muller", "anna@example.org", "", "", ""}});
  run = runKivoran({"-C", folder.path().string(), "duplicates"});
  // The message goes to standard output, and status 1 is what tells a script that there was
  // nothing to show.
  EXPECT_EQ(run.out, "kivoran: no likely duplicates\n");
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace kivoran::commands
