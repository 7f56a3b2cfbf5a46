// SPDX-License-Identifier: MIT
#include "formats/contact_csv.h"
#include "formats/csv_contact_reader.h"
#include "formats/csv_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/escaped_bytes.h"
#include "support/feed_in_pieces.h"

namespace kivoran::records {

// GoogleTest looks up PrintTo in the namespace of the printed type, and that lookup does not see
// into an unnamed namespace. These three overloads therefore stand outside it; moved inside, they
// would be passed over and failures would print in GoogleTest's generic form.
void PrintTo(const CsvRow& row, std::ostream* os) {
  *os << "line " << row.line << ":";
  // Cells may hold line breaks, blanks or a byte order mark, so each goes through escapedBytes to
  // be readable on the one line of a failure message.
  for (const std::string& cell : row.cells) *os << " " << testing::escapedBytes(cell);
}

void PrintTo(const LeftOutColumn& column, std::ostream* os) {
  *os << "column " << column.number << " " << testing::escapedBytes(column.header) << ": " << column.values;
}

// The value comes last because it is the one part printed as it stands, with whatever characters
// it holds.
void PrintTo(const CutValue& cut, std::ostream* os) {
  *os << "line " << cut.line << " " << cut.record << " field " << cut.field << ": " << cut.value;
}

namespace {

using testing::escapedBytes;
using Rows = std::vector<CsvRow>;

// The order matters: each expected record lists its six values in the order of these names.
// {"Ann", "555 0100", "", "Oslo", "12345", ""} is a name, a phone, no notes, a city, a zip and no
// e-mail.
const ContactFieldNames kNames = {"Name", "Phone", "Notes", "City", "Zip", "E-mail"};

// ---------------------------------------------------------------- rows

struct RowsCase {
  const char* what;
  std::string bytes;
  Rows rows;
};

// Both the whole-file test and the test of files fed in pieces read this table, so a case added
// here is checked in either way of reading.
const std::vector<RowsCase>& rowsCases() {
  // A function-local static is built on the first call and lives to the end of the program, which
  // keeps the returned reference valid.
  static const std::vector<RowsCase> cases = {
      {"CR LF lines", "a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"LF lines", "a,b\nc,d\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"CR lines", "a\rb\r", {{1, {"a"}}, {2, {"b"}}}},
      {"no line end after the last row", "a,b\r\nc", {{1, {"a", "b"}}, {2, {"c"}}}},
      {"byte order mark", "\xEF\xBB\xBFName,Phone\r\n", {{1, {"Name", "Phone"}}}},
      {"byte order mark alone", "\xEF\xBB\xBF", {}},
      {"empty file", "", {}},
      {"quoted comma, doubled quote and line break; the next row begins two lines on",
       "\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\"\r\nnext\r\n",
       {{1, {"a,b", "say \"hi\"", "two\r\nlines"}}, {3, {"next"}}}},
      {"quoted line break in an LF file", "\"a\nb\"\nc\n", {{1, {"a\nb"}}, {3, {"c"}}}},
      {"a quoted blank line inside a cell",
       "x,\"a\r\n\r\nb\"\r\ny\r\n",
       {{1, {"x", "a\r\n\r\nb"}}, {4, {"y"}}}},
      {"blank lines give no row", "a\r\n\r\n   \r\nb\r\n", {{1, {"a"}}, {4, {"b"}}}},
      {"unquoted cells lose surrounding blanks, quoted ones keep them",
       " a ,\t\" b \" ,c\t\r\n",
       {{1, {"a", " b ", "c"}}}},
      {"empty cells", ",,\r\n", {{1, {"", "", ""}}}},
      {"one quoted empty cell is a row", "\"\"\r\n", {{1, {""}}}},
      {"rows of different widths", "a\r\nb,c,d\r\n", {{1, {"a"}}, {2, {"b", "c", "d"}}}},
      {"UTF-8 passes through", "Zoë,日本\r\n", {{1, {"Zoë", "日本"}}}},
      {"a file that is not UTF-8 is Windows-1252", "Caf\xE9,\x80 5\r\n", {{1, {"Café", "€ 5"}}}},
      {"a UTF-8 file with a stray byte stays UTF-8, the byte read as U+FFFD",
       "Zoë,Émile\r\nAnn\xFF\r\n",
       {{1, {"Zoë", "Émile"}}, {2, {"Ann\uFFFD"}}}},
  };
  return cases;
}

TEST(CsvRowsReader, ReadsEveryCaseOfTheTable) {
  for (const RowsCase& c : rowsCases()) {
    SCOPED_TRACE(std::string(c.what) + ": " + escapedBytes(c.bytes));
    // Whole CsvRow values are compared, so a wrong starting line fails the case just as a wrong
    // cell does.
    EXPECT_EQ(readCsvRows(c.bytes), c.rows);
  }
}

struct MalformedCase {
  const char* what;
  std::string bytes;
  int line;
  // The message without its "line N: " prefix, which the test adds from the line. Columns are
  // 1-based and count characters, not bytes: in "\"é\"x" the x is the fifth byte but stands at
  // column 4.
  std::string problem;
};

// The two overlong cases pass the limit in different ways. One has an open quoted cell of
// kMaximumRecordBytes letters, three bytes over with the "x,\"" before it; the other is a plain
// line exactly one byte over.
const std::vector<MalformedCase>& malformedCases() {
  static const std::vector<MalformedCase> cases = {
      {"a quote inside an unquoted cell", "a,b\r\nc,d\r\ne,f\"g\r\n", 3, "a misplaced quote at column 4"},
      {"text after a closing quote", "\"a\"b,c\r\n", 1, "text after a closing quote at column 4"},
      {"columns count characters", "\"é\"x\n", 1, "text after a closing quote at column 4"},
      {"the fault on the last line of a quoted line break", "x\r\n\"a\r\nb\"c\r\n", 3,
       "text after a closing quote at column 3"},
      {"a quote never closed names the line where its row began", "a\r\n\"b,\r\nc\r\n", 2,
       "a quoted cell is not closed before the end of the file"},
      {"a row longer than the most a row may take", "a,b\r\nx,\"" + std::string(kMaximumRecordBytes, 'y'), 2,
       "the row that begins here is longer than 8 MiB"},
      {"a line longer than the most a row may take", std::string(kMaximumRecordBytes + 1, 'x'), 1,
       "the row that begins here is longer than 8 MiB"},
  };
  return cases;
}

TEST(CsvRowsReader, NamesTheLineOfMalformedQuoting) {
  for (const MalformedCase& c : malformedCases()) {
    SCOPED_TRACE(std::string(c.what) + ": " + escapedBytes(c.bytes));
    // A hand-written try block is used instead of EXPECT_THROW because the caught error's line and
    // text are checked as well as its type.
    try {
      readCsvRows(c.bytes);
      // Reached only if the call above returns. It records the failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "read without an error";
    } catch (const FormatError& error) {
      EXPECT_EQ(error.line(), c.line);
      // The right-hand side is a std::string, so the comparison is by content and not by pointer.
      EXPECT_EQ(error.what(), "line " + std::to_string(c.line) + ": " + c.problem);
    }
  }
}

// The rows, or the error, of a file fed in pieces of the given size.
struct PiecewiseRead {
  // On an error this keeps the rows taken before it, so its length can depend on how the file was
  // cut into pieces.
  Rows rows;
  // Empty when the file was read to its end; the piecewise test uses that to tell a good file from
  // a malformed one.
  std::string error;
};

// Names that make a header, for the reader that sniffs the delimiter.
bool knownToTheTest(std::string_view cell) { return cell == "Name" || cell == "Phone"; }

// Feeds the bytes piece by piece, takes the finished rows after each piece, then calls finish and
// takes what is left. The piece size must be at least 1, or the loop over a file with any bytes
// would not advance. An error ends the reading at once and is returned as text beside the rows
// already taken.
PiecewiseRead readInPieces(std::string_view bytes, std::size_t piece, bool sniffing = false) {
  PiecewiseRead read;
  CsvRowReader reader = sniffing ? CsvRowReader(knownToTheTest) : CsvRowReader();
  try {
    // substr shortens the last piece by itself: 7 bytes in pieces of 3 are fed as 3, 3 and 1. An
    // empty file is not fed at all and goes straight to finish.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      reader.feed(bytes.substr(at, piece));
      for (CsvRow& row : reader.takeRows()) read.rows.push_back(std::move(row));
    }
    // A last row without a line end, and a quote that is still open, can only be settled once the
    // reader knows that no more bytes follow. Without this call such a row would be missing from
    // the result.
    reader.finish();
  } catch (const FormatError& error) {
    read.error = error.what();
    return read;
  }
  // Collects the rows that finish completed, such as the "c" of "a,b\r\nc".
  for (CsvRow& row : reader.takeRows()) read.rows.push_back(std::move(row));
  return read;
}

// The result of one single feed is the yardstick, and every smaller piece size has to reproduce
// it, both with the plain comma reader and with the one that sniffs its delimiter.
TEST(CsvRowReader, GivesTheRowsAndErrorsOfTheWholeFileFedInAnyPieces) {
  std::vector<std::string> files;
  for (const RowsCase& c : rowsCases()) files.push_back(c.bytes);
  for (const MalformedCase& c : malformedCases()) {
    // Leaves out the two cases built from kMaximumRecordBytes, which would be slow to feed one
    // byte at a time; the table test above still reads them whole.
    if (c.bytes.size() < 1000) files.push_back(c.bytes);
  }
  // Small pieces cut this file inside its two-byte and three-byte characters, inside CR LF, and
  // between a CR and the CR LF after it. It also has a byte order mark that is not at the start of
  // the file.
  files.push_back("Zo\xC3\xAB,\"a\r\nb\"\r\r\n\xEF\xBB\xBF,\xE2\x82\xAC\r\n");
  // Not UTF-8, with a row far longer than the largest small piece of 4096 bytes. It ends in a lone
  // CR, which might still be half of a CR LF until finish is called.
  files.push_back("Caf\xE9,\"\r\n\",\x80\r\n" + std::string(100000, 'a') + "\r\nRen\xE9\r");
  // Blank lines stand before the header, so a sniffing reader has to hold back its choice of
  // delimiter until the first line with content. The quoted "5;5" must stay one cell once the
  // semicolon is chosen.
  files.push_back("\r\n  \r\nName;Phone\r\nAnn;\"5;5\"\r\n");
  // The first line is one cell when split at commas but 100001 cells when split at semicolons, and
  // it spans many pieces before its end shows. The last row has a tab and no line end.
  files.push_back(std::string(100000, ';') + "\r\na\tb");
  for (const bool sniffing : {false, true}) {
    for (const std::string& bytes : files) {
      // The max keeps the piece size at 1 or more for an empty file, as readInPieces requires.
      PiecewiseRead whole = readInPieces(bytes, std::max<std::size_t>(bytes.size(), 1), sniffing);
      // Pieces of 1 byte split every CR LF and every multi-byte character, and pieces of 1 or 2
      // split every three-byte one. At 3 and 5 the cuts fall at shifting places.
      for (const std::size_t piece : {1, 2, 3, 5, 4096}) {
        // Only the first 200 bytes are shown, as some of these files run past 100000.
        SCOPED_TRACE(escapedBytes(bytes.substr(0, 200)) + " in pieces of " + std::to_string(piece) +
                     (sniffing ? ", sniffing" : ""));
        const PiecewiseRead pieces = readInPieces(bytes, piece, sniffing);
        EXPECT_EQ(pieces.error, whole.error);
        // The rows are compared only for files without an error. Otherwise the number taken before
        // the error can differ rightly: small pieces hand out the first rows early, while one big
        // feed can fail before any row is taken.
        if (whole.error.empty()) {
          EXPECT_EQ(pieces.rows, whole.rows);
        }
      }
    }
  }
}

// Known names count first, then the number of cells, then the comma wins a tie.
// "Name;Phone;Notes,x,y,z,w" gives five cells at commas but no known name, and three cells at
// semicolons with two known names, so the semicolon wins. A delimiter whose split breaks the
// quoting rules is out of the running: split at semicolons, "\"x;y\",1;2;3" has text after a
// closing quote.
TEST(CsvDelimiter, IsTheOneTheFirstLineShowsBest) {
  struct Case {
    const char* what;
    std::string line;
    char delimiter;
  };
  const std::vector<Case> cases = {
      {"a header of commas", "Name,Phone,Notes", ','},
      {"a header of semicolons", "Name;Phone;Notes", ';'},
      {"a header of tabs", "Name\tPhone", '\t'},
      {"known names decide over the count of cells", "Name;Phone;Notes,x,y,z,w", ';'},
      {"a header of commas with a semicolon in a name", "Name,\"Phone; Fax\",x", ','},
      {"a quoted semicolon is no delimiter", "\"a;b;c\",d", ','},
      {"data without names: the most cells", "Ann Lee;555 0100;Oslo", ';'},
      {"a tie goes to the comma", "Smith, John;555", ','},
      {"a split that breaks the quoting counts for nothing", "\"x;y\",1;2;3", ','},
      {"one cell", "Name", ','},
      {"nothing", "", ','},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + escapedBytes(c.line));
    // Only "Name" and "Phone" are known to this predicate. Other words in the lines, such as
    // "Notes", count merely as cells.
    EXPECT_EQ(sniffCsvDelimiter(c.line, knownToTheTest), c.delimiter);
  }
}

