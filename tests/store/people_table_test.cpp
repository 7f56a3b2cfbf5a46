// SPDX-License-Identifier: MIT
#include "store/people_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "store/text_compare.h"
#include "support/temp_folder.h"
#include "support/throws_failure.h"
#include "support/trimmed.h"

namespace kivoran::records {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StrEq;
using testing::TempFolder;
using testing::ThrowsFailure;
using Entries = std::vector<std::string>;

// A plain SQLite connection beside the table handle, to build foreign files
// and look at what the handle wrote.
class RawDatabase {
 public:
  // Registers the collation because the columns of People name it, and SQLite refuses to sort or
  // index such a column on a connection that doesn't know it. sqlite3_open creates a missing file,
  // so this also builds foreign files from nothing.
  explicit RawDatabase(const fs::path& path) {
    sqlite3_open(path.c_str(), &db_);
    registerTextCollation(db_);
  }
  ~RawDatabase() { sqlite3_close(db_); }
  // The destructor closes db_, so a copy would close the same connection a second time.
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  // Runs one or several statements parted by semicolons, which the scripts for foreign files rely
  // on. It returns void because ASSERT_EQ leaves by a plain return; that ends this function alone,
  // and the calling test goes on with the failure recorded.
  void execute(const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << sql << ": " << message;
  }

  // The first column of every row, as text.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      // SQLite gives a null pointer for an SQL NULL, from which no string may be built, so
      // "<null>" takes its place and stays distinct from an empty text. The text is copied here
      // because the pointer holds only until the next step.
      values.emplace_back(text ? text : "<null>");
    }
    sqlite3_finalize(statement);
    return values;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Sets fields 1 and 2 only; the other four stay zero and are stored as empty texts.
PeopleRecord card(std::string_view nam, std::string_view tel = "") {
  PeopleRecord record;
  record.setField(1, nam);
  record.setField(2, tel);
  return record;
}

using testing::trimmed;

// "Nam/Tel" of the current record, or the state the handle is in.
std::string describe(const PeopleTable& table) {
  const int states = table.atStart() + table.atEnd() + table.hasCurrent();
  if (states > 1) return "<inconsistent>";
  if (table.atStart()) return "<start>";
  if (table.atEnd()) return "<end>";
  if (!table.hasCurrent()) return "<none>";
  PeopleRecord record;
  table.read(record);
  const std::string tel = trimmed(record.field(2));
  return trimmed(record.field(1)) + (tel.empty() ? "" : "/" + tel);
}

// Runs "first", "last", "next", "previous", "= key", ">= key" or "> key".
void apply(PeopleTable& table, const std::string& step) {
  // rfind with position 0 tests for a prefix. The key is whatever follows the operator and its one
  // space, kept exactly: "= Clark  " keeps its trailing spaces and "> " seeks the empty key. The
  // results of the calls are dropped, since describe judges the state afterwards.
  if (step == "first")
    table.first();
  else if (step == "last")
    table.last();
  else if (step == "next")
    table.next();
  else if (step == "previous")
    table.previous();
  else if (step.rfind(">= ", 0) == 0)
    table.seekAtLeast(step.substr(3));
  else if (step.rfind("> ", 0) == 0)
    table.seekGreater(step.substr(2));
  else if (step.rfind("= ", 0) == 0)
    table.seekEqual(step.substr(2));
  else
    FAIL() << "unknown step " << step;
}

// One entry of a script: an action in the form apply reads, and the text describe must give right
// after it.
struct Step {
  std::string action;
  std::string expected;
};

// Gives each test a newly created table that already holds one blank record, so tests that count
// records without calling fill start from 1.
class PeopleTableTest : public ::testing::Test {
 protected:
  void SetUp() override { table_.create(path_); }

  // Replaces the blank first record by the given cards, inserted in order.
  void fill(const std::vector<PeopleRecord>& cards) {
    // first needs a selected index and returns false once the table is empty, which ends the loop.
    // NamIndex stays selected afterwards, and the scripts count on that order.
    table_.selectIndex("NamIndex");
    while (table_.first()) table_.deleteCurrent();
    for (const PeopleRecord& record : cards) table_.insert(record);
  }

  // All scripts run on the same table without a reset, so each must begin with a move that doesn't
  // depend on the position: first, last or a seek. The trace collects the steps of one script, so
  // a failure at the third step reads like "after first, next, next".
  void runScripts(const std::vector<std::vector<Step>>& scripts) {
    for (const std::vector<Step>& script : scripts) {
      std::string trace;
      for (const Step& step : script) {
        trace += (trace.empty() ? "" : ", ") + step.action;
        apply(table_, step.action);
        EXPECT_EQ(describe(table_), step.expected) << "after " << trace;
      }
    }
  }

