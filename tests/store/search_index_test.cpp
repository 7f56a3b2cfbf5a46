// SPDX-License-Identifier: MIT
// Finding records by any part of any field: the rule as a case table, the
// index agreeing with the rule, and the index kept in step with every write.
#include "store/search_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/failure.h"
#include "formats/card_search_values.h"
#include "store/card_identities.h"
#include "store/matching_records.h"
#include "store/people_table.h"
#include "store/text_compare.h"
#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran::records {
namespace {

using ::testing::HasSubstr;
using testing::TempFolder;

struct MatchCase {
  SearchFields fields;
  std::string text;
  bool expected;
};

// A number written with blanks, dashes, dots or brackets matches by its
// digits alone, whichever way either side writes it.
TEST(SearchRule, MatchesANumberByItsDigitsAlone) {
  const SearchFields fields = {"Ann Lee", "+1 555 0100", "call (030) 12.34 after six", "", "", ""};
  const std::vector<MatchCase> cases = {
      {fields, "5550100", true},   {fields, "555-0100", true},
      {fields, "+15550100", true}, {fields, "+1 555 0100", true},
      {fields, "1-555", true},     {fields, "55", true},  // two digits: the start of a word, as written
      {fields, "50", false},       {fields, "5550101", false},
      {fields, "5550100x", false}, {fields, "(030)", true},  // inside a text, as written
      {fields, "0301234", false},                            // a text with words is no number
      {fields, "555+0100", false},                           // a + only in front
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(recordMatches(c.fields, searchWords(c.text)), c.expected) << "\"" << c.text << "\"";
}

TEST(SearchRule, MatchesEveryWordInAnyFieldInAnyOrder) {
  const SearchFields mueller = {"Jürgen Müller",  "+49 30 1234567", "Bäckerei",
                                "jm@example.org", "São Paulo",      ""};
  const std::vector<MatchCase> cases = {
      {mueller, "muller", true},
      {mueller, "MÜLL", true},
      {mueller, "ller", true},  // three characters or more: anywhere
      {mueller, "mu", true},    // one or two: the start of a word
      {mueller, "ll", false},
      {mueller, "j", true},
      {mueller, "u", false},
      {mueller, "sao", true},
      {mueller, "sao muller", true},  // every word, any field, any order
      {mueller, "paulo jurgen", true},
      {mueller, "paulo smith", false},
      {mueller, "1234", true},
      {mueller, "30", true},
      {mueller, "example.org", true},
      {mueller, "", true},
      {mueller, "   ", true},
      {mueller, "jürgen  müller ", true},
      {mueller, "jurgenmuller", false},
      {mueller, "erei", true},
      {mueller, "r M", false},  // words are parted by spaces, and "r" starts no word
      {{"東京タワー", "", "", "", "", ""}, "京タ", false},  // two characters: only at the start of a word
      {{"東京タワー", "", "", "", "", ""}, "京タワ", true},
      {{"東京タワー", "", "", "", "", ""}, "東京", true},
      {{"O'Brien", "", "", "", "", ""}, "o'b", true},
      {{"O'Brien", "", "", "", "", ""}, "br", false},
      {{"Straße", "", "", "", "", ""}, "strasse", true},  // ß folds to ss
      {{"Bjørn Ørsted", "", "", "", "", ""}, "bjorn orsted", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(recordMatches(c.fields, searchWords(c.text)), c.expected)
        << c.fields[0] << " / \"" << c.text << "\"";
  }
}

class SearchIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::makeTable(folder_.path(), kPeople);
    table_.open(file_);
    table_.selectOrder(1);
    table_.search().build();
  }
  // The names of the records the index finds.
  std::vector<std::string> found(std::string_view text) {
    std::vector<std::string> names;
    for (const std::int64_t id : table_.search().matching(searchWords(text), 100)) {
      table_.moveTo(RecordId{id});
      PeopleRecord record;
      table_.read(record);
      names.emplace_back(withoutTrailingSpaces(record.field(1)));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  const testing::Records kPeople = {
      {"Jürgen Müller", "030 1234", "", "", "Berlin", ""},
      {"Anna Muller", "040 555", "", "", "Hamburg", ""},
      {"Mia Sao", "", "São Paulo", "", "", ""},
      {"Bob Smith", "", "", "", "Mumbai", ""},
      {"東京タワー", "", "", "", "", ""},
  };
  TempFolder folder_;
  std::filesystem::path file_ = folder_ / "KIVORAN.MDB";
  PeopleTable table_;
};

// What the index finds is what the rule says, word by word.
TEST_F(SearchIndexTest, FindsWhatTheRuleMatches) {
  for (const char* text : {"muller", "mu", "m", "sao", "ao", "pau", "1234", "03", "bob mumbai", "mum", "um",
                           "東京", "京タワ", "京タ", "zzz", "a", "an mu", "er"}) {
    std::vector<std::string> expected;
    for (const auto& person : kPeople) {
      if (recordMatches(person, searchWords(text))) expected.push_back(person[0]);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found(text), expected) << '"' << text << '"';
    EXPECT_EQ(table_.search().countMatching(searchWords(text)), expected.size()) << '"' << text << '"';
  }
  EXPECT_EQ(found("muller"), (std::vector<std::string>{"Anna Muller", "Jürgen Müller"}));
}

TEST_F(SearchIndexTest, IsKeptInStepWithEveryWrite) {
  const RecordId added = table_.insert([] {
    PeopleRecord record;
    record.setField(1, "Zoë Quint");
    return record;
  }());
  EXPECT_EQ(found("zoe"), std::vector<std::string>{"Zoë Quint"});
  ASSERT_TRUE(table_.seekEqual("Anna Muller"));
  PeopleRecord renamed;
  table_.read(renamed);
  renamed.setField(1, "Anna Weber");
  table_.updateCurrent(renamed);
  EXPECT_EQ(found("muller"), std::vector<std::string>{"Jürgen Müller"});
  EXPECT_EQ(found("weber"), std::vector<std::string>{"Anna Weber"});
  EXPECT_EQ(found("hamb"), std::vector<std::string>{"Anna Weber"})
      << "the fields not written are indexed too";
  ASSERT_TRUE(table_.moveTo(added));
  table_.deleteCurrent();
  EXPECT_TRUE(found("zoe").empty());
  // A transaction that fails leaves the index as the table: as before.
  EXPECT_THROW(table_.inOneTransaction([&] {
    table_.insert(PeopleRecord{});
    ASSERT_TRUE(table_.seekEqual("Bob Smith"));
    table_.deleteCurrent();
    throw Failure(error::kDiskFull);
  }),
               Failure);
  EXPECT_EQ(found("bob"), std::vector<std::string>{"Bob Smith"});
  EXPECT_TRUE(table_.search().problems().empty());
}

// A record's kept card is searched through, every value of it, a number by
// its digits too, from the moment the card is kept, through changes of the
// record's fields, in a walk of the order as through the index, and check
// finds the index in step.
TEST_F(SearchIndexTest, HoldsEveryValueOfAKeptCard) {
  installCardSearch();
  ASSERT_TRUE(table_.seekEqual("Anna Muller"));
  const RecordId anna = *table_.currentId();
  CardIdentity identity;
  identity.uid = "urn:uuid:anna";
  identity.card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Muller\r\nTEL;TYPE=CELL:+49 171 5550199\r\n"
      "NOTE:Łódź office\r\nPHOTO;ENCODING=b;TYPE=JPEG:QUJDREVG\r\nEND:VCARD\r\n";
  table_.cards().keep(anna.value, identity);
  const std::vector<std::string> anne = {"Anna Muller"};
  for (const char* text : {"171", "5550199", "+491715550199", "lodz", "office hamb"})
    EXPECT_EQ(found(text), anne) << text;
  EXPECT_TRUE(found("qujd").empty()) << "a photo is no text";
  PeopleRecord renamed;
  table_.read(renamed);
  renamed.setField(1, "Anna Weber");
  table_.updateCurrent(renamed);
  EXPECT_EQ(found("lodz"), std::vector<std::string>{"Anna Weber"});
  EXPECT_TRUE(table_.search().problems().empty());
  // Walking the order tests what the index holds, the card with it.
  MatchingRecords walked(table_, 1, "lodz", MatchingLimits{.few = 0, .walkRows = 100});
  EXPECT_EQ(walked.count(), 1u);
  ASSERT_NE(walked.at(0), nullptr);
  EXPECT_EQ(walked.at(0)->id, anna);
  // Another program changes the card: check tells.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE KivoranCards SET card = replace(card, 'office', 'depot')", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_THAT(table_.search().problems(),
              ::testing::ElementsAre(HasSubstr("differs from what the search index")));
}

// Another program's writes leave the index behind: check tells, and repair
// makes it again.
TEST_F(SearchIndexTest, CheckFindsAnIndexOutOfStepAndRepairMakesItAgain) {
  table_.close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  registerTextCollation(db);
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE People SET Nam = 'Someone Else' WHERE Nam = 'Bob Smith';"
                         "INSERT INTO People VALUES ('New', '', '', '', '', '')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string dir = folder_.path().string();
  testing::CommandRun run = testing::runKivoran({"-C", dir, "check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.out, HasSubstr("1 record is missing from the search index"));
  EXPECT_THAT(run.out, HasSubstr("1 record differs from what the search index holds of it"));
  run = testing::runKivoran({"-C", dir, "check", "--repair"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("Made the search index again."));
  EXPECT_EQ(testing::runKivoran({"-C", dir, "check"}).out, "ok\n");
}

}  // namespace
}  // namespace kivoran::records