// A cell still open at the end of the line is accepted and runs to that end, since a quoted cell
// may go on in the next line of a file. A quote inside an unquoted cell, or text after a closing
// quote even with a blank between, gives no cells at all.
TEST(CsvDelimiter, SplitsALineByTheQuotingRules) {
  using Cells = std::vector<std::string>;
  struct Case {
    std::string line;
    char delimiter;
    // No value means that the line breaks the quoting rules at this delimiter. That differs from a
    // list of one empty cell, which is the right answer for an empty line.
    std::optional<Cells> cells;
  };
  const std::vector<Case> cases = {
      {"a;b;;c", ';', Cells{"a", "b", "", "c"}},
      {" a ;\" b ;\";\"say \"\"hi\"\"\"", ';', Cells{"a", " b ;", "say \"hi\""}},
      {"a\t\t b", '\t', Cells{"a", "", "b"}},
      {"a,", ',', Cells{"a", ""}},
      {"\"open, to the end", ',', Cells{"open, to the end"}},
      {"a\"b,c", ',', std::nullopt},
      {"\"a\" b,c", ',', std::nullopt},
      {"", ',', Cells{""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escapedBytes(c.line));
    EXPECT_EQ(splitCsvLine(c.line, c.delimiter), c.cells);
  }
}

// Follows one reader through pieces cut at awkward places: within a quoted cell, and between the
// CR and the LF of a line end. The calls build on each other, so their order cannot change.
TEST(CsvRowReader, HandsOutEachRowOnceItsLineHasEnded) {
  CsvRowReader reader;
  reader.feed("Name,Phone\r\nAnn,\"55");
  // The second row is still inside its quoted cell and must not show up yet.
  EXPECT_EQ(reader.takeRows(), (Rows{{1, {"Name", "Phone"}}}));
  reader.feed("5\r\n0\"\r");
  EXPECT_EQ(reader.takeRows(), Rows{}) << "a CR may be the first half of a CR LF";
  reader.feed("\nBob");
  // The LF completes the CR LF begun in the piece before and gives no row of its own. The header
  // is not handed out again, as taking rows removes them from the reader.
  EXPECT_EQ(reader.takeRows(), (Rows{{2, {"Ann", "555\r\n0"}}}));
  reader.finish();
  EXPECT_EQ(reader.takeRows(), (Rows{{4, {"Bob"}}}));
}

// The limit has to act inside feed, which is why finish is not called. A reader that checked only
// completed rows would go on storing an endless quoted cell.
TEST(CsvRowReader, RefusesARowLongerThanTheMostARowMayTakeWithoutWaitingForItsEnd) {
  CsvRowReader reader;
  // The open quote keeps the second row from ending, whatever follows.
  reader.feed("Name\r\n\"");
  const std::string piece(1 << 20, 'x');
  try {
    // Each piece is 1 MiB, so nine of them exceed the 8 MiB a row may take and one of these calls
    // must throw.
    for (int i = 0; i < 9; ++i) reader.feed(piece);
    ADD_FAILURE() << "9 MiB of one row taken";
  } catch (const FormatError& error) {
    EXPECT_EQ(error.line(), 2);
  }
}

// Quotes are needed for a comma, a quote, CR or LF, for a blank or tab at either end, which the
// reader would strip, and for a byte order mark at the start, which it would drop. Semicolons,
// backslashes and inner blanks need none. A row of one empty cell is written as "\"\"", because a
// bare line end would read back as no row.
TEST(CsvRowWriter, QuotesOnlyWhatNeedsQuotes) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"plain", "Zoë", "a;b", "back\\slash"}, "plain,Zoë,a;b,back\\slash\r\n"},
      {{"a,b"}, "\"a,b\"\r\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
      {{"cr\r", "lf\n"}, "\"cr\r\",\"lf\n\"\r\n"},
      {{" lead", "trail ", "\ttab", "in side"}, "\" lead\",\"trail \",\"\ttab\",in side\r\n"},
      {{"", "", ""}, ",,\r\n"},
      {{""}, "\"\"\r\n"},
      {{"\xEF\xBB\xBFmark", "x\xEF\xBB\xBF"}, "\"\xEF\xBB\xBFmark\",x\xEF\xBB\xBF\r\n"},
      {{}, "\r\n"},
  };
  for (const auto& [cells, line] : cases) {
    SCOPED_TRACE(escapedBytes(line));
    EXPECT_EQ(writeCsvRow(cells), line);
  }
}