  // The order of these members matters: path_ is built from directory_, and table_, declared last,
  // is destroyed first, so the file is closed while the folder object still exists.
  TempFolder directory_;
  fs::path path_ = directory_.path() / "KIVORAN.MDB";
  PeopleTable table_;
};

TEST_F(PeopleTableTest, CreatesSixIndexesAndOneBlankRecordWithNoFileLeftOver) {
  EXPECT_EQ(directory_.names(), Entries{"KIVORAN.MDB"});
  EXPECT_EQ(table_.recordCount(), 1u);
  table_.selectIndex("NamIndex");
  ASSERT_TRUE(table_.first());
  PeopleRecord record;
  table_.read(record);
  for (int n = 1; n <= PeopleRecord::kFieldCount; ++n) EXPECT_EQ(record.field(n), std::string(35, ' ')) << n;

  RawDatabase raw(path_);
  // Ordering by rowid shows the order of creation. SQLite lists the indexes it makes for primary
  // keys and unique constraints here too, so exactly these six names also mean that the table has
  // no such constraint.
  EXPECT_EQ(
      raw.column("SELECT name FROM sqlite_schema WHERE type = 'index' ORDER BY rowid"),
      (std::vector<std::string>{"NamIndex", "TelIndex", "NotesIndex", "F4index", "F5index", "F6index"}));
  EXPECT_EQ(raw.column("SELECT name FROM pragma_table_info('People') ORDER BY cid"),
            (std::vector<std::string>{"Nam", "Tel", "Notes", "F4", "F5", "F6"}));
  for (const IndexDefinition& index : kPeopleIndexes) {
    const std::string name(index.name);
    EXPECT_EQ(raw.column("SELECT name FROM pragma_index_info('" + name + "')"),
              std::vector<std::string>{std::string(index.column)})
        << name;
    EXPECT_EQ(raw.column("SELECT \"unique\" FROM pragma_index_list('People') WHERE name = '" + name + "'"),
              std::vector<std::string>{"0"})
        << name;
  }
}

TEST_F(PeopleTableTest, CreationKeepsAFileThatIsAlreadyThere) {
  table_.insert(card("Adams"));
  table_.close();
  PeopleTable other;
  other.create(path_);
  // Two records, the blank one and Adams: creating the table afresh would have left just the blank
  // one.
  EXPECT_EQ(other.recordCount(), 2u);
  EXPECT_EQ(directory_.names(), Entries{"KIVORAN.MDB"});

  // The handle lets go of the file before its contents are replaced under it.
  other.close();
  const std::string garbage = "not a data file\n";
  directory_.write("KIVORAN.MDB", garbage);
  EXPECT_THAT([&] { other.create(path_); }, ThrowsFailure(error::kDatabase, StrEq("file is not a database")))
      << "a foreign file";
  EXPECT_EQ(directory_.read("KIVORAN.MDB"), garbage);
  EXPECT_EQ(directory_.names(), Entries{"KIVORAN.MDB"});
}

TEST_F(PeopleTableTest, CreationInAMissingDirectoryFails) {
  PeopleTable other;
  EXPECT_THROW(other.create(directory_.path() / "missing" / "KIVORAN.MDB"), Failure);
  EXPECT_EQ(directory_.names(), Entries{"KIVORAN.MDB"});
}

TEST(PeopleTableOpen, RefusesForeignFilesAndLeavesThemAsTheyWere) {
  // These columns carry the right collation, so the cases built on them pass the column checks and
  // fail for the index they are about.
  const std::string columns =
      "Nam TEXT COLLATE KIVORAN_TEXT, Tel TEXT COLLATE KIVORAN_TEXT, Notes TEXT COLLATE KIVORAN_TEXT, "
      "F4 TEXT COLLATE KIVORAN_TEXT, F5 TEXT COLLATE KIVORAN_TEXT, F6 TEXT COLLATE KIVORAN_TEXT";
  // Each index case adds its own F6index or leaves it out, so F6index is the one thing wrong with
  // the file.
  const std::string firstFiveIndexes =
      "CREATE INDEX NamIndex ON People (Nam); CREATE INDEX TelIndex ON People (Tel);"
      "CREATE INDEX NotesIndex ON People (Notes); CREATE INDEX F4index ON People (F4);"
      "CREATE INDEX F5index ON People (F5);";
  struct ForeignFile {
    std::string what;
    std::string sql;  // empty: a text file
    std::string expected;
  };
  // The expected messages also fix the order of the checks. "five columns" lacks the collation
  // too, yet must be reported for its columns; "plain text columns" has no indexes either, yet
  // must be reported for its collation.
  const std::vector<ForeignFile> files = {
      {"a text file", "", "file is not a database"},
      {"another table", "CREATE TABLE Other (x); INSERT INTO Other VALUES (1);", "no such table: People"},
      {"an index missing", "CREATE TABLE People (" + columns + ");" + firstFiveIndexes,
       "no such index: F6index"},
      {"a unique index",
       "CREATE TABLE People (" + columns + ");" + firstFiveIndexes +
           "CREATE UNIQUE INDEX F6index ON People (F6);",
       "index F6index is not an index over column F6 alone"},
      {"an index over two columns",
       "CREATE TABLE People (" + columns + ");" + firstFiveIndexes +
           "CREATE INDEX F6index ON People (F6, Nam);",
       "index F6index is not an index over column F6 alone"},
      {"plain text columns",
       "CREATE TABLE People (Nam TEXT, Tel TEXT, Notes TEXT, F4 TEXT, F5 TEXT, F6 TEXT);",
       "column Nam of table People is not compared by KIVORAN_TEXT"},
      {"five columns", "CREATE TABLE People (Nam TEXT, Tel TEXT, Notes TEXT, F4 TEXT, F5 TEXT);",
       "table People does not have the text columns"},
      {"a view", "CREATE TABLE T (" + columns + "); CREATE VIEW People AS SELECT * FROM T;",
       "no such table: People"},
  };
  for (const ForeignFile& file : files) {
    TempFolder directory;
    const fs::path path = directory.path() / "KIVORAN.MDB";
    if (file.sql.empty()) {
      directory.write("KIVORAN.MDB", std::string(2000, 'x'));
    } else {
      // The temporary connection closes at the end of this statement, so the file is complete and
      // unlocked before its bytes are read for the comparison.
      RawDatabase(path).execute(file.sql);
    }
    const std::string before = directory.read("KIVORAN.MDB");
    PeopleTable table;
    EXPECT_THAT([&] { table.open(path); }, ThrowsFailure(error::kDatabase, HasSubstr(file.expected)))
        << file.what;
    EXPECT_FALSE(table.isOpen()) << file.what;
    EXPECT_EQ(directory.read("KIVORAN.MDB"), before) << file.what << " was changed";
    EXPECT_EQ(directory.names(), Entries{"KIVORAN.MDB"}) << file.what;
  }
}

TEST(PeopleTableOpen, DoesNotCreateAMissingFile) {
  TempFolder directory;
  PeopleTable table;
  // Opening a file with SQLite's defaults would create it, so the folder is checked to be still
  // empty after the failure.
  EXPECT_THROW(table.open(directory.path() / "KIVORAN.MDB"), Failure);
  EXPECT_TRUE(directory.names().empty());
}

TEST_F(PeopleTableTest, MovesAndSeeksOnThreeRecords) {
  // Inserted out of order, so that following the order of insertion instead of the index would
  // show at once.
  fill({card("Baker"), card("Clark"), card("Adams")});
  // A step past either end stays there, and a step back returns to the nearest record. A failed
  // seek ends at "<end>", from where "previous" gives the last record. "= Bak" finds nothing
  // because equality takes the whole value, while trailing spaces in "= Clark      " don't count.
  // The empty key lies before every name, so "> " gives Adams and "= " finds none.
  runScripts({
      {{"first", "Adams"}, {"next", "Baker"}, {"next", "Clark"}, {"next", "<end>"}, {"next", "<end>"}},
      {{"last", "Clark"},
       {"previous", "Baker"},
       {"previous", "Adams"},
       {"previous", "<start>"},
       {"previous", "<start>"},
       {"next", "Adams"}},
      {{"last", "Clark"}, {"next", "<end>"}, {"previous", "Clark"}},
      {{">= B", "Baker"}},
      {{"> Baker", "Clark"}},
      {{"> Clark", "<end>"}, {"previous", "Clark"}},
      {{">= Baker", "Baker"}, {"previous", "Adams"}},
      {{">= Adams", "Adams"}, {"previous", "<start>"}},
      {{">= Zz", "<end>"}, {"previous", "Clark"}},
      {{"= baker", "Baker"}},
      {{"= Bak", "<end>"}},
      {{"= Clark      ", "Clark"}},
      {{"> ", "Adams"}},
      {{"= ", "<end>"}},
  });
}

TEST_F(PeopleTableTest, EqualValuesKeepTheirInsertionOrder) {
  // The three spellings of Baker compare equal and are numbered in the order they go in, with
  // other names between them. A seek must land on the first of the run whichever spelling is asked
  // for, so ">= BAKER" gives Baker/1 and not BAKER/2, and "> Baker" must pass all three.
  fill({card("Baker", "1"), card("Smith", "1"), card("Adams"), card("BAKER", "2"), card("Clark"),
        card("baker", "3")});
  runScripts({
      {{"first", "Adams"},
       {"next", "Baker/1"},
       {"next", "BAKER/2"},
       {"next", "baker/3"},
       {"next", "Clark"},
       {"next", "Smith/1"},
       {"next", "<end>"}},
      {{"last", "Smith/1"},
       {"previous", "Clark"},
       {"previous", "baker/3"},
       {"previous", "BAKER/2"},
       {"previous", "Baker/1"},
       {"previous", "Adams"},
       {"previous", "<start>"}},
      {{"= baker", "Baker/1"}, {"next", "BAKER/2"}},
      {{"> Baker", "Clark"}, {"previous", "baker/3"}},
      {{">= BAKER", "Baker/1"}, {"previous", "Adams"}},
      {{"= smith", "Smith/1"}},
      {{"= Smi", "<end>"}},
  });
}

// Two records of equal values are told apart by their identities: a walk
// names each one, and a move to one goes on from it in the current order.
TEST_F(PeopleTableTest, RecordsAreToldApartByTheirIdentity) {
  fill({card("Baker", "2"), card("Adams", "1"), card("Baker", "3"), card("Clark", "4")});
  std::vector<std::pair<RecordId, std::string>> walked;
  // Walks by field 1, which gives Adams/1, Baker/2, Baker/3 and Clark/4 at positions 0 to 3; the
  // positions used below refer to this list.
  table_.forEachInOrder(1, [&](RecordId id, const PeopleTable::StoredFields& fields) {
    walked.emplace_back(id, fields[0] + "/" + fields[1]);
  });
  ASSERT_EQ(walked.size(), 4u);
  EXPECT_EQ(walked[1].second, "Baker/2");
  EXPECT_EQ(walked[2].second, "Baker/3");
  EXPECT_NE(walked[1].first, walked[2].first);

  table_.selectOrder(1);
  ASSERT_TRUE(table_.moveTo(walked[2].first));
  EXPECT_EQ(describe(table_), "Baker/3");
  EXPECT_EQ(table_.currentId(), walked[2].first);
  table_.previous();
  EXPECT_EQ(describe(table_), "Baker/2") << "the move went on from the second Baker";
  table_.selectOrder(2);
  ASSERT_TRUE(table_.moveTo(walked[0].first));
  table_.next();
  EXPECT_EQ(describe(table_), "Baker/2") << "in the order of field 2";

  // The current record is Baker/2, whose identity is walked[1]. A later move to that identity must
  // return false and leave the handle at the end, not on a neighbour.
  table_.deleteCurrent();
  EXPECT_EQ(table_.currentId(), std::nullopt);
  EXPECT_FALSE(table_.moveTo(walked[1].first)) << "deleted";
  EXPECT_TRUE(table_.atEnd());
}

// A record is found by its six fields as stored, byte for byte: an index
// finds those that sort equal, and only the same bytes count.
TEST_F(PeopleTableTest, FindsARecordByItsSixStoredFields) {
  // fill takes away the blank record, so no record with six empty fields is left for the last case
  // to find.
  fill({card("Baker", "2"), card("Müller", "1"), card("", "7"), card("Baker", "2")});
  const std::string longName(40, 'x');
  struct Case {
    const char* what;
    PeopleTable::StoredView fields;
    bool found;
  };
  const std::vector<Case> cases = {
      {"the same bytes", {"Müller", "1", "", "", "", ""}, true},
      {"another letter case, which sorts equal", {"müller", "1", "", "", "", ""}, false},
      {"without its accent", {"Muller", "1", "", "", "", ""}, false},
      {"another field differs", {"Müller", "2", "", "", "", ""}, false},
      {"trailing spaces, which no field stores", {"Müller  ", "1", "", "", "", ""}, true},
      {"an empty first field: through the second", {"", "7", "", "", "", ""}, true},
      {"two of them", {"Baker", "2", "", "", "", ""}, true},
      {"every field empty", {"", "", "", "", "", ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<RecordId> found = table_.findStored(c.fields);
    EXPECT_EQ(found.has_value(), c.found);
    if (!found) continue;
    const std::optional<PeopleTable::OrderedRow> row = table_.rowWithId(*found);
    ASSERT_TRUE(row);
    // Compared through storedFieldText because a case may carry trailing spaces: "Müller  " is
    // searched for, while the row holds "Müller".
    for (std::size_t f = 0; f < c.fields.size(); ++f) EXPECT_EQ(row->fields[f], storedFieldText(c.fields[f]));
  }
  // The 40 characters are stored as their first 35. Both the cut and the full text must find the
  // record, so a search has to shorten its text in the same way as the insert.
  table_.insertStored({longName, "", "", "", "", ""});
  EXPECT_TRUE(table_.findStored({longName.substr(0, 35), "", "", "", "", ""})) << "cut as it was stored";
  EXPECT_TRUE(table_.findStored({longName, "", "", "", "", ""}));
}

// An empty text with no storage behind it is bound as the empty text, not
// as NULL, which the NOT NULL columns would refuse.
TEST_F(PeopleTableTest, StoresEmptyViewsAsEmptyTexts) {
  // Empties the table, so the count of 1 can come only from the insert.
  fill({});
  table_.insertStored({std::string_view(), std::string_view(), std::string_view(), std::string_view(),
                       std::string_view(), std::string_view()});
  EXPECT_EQ(table_.recordCount(), 1u);
}

TEST_F(PeopleTableTest, SelectsIndexesWhateverTheCaseOfTheirNames) {
  // Record i holds "a<i>" in field i and "z<i>" elsewhere, so it comes first
  // by column i alone.
  std::vector<PeopleRecord> cards(PeopleRecord::kFieldCount);
  // In column 2, for example, the six records hold z1, a2, z3, z4, z5 and z6, so record 2 comes
  // first by TelIndex and by no other index. The first record therefore tells which index is
  // really in use.
  for (int i = 1; i <= PeopleRecord::kFieldCount; ++i) {
    for (int n = 1; n <= PeopleRecord::kFieldCount; ++n) {
      cards[i - 1].setField(n, (n == i ? "a" : "z") + std::to_string(i));
    }
  }
  fill(cards);
  const std::vector<std::pair<std::string, int>> selections = {
      {"NamIndex", 1}, {"namindex", 1}, {"TELINDEX", 2}, {"NotesIndex", 3}, {"F4Index", 4},
      {"F4index", 4},  {"F5Index", 5},  {"f5INDEX", 5},  {"F6Index", 6},
  };
  for (const auto& [name, column] : selections) {
    table_.selectIndex(name);
    // The name comes back as the definition spells it, not as it was asked for: "F4Index" selects
    // "F4index".
    EXPECT_EQ(table_.currentIndex(), kPeopleIndexes[column - 1].name) << name;
    ASSERT_TRUE(table_.first()) << name;
    PeopleRecord record;
    table_.read(record);
    EXPECT_EQ(trimmed(record.field(column)), "a" + std::to_string(column)) << name;
  }
  // "Nam" is a column and not an index, so it must be refused like any unknown name.
  for (const std::string unknown : {"F7Index", "Nam", ""}) {
    EXPECT_THAT([&] { table_.selectIndex(unknown); },
                ThrowsFailure(error::kDatabase, StrEq("no such index: " + unknown)))
        << unknown;
  }
}

TEST_F(PeopleTableTest, SelectingAnotherIndexKeepsTheCurrentRecord) {
  // By field 2 the order is Baker/1, Clark/2, Adams/3. From Adams, "previous" must therefore give
  // Clark, where NamIndex would have given the start.
  fill({card("Adams", "3"), card("Baker", "1"), card("Clark", "2")});
  table_.selectIndex("NamIndex");
  table_.seekEqual("Adams");
  table_.selectIndex("TelIndex");
  EXPECT_EQ(describe(table_), "Adams/3");
  table_.previous();
  EXPECT_EQ(describe(table_), "Clark/2");
}

TEST_F(PeopleTableTest, MovesNeedASelectedIndex) {
  PeopleTable other;
  // Opening selects no index, so there is no order to move in and a move must throw instead of
  // choosing one.
  other.open(path_);
  EXPECT_THROW(other.first(), Failure);
  EXPECT_THROW(other.seekEqual(""), Failure);
}

TEST(PeopleRecordTest, CutsAndPadsFieldsToThirtyFiveCharacters) {
  struct FieldCase {
    std::string text;
    std::string expected;
  };
  // The width counts characters, not bytes. In the euro case 20 letters and two signs of three
  // bytes each make 22 characters, so 13 of the 20 "b" still fit.
  const std::vector<FieldCase> cases = {
      {"abc", "abc" + std::string(32, ' ')},
      {std::string(40, 'x'), std::string(35, 'x')},
      {std::string(35, 'y'), std::string(35, 'y')},
      {"", std::string(35, ' ')},
      {" ", std::string(35, ' ')},
      {"Zo\xC3\xAB", "Zo\xC3\xAB" + std::string(32, ' ')},  // ë is one character
      {std::string(20, 'a') + "\xE2\x82\xAC\xE2\x82\xAC" + std::string(20, 'b'),
       std::string(20, 'a') + "\xE2\x82\xAC\xE2\x82\xAC" + std::string(13, 'b')},
      {std::string(34, 'a') + "\xC3\xA9\xC3\xA9", std::string(34, 'a') + "\xC3\xA9"},
      {std::string(34, 'a') + "\xFF\xFF", std::string(34, 'a') + "\xFF"},  // a stray byte is one character
  };
  for (const FieldCase& c : cases) {
    PeopleRecord record;
    record.setField(3, c.text);
    EXPECT_EQ(record.field(3), c.expected) << c.text;
    // A field that was set, even to an empty text, differs from one never set, although both read
    // as 35 spaces.
    EXPECT_FALSE(record.isZero(3)) << c.text;
  }
}

TEST(PeopleRecordTest, StartsZeroAndReadsAsSpaces) {
  PeopleRecord record;
  for (int n = 1; n <= PeopleRecord::kFieldCount; ++n) {
    EXPECT_TRUE(record.isZero(n)) << n;
    EXPECT_EQ(record.field(n), std::string(35, ' ')) << n;
    EXPECT_EQ(record.storedField(n), "") << n;
  }
  record.setField(6, "x ");
  EXPECT_EQ(record.storedField(6), "x");
  record.clear();
  EXPECT_TRUE(record.isZero(6));
  // Field numbers run from 1 to 6, and the numbers just outside, 7 and 0, must both throw.
  EXPECT_THROW(record.setField(7, "x"), std::out_of_range);
  EXPECT_THROW(record.field(0), std::out_of_range);
}

TEST_F(PeopleTableTest, StoresFieldsWithoutTrailingSpacesAndReadsThemAtFullWidth) {
  PeopleRecord record;
  record.setField(1, std::string(40, 'N'));
  record.setField(2, "555 1234");
  record.setField(4, "caf\xC3\xA9");
  fill({record});
  table_.first();
  PeopleRecord back;
  table_.read(back);
  EXPECT_EQ(back.field(1), std::string(35, 'N'));
  EXPECT_EQ(back.field(2), "555 1234" + std::string(27, ' '));
  EXPECT_EQ(back.field(3), std::string(35, ' '));
  // The "é" takes two bytes but counts as one character, so "café" is padded with 31 spaces.
  EXPECT_EQ(back.field(4), "caf\xC3\xA9" + std::string(31, ' '));
  // Joining with || gives NULL as soon as one part is NULL, so this text also proves that the
  // unset Notes was stored as an empty text. It shows too that no padding reached the file.
  EXPECT_EQ(RawDatabase(path_).column("SELECT Tel || '|' || Notes || '|' || F4 FROM People"),
            std::vector<std::string>{"555 1234||caf\xC3\xA9"});
}

TEST_F(PeopleTableTest, UpdateKeepsTheRecordCurrentWithItsNewValue) {
  fill({card("Adams"), card("Baker"), card("Clark")});
  table_.seekEqual("Baker");
  // The new name moves the record from the middle of the index to its end, past Clark. The handle
  // must follow it there, which is why "next" gives the end and "previous" later gives Clark.
  table_.updateCurrent(card("Zed", "9"));
  EXPECT_EQ(describe(table_), "Zed/9");
  table_.next();
  EXPECT_EQ(describe(table_), "<end>");
  table_.previous();
  EXPECT_EQ(describe(table_), "Zed/9");
  table_.previous();
  EXPECT_EQ(describe(table_), "Clark");

  // Committed: another connection sees the change at once.
  EXPECT_EQ(RawDatabase(path_).column("SELECT Nam FROM People ORDER BY rowid"),
            (std::vector<std::string>{"Adams", "Zed", "Clark"}));
}

TEST_F(PeopleTableTest, DeleteRemovesTheCurrentRecordAndMovesOnFromItsPlace) {
  fill({card("Adams"), card("Baker"), card("Clark")});
  table_.seekEqual("Baker");
  table_.deleteCurrent();
  EXPECT_FALSE(table_.hasCurrent());
  // After a delete the handle is in none of its three states, yet it remembers the place: "next"
  // below goes to Clark, the record after the deleted one. Until such a move, reading, updating
  // and deleting again must throw, so a second delete can't take Clark by mistake.
  EXPECT_FALSE(table_.atStart() || table_.atEnd());
  PeopleRecord record;
  EXPECT_THAT([&] { table_.read(record); }, ThrowsFailure(error::kDatabase, StrEq("No current record")));
  EXPECT_THROW(table_.deleteCurrent(), Failure);
  EXPECT_THROW(table_.updateCurrent(card("x")), Failure);
  table_.next();
  EXPECT_EQ(describe(table_), "Clark");
  EXPECT_EQ(table_.recordCount(), 2u);
  EXPECT_FALSE(table_.seekEqual("Baker"));
  runScripts({{{"first", "Adams"}, {"next", "Clark"}, {"next", "<end>"}}});
  EXPECT_EQ(RawDatabase(path_).column("SELECT Nam FROM People ORDER BY rowid"),
            (std::vector<std::string>{"Adams", "Clark"}));
}

TEST_F(PeopleTableTest, TellsWhetherItHoldsMoreThanOneRecord) {
  table_.selectIndex("NamIndex");
  EXPECT_FALSE(table_.holdsMoreThanOneRecord());
  table_.insert(card("Adams"));
  EXPECT_TRUE(table_.holdsMoreThanOneRecord());
  table_.insert(card("Baker"));
  EXPECT_TRUE(table_.holdsMoreThanOneRecord());
  while (table_.first()) table_.deleteCurrent();
  EXPECT_FALSE(table_.holdsMoreThanOneRecord());
  EXPECT_EQ(table_.recordCount(), 0u);
  // On an empty table first and last both return false, and the handle counts as being at the end.
  EXPECT_FALSE(table_.first());
  EXPECT_TRUE(table_.atEnd());
  EXPECT_FALSE(table_.last());
  EXPECT_THROW(table_.read(*std::make_unique<PeopleRecord>()), Failure);
}

// Every move and seek is answered by the selected index in its own order.
TEST_F(PeopleTableTest, EveryMoveAndSeekSearchesTheSelectedIndexWithoutSorting) {
  std::vector<PeopleRecord> cards;
  // 200 records share 50 names, four each: Name0 belongs to 0, 50, 100 and 150. The plans are thus
  // checked on a table with runs of equal values.
  for (int i = 0; i < 200; ++i) cards.push_back(card("Name" + std::to_string(i % 50), std::to_string(i)));
  fill(cards);
  // Gathers the statistics SQLite's planner weighs when it chooses an index, so the plans must
  // hold with them present.
  RawDatabase(path_).execute("ANALYZE");
  for (const IndexDefinition& index : kPeopleIndexes) {
    table_.selectIndex(index.name);
    const auto plans = table_.movePlans();
    // Without the count, a move missing from the plans would pass unnoticed, since the loop would
    // just not reach it.
    EXPECT_EQ(plans.size(), 7u);
    for (const auto& [move, plan] : plans) {
      const std::string where = std::string(index.name) + " " + move + ":\n" + plan;
      EXPECT_THAT(plan, HasSubstr("INDEX " + std::string(index.name))) << where;
      // This text in a plan means that SQLite collects and sorts the rows itself, whose cost grows
      // with the table, instead of reading them in index order.
      EXPECT_THAT(plan, ::testing::Not(HasSubstr("TEMP B-TREE"))) << where;
      // Stepping within a run of equal values seeks on value and rowid both.
      if (move == "next" || move == "previous") {
        EXPECT_THAT(plan, HasSubstr(move == "next" ? "rowid>?" : "rowid<?")) << where;
      }
      std::istringstream lines(plan);
      for (std::string line; std::getline(lines, line);) {
        // Checks line by line, because a plan of several parts could name the index in one and
        // scan the table in another, and the check on the whole text would still pass.
        if (line.find("People") != std::string::npos) {
          EXPECT_THAT(line, HasSubstr("INDEX " + std::string(index.name))) << where;
        }
      }
    }
  }
}

// A step goes on from the rows read with the step before only while nothing
// has changed them: each case changes the table between two steps and
// expects the second to show the change.
TEST_F(PeopleTableTest, AStepShowsWhatChangedSinceTheStepBefore) {
  // Every case starts on Baker, among Adams, Baker, Clark and Dunn. The change runs between two
  // steps, through the tested handle or another connection, and the last two texts are what a step
  // each way must then give.
  struct Case {
    std::string what;
    std::function<void(PeopleTable& self, RawDatabase& other)> change;
    std::string afterNext;
    std::string afterPrevious;
  };
  const std::vector<Case> cases = {
      {"nothing", [](PeopleTable&, RawDatabase&) {}, "Clark", "Adams"},
      {"another inserts between",
       [](PeopleTable&, RawDatabase& other) {
         other.execute("INSERT INTO People VALUES ('Bell','','','','','')");
       },
       "Bell", "Adams"},
      {"another deletes the next",
       [](PeopleTable&, RawDatabase& other) { other.execute("DELETE FROM People WHERE Nam = 'Clark'"); },
       "Dunn", "Adams"},
      {"another updates the next and the one before",
       [](PeopleTable&, RawDatabase& other) {
         // Leaves Baker alone and changes only field 2 of its neighbours, so their order stays the
         // same and just their contents can betray rows read earlier.
         other.execute("UPDATE People SET Tel = '9' WHERE Nam <> 'Baker'");
       },
       "Clark/9", "Adams/9"},
      {"this handle inserts between", [](PeopleTable& self, RawDatabase&) { self.insert(card("Bell")); },
       "Bell", "Adams"},
      {"this handle renames the current",
       [](PeopleTable& self, RawDatabase&) { self.updateCurrent(card("Aaron")); }, "Adams", "<start>"},
      {"this handle moves away and back",
       [](PeopleTable& self, RawDatabase&) {
         self.last();
         self.seekEqual("Baker");
       },
       "Clark", "Adams"},
  };
  for (const Case& c : cases) {
    for (const bool forward : {true, false}) {
      // The cases change the table, so it is filled again for each direction.
      fill({card("Adams"), card("Baker"), card("Clark"), card("Dunn")});
      RawDatabase other(path_);
      // Up to Baker by a step each way, so that the rows beyond it were read.
      forward ? (table_.first(), table_.next()) : (table_.seekEqual("Clark"), table_.previous());
      ASSERT_EQ(describe(table_), "Baker") << c.what;
      c.change(table_, other);
      forward ? table_.next() : table_.previous();
      EXPECT_EQ(describe(table_), forward ? c.afterNext : c.afterPrevious)
          << c.what << (forward ? ", next" : ", previous");
    }
  }
}

// Inside a transaction the file is not written until the end, so only the
// handle's own count of changes shows its insert.
TEST_F(PeopleTableTest, AStepInsideATransactionShowsItsOwnInsert) {
  fill({card("Adams"), card("Baker"), card("Clark")});
  table_.first();
  // This step to Baker comes first so that the next one has earlier rows it could wrongly go on
  // from.
  table_.next();
  table_.inOneTransaction([&] {
    table_.insert(card("Bell"));
    table_.next();
    EXPECT_EQ(describe(table_), "Bell");
  });
}

// In write-ahead-log mode a commit leaves the file's change counter as it
// was, so no step may go on from rows read before.
TEST_F(PeopleTableTest, AStepShowsAChangeInWriteAheadLogMode) {
  fill({card("Adams"), card("Baker"), card("Clark")});
  RawDatabase other(path_);
  other.execute("PRAGMA journal_mode = WAL");
  table_.first();
  // Adler sorts between Adams, the current record, and Baker, so the next step must give it and
  // not Baker.
  other.execute("INSERT INTO People VALUES ('Adler','','','','','')");
  table_.next();
  EXPECT_EQ(describe(table_), "Adler");
  other.execute("DELETE FROM People WHERE Nam = 'Baker'");
  table_.next();
  EXPECT_EQ(describe(table_), "Clark");
}

TEST_F(PeopleTableTest, AFileThatStaysLockedFails) {
  // The zero wait makes a locked file fail at once.
  PeopleTable impatient(std::chrono::milliseconds(0));
  impatient.open(path_);
  RawDatabase other(path_);
  other.execute("BEGIN EXCLUSIVE");
  EXPECT_THAT([&] { impatient.insert(card("Adams")); },
              ThrowsFailure(error::kDatabase, StrEq("database is locked")))
      << "wrote through another's lock";
  other.execute("COMMIT");
  // The same handle must work again once the lock is gone. The count of 2, the blank record and
  // Adams, shows that the refused insert left nothing behind.
  impatient.insert(card("Adams"));
  EXPECT_EQ(impatient.recordCount(), 2u);
}

TEST_F(PeopleTableTest, ASecondOpenClosesTheFirstFile) {
  TempFolder elsewhere;
  PeopleTable second;
  second.create(elsewhere.path() / "KIVORAN.MDB");
  // Gives this file two records against the single one in path_, so the count after the second
  // open tells which file is in use.
  second.insert(card("Adams"));
  second.open(path_);
  EXPECT_EQ(second.recordCount(), 1u);
  EXPECT_EQ(second.currentIndex(), "");
}

}  // namespace
}  // namespace kivoran::records