// The cells are picked from what could be lost on the way: lone quotes, line breaks, blanks alone,
// a tab alone and empty cells. The row of one empty cell must come back as a row.
TEST(CsvRowWriter, WhatItWritesReadsBackCellForCell) {
  const std::vector<std::vector<std::string>> rows = {
      {"a,b", "\"", "\"\"", "x\r\ny", "\r", " ", "\t", ""},
      {""},
      {"", ""},
      {"\"quoted\"", "semi;colon", "back\\", "Ünïcödé"},
  };
  std::string text;
  for (const auto& cells : rows) text += writeCsvRow(cells);
  const Rows read = readCsvRows(text);
  // An assertion that ends the test, because the loop below indexes both lists by the same number
  // and would run past the end of a shorter one.
  ASSERT_EQ(read.size(), rows.size()) << escapedBytes(text);
  // Only the cells are compared. The first row contains quoted line breaks, so the rows after it
  // do not begin on the lines their index suggests.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(read[i].cells, rows[i]) << "row " << i;
}

// ---------------------------------------------------------------- contacts

struct ContactsCase {
  // Also becomes the GoogleTest case name through the lambda at the end of the list, so it must be
  // unique and made of letters, digits or underscores.
  const char* name;
  std::string bytes;
  std::vector<ContactValues> records;
  // From here on the members have defaults, and a case may stop at the last one it needs. The
  // cases are filled by position, so one that sets names or delimiter must spell out those before
  // it, and reordering the members would break the list.
  bool headerMatched = true;
  // Each entry is the 1-based column, its header and how many values were left out. For
  // "Name,Fax,Phone,Hobby," over two rows, Fax loses 2 values, Hobby is listed with 0, and the
  // unnamed fifth column loses 1.
  std::vector<LeftOutColumn> leftOut = {};
  // How many values were shortened over all records, not how many records were affected.
  int cut = 0;
  ContactFieldNames names = kNames;
  char delimiter = ',';
};

// Without this overload GoogleTest would show the parameter as raw bytes. It may stay in the
// unnamed namespace because ContactsCase is declared there too.
void PrintTo(const ContactsCase& c, std::ostream* os) { *os << c.name << ": " << escapedBytes(c.bytes); }

class CsvContactsReader : public ::testing::TestWithParam<ContactsCase> {};

// Runs each case twice, once through readContactsCsv with the whole file and once through a
// CsvContactReader fed single bytes. Both must agree on the records, the header, the columns left
// out and the count of cuts.
TEST_P(CsvContactsReader, ReadsTheRecords) {
  const ContactsCase& c = GetParam();
  SCOPED_TRACE(escapedBytes(c.bytes));
  const CsvContacts contacts = readContactsCsv(c.bytes, c.names);
  EXPECT_EQ(contacts.records, c.records);
  EXPECT_EQ(contacts.headerMatched, c.headerMatched);
  EXPECT_EQ(contacts.leftOutColumns, c.leftOut);
  EXPECT_EQ(contacts.cutValues, c.cut);
  EXPECT_EQ(contacts.delimiter, c.delimiter);

  // Byte by byte, the records as they come.
  CsvContactReader reader(c.names);
  // The three checks after this line look at totals for the whole file, so they have to follow the
  // feeding.
  EXPECT_EQ(testing::recordsFedInPieces(reader, c.bytes, testing::PieceSizes::fixed(1)), c.records);
  EXPECT_EQ(reader.contacts().headerMatched, c.headerMatched);
  EXPECT_EQ(reader.contacts().leftOutColumns, c.leftOut);
  EXPECT_EQ(reader.contacts().cutValues, c.cut);
}

// Exactly 40 characters, 5 over the limit of 35. Its first 35 end in "or" and not in a blank, so
// the expected text is simply substr(0, 35) with nothing more trimmed.
const std::string kLong = "A value of some forty characters or more";
// The order differs from kNames: e-mail is the third value and notes the sixth. Expected records
// of the cases that use these names follow this order.
const ContactFieldNames kUsersNames = {"Name", "Phone", "E-mail", "Address", "City", "Notes"};

// Two outcomes are hard to see from the data. The address built from parts, "12 Elm St, 62701
// Springfield, IL, US", has 36 characters, so it loses its last letter and counts as one cut. In
// the case without part fields, Bob has only the formatted address, whose line break becomes a
// blank. Where no header matches, the first row is data and columns go to the fields by position,
// so a seventh is left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvContactsReader,
    ::testing::Values(
        ContactsCase{"HeaderInAnotherOrderAndCase",
                     "Zip,name,PHONE,City\r\n12345,Ann,555 0100,Oslo\r\n",
                     {{"Ann", "555 0100", "", "Oslo", "12345", ""}}},
        ContactsCase{"HeaderIgnoresAccentsAndTrailingSpaces",
                     "\"Téléphone \",NOM\r\n555,Zoë\r\n",
                     {{"Zoë", "555", "", "", "", ""}},
                     true,
                     {},
                     0,
                     {"Nom", "Telephone", "Notes", "F4", "F5", "F6"}},
        ContactsCase{"ByteOrderMarkBeforeTheHeader",
                     "\xEF\xBB\xBFName,E-mail\r\nAnn,ann@example.com\r\n",
                     {{"Ann", "", "", "", "", "ann@example.com"}}},
        ContactsCase{"NoMatchingHeaderTakesSixColumnsAndTheFirstRowIsData",
                     "Ann,555,a,b,c,d,extra\r\nBob,556\r\n",
                     {{"Ann", "555", "a", "b", "c", "d"}, {"Bob", "556", "", "", "", ""}},
                     false,
                     {{7, "", 1}}},
        ContactsCase{"UnmatchedColumnsAreNamedWithTheirValues",
                     "Name,Fax,Phone,Hobby,\r\nAnn,1,2,,3\r\nBob,4,,,\r\n",
                     {{"Ann", "2", "", "", "", ""}, {"Bob", "", "", "", "", ""}},
                     true,
                     {{2, "Fax", 2}, {4, "Hobby", 0}, {5, "", 1}}},
        ContactsCase{"CellsBeyondTheHeaderAreLeftOut",
                     "Name\r\nAnn,extra\r\nBob\r\n",
                     {{"Ann", "", "", "", "", ""}, {"Bob", "", "", "", "", ""}},
                     true,
                     {{2, "", 1}}},
        ContactsCase{"QuotedLineBreakBecomesASpace",
                     "Name,Notes\r\nAnn,\"line one\r\nline two\"\r\nBob,\"a\nb\"\r\n",
                     {{"Ann", "", "line one line two", "", "", ""}, {"Bob", "", "a b", "", "", ""}}},
        ContactsCase{"LongValuesAreCutAndCounted",
                     "Name,Notes,City\r\nAnn," + kLong + "," + kLong + "\r\n",
                     {{"Ann", "", kLong.substr(0, 35), kLong.substr(0, 35), "", ""}},
                     true,
                     {},
                     2},
        ContactsCase{"ControlCharactersAndTrailingSpaces",
                     "Name,Notes\r\n\"Ann  \",\"a\tb\"\r\n",
                     {{"Ann", "", "a b", "", "", ""}}},
        ContactsCase{"EmptyFile", "", {}, false}, ContactsCase{"HeaderOnly", "Name,Phone\r\n", {}},
        ContactsCase{"EachHeaderCellTakesTheFirstFieldOfItsNameNotYetTaken",
                     "Phone,Name,Phone\r\n1,Ann,2\r\n",
                     {{"Ann", "1", "2", "", "", ""}},
                     true,
                     {},
                     0,
                     {"Name", "Phone", "Phone", "F4", "F5", "F6"}},
        ContactsCase{"SixEmptyNamesMatchAHeaderOfSixEmptyCells",
                     ",,,,,\r\nAnn,,,,,x\r\n",
                     {{"Ann", "", "", "", "", "x"}},
                     true,
                     {},
                     0,
                     {"", "", "", "", "", ""}},
        ContactsCase{"AnEmptyCellAloneDoesNotMakeAHeader",
                     "Ann,,555\r\n",
                     {{"Ann", "", "555", "", "", ""}},
                     false,
                     {},
                     0,
                     {"Name", "", "", "", "", ""}},
        // ---- the dialect
        ContactsCase{"CellsApartAtSemicolons",
                     "Name;Phone;Notes\r\nAnn;555;\"a; b, c\"\r\n",
                     {{"Ann", "555", "a; b, c", "", "", ""}},
                     true,
                     {},
                     0,
                     kNames,
                     ';'},
        ContactsCase{"CellsApartAtTabs",
                     "Name\tPhone\r\nLee, Ann\t555\r\n",
                     {{"Lee, Ann", "555", "", "", "", ""}},
                     true,
                     {},
                     0,
                     kNames,
                     '\t'},
        ContactsCase{"ALineOfSemicolonsWithoutAHeader",
                     "\r\nAnn;555;x\r\nBob;556;y\r\n",
                     {{"Ann", "555", "x", "", "", ""}, {"Bob", "556", "y", "", "", ""}},
                     false,
                     {},
                     0,
                     kNames,
                     ';'},
        // ---- the names of kinds
        ContactsCase{"TheNamesOfAKindAreOneField",
                     "Name,Email,Telephone,Notes\r\nAnn,ann@example.com,555,hi\r\n",
                     {{"Ann", "555", "ann@example.com", "", "", "hi"}},
                     true,
                     {},
                     0,
                     kUsersNames},
        ContactsCase{"ExportersColumnsLongerThanAFieldName",
                     "Display Name,E-mail Address,Business Phone,Home City,Comments\r\nAnn,a@x,5,Oslo,hi\r\n",
                     {{"Ann", "5", "a@x", "", "Oslo", "hi"}},
                     true,
                     {},
                     0,
                     kUsersNames},
        ContactsCase{"APhoneTakesAMobileNumberWhenTheRowHasNoBetterOne",
                     "Name,Mobile Phone,Home Phone,Fax\r\nAnn,1,2,3\r\nBob,4,,\r\n",
                     {{"Ann", "2", "", "", "", ""}, {"Bob", "4", "", "", "", ""}},
                     true,
                     {{2, "Mobile Phone", 1}, {4, "Fax", 1}},
                     0,
                     kUsersNames},
        ContactsCase{"AMobileFieldTakesTheMobileNumberFirst",
                     "Name,Mobile Phone,Home Phone\r\nAnn,1,2\r\nBob,,3\r\n",
                     {{"Ann", "2", "1", "", "", ""}, {"Bob", "3", "", "", "", ""}},
                     true,
                     {},
                     0,
                     {"Name", "Phone", "Mobile", "F4", "F5", "F6"}},
        ContactsCase{"ACellOfSeveralValuesGivesTheFirst",
                     "Name,E-mail 1 - Type,E-mail 1 - Value,Labels\r\n"
                     "Ann,* Work ::: Home,a@work.example ::: a@home.example,* myContacts ::: Friends\r\n",
                     {{"Ann", "", "a@work.example", "", "", ""}},
                     true,
                     {{3, "E-mail 1 - Value", 1}, {4, "Labels", 1}},
                     0,
                     kUsersNames},
        ContactsCase{"ACellOfAFieldsOwnNameIsOneValue",
                     "Name,Notes\r\nAnn,a ::: b\r\n",
                     {{"Ann", "", "", "", "", "a ::: b"}},
                     true,
                     {},
                     0,
                     kUsersNames},
        ContactsCase{"PlaceholdersAndBookkeepingAreNoValues",
                     "First Name,E-mail Address,E-mail Type,Gender,Birthday,Initials\r\n"
                     "Dana,d@example.com,SMTP,Unspecified,0/0/00,D.\r\nEli,,,Female,1990-05-17,\r\n",
                     {{"Dana", "d@example.com", "", "", "", ""}, {"Eli", "", "1990-05-17", "", "", ""}},
                     true,
                     {{4, "Gender", 1}},
                     0,
                     {"Name", "E-mail", "Birthday", "F4", "F5", "F6"}},
        ContactsCase{"AHeaderOfExportersColumnsOnlyIsAHeader",
                     "First Name,Last Name\r\nAnn,Lee\r\n",
                     {{"", "", "", "", "", ""}},
                     true,
                     {{1, "First Name", 1}, {2, "Last Name", 1}},
                     0,
                     {"Field #1", "Field #2", "Field #3", "Field #4", "Field #5", "Field #6"}},
        // ---- a name of parts
        ContactsCase{
            "ANameIsBuiltOfItsPartsWhereNoColumnIsTheWholeName",
            "Name Prefix,First Name,Middle Name,Last Name,Name Suffix\r\nDr.,Ann,B.,Lee,Jr.\r\n,,,Kim,\r\n",
            {{"Dr. Ann B. Lee Jr.", "", "", "", "", ""}, {"Kim", "", "", "", "", ""}},
            true,
            {},
            0,
            kUsersNames},
        ContactsCase{"AWholeNameComesFirstAndOneLeftEmptyGivesWayToTheParts",
                     "First Name,Last Name,Display Name\r\nAnn,Lee,Annie L.\r\nKim,Ho,\r\n",
                     {{"Annie L.", "", "", "", "", ""}, {"Kim Ho", "", "", "", "", ""}},
                     true,
                     {},
                     0,
                     kUsersNames},
        ContactsCase{"AFieldsOwnNameColumnIsNeverFilledFromTheParts",
                     "Name,First Name,Last Name\r\n,Ann,Lee\r\n",
                     {{"", "Ann", "", "", "", ""}},
                     true,
                     {{3, "Last Name", 1}},
                     0,
                     {"Name", "First Name", "F3", "F4", "F5", "F6"}},
        ContactsCase{"ThunderbirdsBirthdayOfThreeColumns",
                     "Display Name,Birth Year,Birth Month,Birth Day\r\nAnn,1979,11,3\r\nBob,,5,17\r\n",
                     {{"Ann", "1979-11-03", "", "", "", ""}, {"Bob", "--05-17", "", "", "", ""}},
                     true,
                     {},
                     0,
                     {"Name", "Birthday", "F3", "F4", "F5", "F6"}},
        // ---- an address of parts
        ContactsCase{
            "AddressPartsComeFromTheFirstGroupARowFills",
            "Name,Home Street,Home City,Home Postal Code,Business Street,Business City,Business "
            "Country/Region\r\n"
            "Ann,1 Elm St,Oslo,0150,2 Oak Rd,Bergen,Norway\r\n"
            "Bob,,,,3 Pine Ave,Leeds,UK\r\n",
            {{"Ann", "1 Elm St", "Oslo", "0150", "", ""}, {"Bob", "3 Pine Ave", "Leeds", "", "UK", ""}},
            true,
            {{5, "Business Street", 1}, {6, "Business City", 1}, {7, "Business Country/Region", 1}},
            0,
            {"Name", "Address", "City", "Zip", "Country", "Notes"}},
        ContactsCase{"AnAddressWithoutPartFieldsIsTheWholeAddressOnOneLine",
                     "Name,Address 1 - Formatted,Address 1 - Street,Address 1 - City,Address 1 - Region,"
                     "Address 1 - Postal Code,Address 1 - Country\r\n"
                     "Ann,\"12 Elm St\nSpringfield\",12 Elm St,Springfield,IL,62701,US\r\n"
                     "Bob,\"3 Pine Ave\nLeeds\",,,,,\r\n",
                     {{"Ann", "", "", "12 Elm St, 62701 Springfield, IL, U", "", ""},
                      {"Bob", "", "", "3 Pine Ave Leeds", "", ""}},
                     true,
                     {},
                     1,
                     {"Name", "Phone", "Notes", "Address", "F5", "F6"}},
        ContactsCase{"StreetLinesJoinTheStreet",
                     "Name,Home Address,Home Address 2,Home City\r\nAnn,7 Hill Ln,Flat 2,Dublin\r\n",
                     {{"Ann", "", "", "7 Hill Ln, Flat 2", "Dublin", ""}},
                     true,
                     {},
                     0,
                     {"Name", "Phone", "Notes", "Street", "Town", "F6"}}),
    [](const ::testing::TestParamInfo<ContactsCase>& param) { return std::string(param.param.name); });

// The reader is told to keep two cuts while the file causes three, which shows that the list is
// limited and the count is not.
TEST(CsvContactsReader, NamesTheCutValuesItWasToldToKeepAndCountsThemAll) {
  const std::string email = "ann.marie.lee-worthington@mail.example.org";
  const std::string bytes = "Name,E-mail,Notes\r\n" + std::string("Ann Lee,") + email + "," + kLong + "\r\n" +
                            ",\"" + kLong + "\r\n" + kLong + "\",\r\n";
  CsvContactReader reader(kUsersNames, 2);
  reader.feed(bytes);
  reader.finish();
  EXPECT_EQ(reader.contacts().cutValues, 3);
  // Kept cuts carry the whole value, not the shortened one. The numbers 3 and 6 are the places of
  // E-mail and Notes in kUsersNames; in the file they are columns 2 and 3.
  EXPECT_EQ(reader.contacts().cuts,
            (std::vector<CutValue>{{2, "Ann Lee", 3, email}, {2, "Ann Lee", 6, kLong}}));
  const std::vector<CsvRecord> records = reader.takeLinedRecords();
  // Ends the test before records[1] is read if fewer records came back.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].line, 3) << "the line its row began on";
}

// Trailing blanks are dropped on writing, while leading ones are kept and so need quotes. A record
// of six empty values becomes five commas, which is not a blank line and thus survives being read
// again.
TEST(CsvContactsWriter, WritesTheHeaderAndOneRowPerRecordWithCrLf) {
  const std::vector<ContactValues> records = {
      {"Ann Lee   ", "555, ext. 12", "says \"hi\"", "", "  leading", "ann@example.com"},
      {"", "", "", "", "", ""},
  };
  EXPECT_EQ(writeContactsCsv(kNames, records),
            "Name,Phone,Notes,City,Zip,E-mail\r\n"
            "Ann Lee,\"555, ext. 12\",\"says \"\"hi\"\"\",,\"  leading\",ann@example.com\r\n"
            ",,,,,\r\n");
}

// The values sit at the edge of what passes unchanged: exactly 35 characters, leading blanks, and
// characters that need quotes.
TEST(CsvContactsWriter, WhatItWritesReadsBackAsTheSameRecords) {
  std::string accents;
  // 35 characters but 70 bytes, so a limit counted in bytes would cut this value and fail the
  // test.
  for (int i = 0; i < 35; ++i) accents += "é";
  const std::vector<ContactValues> records = {
      {"Smith, John", "\"quoted\"", "semi;colon", "back\\slash", "Ünïcödé", "日本語"},
      {std::string(35, 'x'), accents, "", "  two leading", "", "a,\"b\";c\\d"},
      {"", "", "", "", "", ""},
  };
  // The header must be recognised for ordinary names, names of no known kind, six empty names
  // written as a row of bare commas, and names that themselves need quotes.
  for (const ContactFieldNames& names :
       {kNames, ContactFieldNames{"Field #1", "Field #2", "Field #3", "Field #4", "Field #5", "Field #6"},
        ContactFieldNames{"", "", "", "", "", ""},
        ContactFieldNames{"A,B", "\"Q\"", " x", "Née", "n5", "n6"}}) {
    SCOPED_TRACE(names[0]);
    // The same names go to the writer and the reader; the header written from them is what the
    // reader has to match.
    const CsvContacts read = readContactsCsv(writeContactsCsv(names, records), names);
    EXPECT_TRUE(read.headerMatched);
    EXPECT_EQ(read.records, records);
    EXPECT_EQ(read.leftOutColumns, std::vector<LeftOutColumn>{});
    EXPECT_EQ(read.cutValues, 0);
  }
}

}  // namespace
}  // namespace kivoran::records
