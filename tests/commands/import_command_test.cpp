// SPDX-License-Identifier: MIT
// kivoran import: files as other programs write them, into the table, all or
// nothing, beside another process holding the data file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "base/files.h"
#include "base/utf8.h"
#include "commands/contact_folder.h"
#include "commands/import_contacts.h"
#include "formats/csv_rows.h"
#include "store/data_file_failure.h"
#include "store/people_table.h"
#include "support/case_name.h"
#include "support/contact_tables.h"
#include "support/escaped_bytes.h"
#include "support/file_size_limit.h"
#include "support/locked_data_file.h"
#include "support/temp_folder.h"
#include "support/throws_failure.h"
#include "support/utf16_bytes.h"

namespace kivoran::commands {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using records::ContactValues;
using testing::CommandRun;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::makeTable;
using testing::Records;
using testing::recordsIn;
using testing::runKivoran;
using testing::TempFolder;
using testing::ThrowsFailure;
using testing::utf16WithMark;

// The order of the names is the order of the values in each expected record: {"Ann", "555", "",
// "", "", ""} is Name, Phone, and four empty fields. The seventh value names no field, but a
// settings file with fewer than seven values is refused, as the last fault case below shows.
const std::string kSettings = "\"Name\",\"Phone\",\"Mobile\",\"E-mail\",\"Address\",\"Notes\",\"LPT1\"\r\n";

// A folder with the settings above and the file to import, as import.in.
struct ImportFolder {
  // The settings are written first and may be written over: ImportFault puts its own KIVORAN.CFG
  // in their place before it imports.
  explicit ImportFolder(const std::string& bytes) {
    folder.write("KIVORAN.CFG", kSettings);
    folder.write("import.in", bytes);
  }
  // Runs the whole command as a user would, with -C naming the folder, so that the messages say
  // import.in and not a path of the temporary folder. Options come after the file name. Each call
  // is a new run on the same folder, and so a second one finds what the first left there.
  CommandRun import(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"-C", folder.path().string(), "import", "import.in"};
    args.insert(args.end(), options.begin(), options.end());
    return runKivoran(args);
  }
  // False after a dry run, a failed first import or a file without records, which is how the tests
  // tell that nothing was made.
  bool hasDataFile() const { return folder.has("KIVORAN.MDB"); }
  TempFolder folder;
};

// Already in the order of field 1, so a test can compare the list with recordsIn() as it stands.
// It serves as the table that was there before an import, and a failed import must give it back
// unchanged.
Records threeRecords() {
  return {{"Adams", "1", "", "", "", ""}, {"Baker", "2", "", "", "", ""}, {"Clark", "3", "", "", "", ""}};
}

// The library's import of the folder's import.in.
ImportOutcome importFile(const ContactFolder& contacts, const ImportFolder& folder,
                         const ImportOptions& options = {}) {
  // Going past the command line lets a test choose the time-out of the folder and watch the
  // progress, and a failure arrives as an exception with its kind instead of as an exit status.
  // The input is opened anew at each call, since an import reads it to its end.
  ImportInput input = ImportInput::file(folder.folder / "import.in");
  return importContacts(contacts, input, options);
}

// ---------------------------------------------------------------- files from other programs

struct ImportCase {
  // Names the case in the printed parameter; the bytes beside it are std::string because some
  // cases hold NUL bytes, as UTF-16 does.
  const char* what;
  std::string bytes;
  Records records;  // in the order of field 1
  // Each string must occur somewhere in the output. Neither their order nor the text around them
  // is checked, so a case lists only the lines it is about.
  std::vector<std::string> summary;
};

// GoogleTest finds this by the type of its argument and calls it to print a parameter. The bytes
// are escaped because several cases are not UTF-8 and would garble the output of a failed test.
void PrintTo(const ImportCase& c, std::ostream* os) {
  *os << c.what << ": " << testing::escapedBytes(c.bytes);
}

// Two tests run over the same cases: the one below checks the records and the summary, and
// ADryRunCountsWhatTheRunDoes, near the end, checks a dry run against a run. A case added to the
// list must hold for both.
class RealWorldImport : public ::testing::TestWithParam<ImportCase> {};

// Standard error must stay empty even where values were cut or left out: losses belong to the
// summary on standard output, and the status is still 0.
TEST_P(RealWorldImport, FillsTheFieldsAndSaysWhatItDid) {
  const ImportCase& c = GetParam();
  ImportFolder folder(c.bytes);
  const CommandRun run = folder.import();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const std::string& line : c.summary) EXPECT_THAT(run.out, HasSubstr(line));
  // No expected records means more than an empty table: the import must not have made a data file
  // at all. The table is read only in the other branch, where there has to be one.
  if (c.records.empty()) {
    EXPECT_FALSE(folder.hasDataFile()) << "a data file was made for nothing";
  } else {
    EXPECT_EQ(recordsIn(folder.folder.path()), c.records);
  }
}

// Expected records stand in the order of field 1, not of the file: Ann Lee comes before Johnny
// Appleseed though her card is second. In that case Phone takes the HOME number and Mobile the
// CELL one, so the WORK number is the "TEL 1" left over. In the 2.1 card the "=" at the end of a
// line joins it to the next, and =0D=0A becomes a space. The long name has 43 characters and is
// cut after 35, in the middle of "forty".
INSTANTIATE_TEST_SUITE_P(
    Files, RealWorldImport,
    ::testing::Values(
        ImportCase{"vCard 2.1 of a phone, quoted-printable and folded",
                   "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                   "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg;;;\r\n"
                   "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg M=C3=BCller\r\n"
                   "TEL;CELL:+49 170 1234567\r\n"
                   "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Stra=C3=9Fe 5=0D=0A=\r\n"
                   "Hinterhaus\r\n"
                   "ADR;HOME:;;Hauptstr. 5;Berlin;;10115;\r\n"
                   "EMAIL;INTERNET:joerg@example.de, ruft abends\r\n"
                   " an\r\n"
                   "END:VCARD\r\n",
                   {{"Jörg Müller", "", "+49 170 1234567", "joerg@example.de, ruft abends an",
                     "Hauptstr. 5, 10115 Berlin", "Straße 5 Hinterhaus"}},
                   {"Imported 1 record from import.in (vCard) into a new KIVORAN.MDB."}},
        ImportCase{"vCard 3.0 cards with several TEL",
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Johnny Appleseed\r\n"
                   "TEL;TYPE=HOME,VOICE:+1 555 0102\r\nTEL;TYPE=CELL:+1 555 0101\r\n"
                   "TEL;TYPE=WORK:+1 555 0103\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nTEL:+1 555 0200\r\nEND:VCARD\r\n",
                   {{"Ann Lee", "+1 555 0200", "", "", "", ""},
                    {"Johnny Appleseed", "+1 555 0102", "+1 555 0101", "", "", ""}},
                   {"Imported 2 records",
                    "1 value found no field and was kept in the card, not shown on the form: TEL 1.\n"}},
        ImportCase{
            "vCard 4.0",
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Dr. Ana Núñez\r\nN:Núñez;Ana;;Dr.;\r\n"
            "TEL;VALUE=uri;TYPE=\"cell,voice\":tel:+34-600-123-456\r\n"
            "EMAIL;TYPE=work:ana@example.es\r\nNOTE:Prefers email\\; calls after 9\r\nEND:VCARD\r\n",
            {{"Dr. Ana Núñez", "", "+34-600-123-456", "ana@example.es", "", "Prefers email; calls after 9"}},
            {"(vCard)"}},
        ImportCase{"CSV with its header in another order, in other cases and accents",
                   "nótes,E-MAIL,NAME,phone\r\nmet in May,ann@example.com,Ann,555\r\n",
                   {{"Ann", "555", "", "ann@example.com", "", "met in May"}},
                   {"Imported 1 record from import.in (CSV)"}},
        ImportCase{"CSV in UTF-8 with a stray byte",
                   "Name,Phone\r\nÉmile Zola,1\r\nZoë,2\r\nBj\xF6rk,3\r\n",
                   {{"Bj\uFFFDrk", "3", "", "", "", ""},
                    {"Émile Zola", "1", "", "", "", ""},
                    {"Zoë", "2", "", "", "", ""}},
                   {"Imported 3 records", "1 byte was not UTF-8 and became U+FFFD."}},
        ImportCase{"CSV with a byte order mark",
                   "\xEF\xBB\xBFName,Phone\r\nAnn,555\r\n",
                   {{"Ann", "555", "", "", "", ""}},
                   {"Imported 1 record"}},
        ImportCase{"CSV without a header",
                   "Ann,Lee,555\nBob,Ray,556\n",
                   {{"Ann", "Lee", "555", "", "", ""}, {"Bob", "Ray", "556", "", "", ""}},
                   {"Imported 2 records",
                    "No header cell names a field: the first row is a record, the first six columns are "
                    "fields 1 to 6."}},
        ImportCase{"CSV whose header holds the names of kinds and parts of a name",
                   "First,Last,Tel\nAnn,Lee,555\n",
                   {{"Ann Lee", "555", "", "", "", ""}},
                   {"Imported 1 record"}},
        ImportCase{"CSV with a quoted line break and a column no field takes",
                   "Name,Hobby,Notes\r\nAnn,Chess,\"two\r\nlines\"\r\n",
                   {{"Ann", "", "", "", "", "two lines"}},
                   {"1 value found no field and was left out:\n  column 2 \"Hobby\": 1 value\n"}},
        ImportCase{"CSV of semicolons in Windows-1252",
                   "Name;T\351l\351phone;Notes\r\nRen\351e;01 23;caf\351, cr\350me\r\n",
                   {{"Renée", "01 23", "", "", "", "café, crème"}},
                   {"Imported 1 record from import.in (CSV with semicolons)"}},
        ImportCase{"CSV in UTF-16 with its byte order mark, cells apart at tabs",
                   utf16WithMark(u"Name\tPhone\r\nAnn\t5\r\n", records::ByteOrder::kLittleEndian),
                   {{"Ann", "5", "", "", "", ""}},
                   {"Imported 1 record from import.in (CSV with tabs, UTF-16)"}},
        ImportCase{"vCard in UTF-16, big-endian, as an address book writes it",
                   utf16WithMark(u"BEGIN:VCARD\r\nFN:Zoë\r\nEND:VCARD\r\n", records::ByteOrder::kBigEndian),
                   {{"Zoë", "", "", "", "", ""}},
                   {"Imported 1 record from import.in (vCard, UTF-16)"}},
        ImportCase{"CSV with a value longer than a field",
                   "Name\r\nAn extraordinarily long name of forty chars\r\n",
                   {{"An extraordinarily long name of for", "", "", "", "", ""}},
                   {"1 value was longer than 35 characters and cut to fit:\n"
                    "  line 2, \"An extraordinarily long name of for\", Name\n"}},
        ImportCase{"empty file", "", {}, {"No records from import.in (CSV); nothing was written."}}),
    testing::CaseName());

// ---------------------------------------------------------------- exports of other programs

// Export files of the common programs, under their own headers, of three
// invented people each.
const fs::path kExports = fs::path(KIVORAN_SOURCE_DIR) / "tests" / "fixtures" / "exports";

// Used with kOtherNames to read each export twice. The two lists share no name, so between them
// they ask for twelve different fields of the same people, and the expected values depend on the
// list in use.
const records::ContactFieldNames kUsersNames = {"Name", "Phone", "E-mail", "Address", "City", "Notes"};
// The parts of a name and of an address, each wanted on its own. "Dr. Bram T. Okafor" under Name
// is "Bram" and "Okafor" here, without the title and the middle initial.
const records::ContactFieldNames kOtherNames = {"Given name", "Surname", "Mobile",
                                                "Zip",        "Country", "Birthday"};

// The ways the same file comes from a program, or a spreadsheet it went
// through.
enum class Dress {
  // The bytes of the fixture as they are, so this dress also checks the fixture itself before any
  // conversion comes into play.
  kUtf8,
  kUtf8WithMark,
  kWindows1252,
  // The only dress that changes both the delimiter and the encoding to one byte a character; a
  // cell that holds a semicolon has to be quoted in it, while a comma no longer needs quotes.
  kSemicolonsInWindows1252,
  kUtf16,
  kTabsInUtf16BigEndian
};

// One way to dress a file together with what the reader must report of it: the delimiter and utf16
// steer or describe the conversion in dressed() and are compared with the ImportReport afterwards.
struct DressInfo {
  Dress dress;
  const char* what;
  char delimiter;  // 0: as it is
  bool utf16;
};
// The test walks this table and not the enum, so a dress takes part only if it has a row here. The
// utf16 flag has to agree with what dressed() makes for that dress.
constexpr DressInfo kDresses[] = {
    {Dress::kUtf8, "UTF-8", 0, false},
    {Dress::kUtf8WithMark, "UTF-8 with a byte order mark", 0, false},
    {Dress::kWindows1252, "Windows-1252", 0, false},
    {Dress::kSemicolonsInWindows1252, "semicolons in Windows-1252", ';', false},
    {Dress::kUtf16, "UTF-16", 0, true},
    {Dress::kTabsInUtf16BigEndian, "tabs in UTF-16, big-endian", '\t', true},
};

// The rows again, their cells apart at the delimiter, quoted where needed.
std::string withDelimiter(const std::string& csv, char delimiter) {
  // The rows are read with the library's own CSV reader, so that quoted commas and line breaks
  // inside cells survive the change of delimiter. Replacing the commas in the text would break
  // such cells apart.
  std::string text;
  for (const records::CsvRow& row : records::readCsvRows(csv)) {
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      const std::string& cell = row.cells[i];
      if (i > 0) text += delimiter;
      // A cell needs quotes if it holds a quote, a line break or the new delimiter. With ';' the
      // cell 12, Elm St goes out bare, while 12; Elm St becomes "12; Elm St".
      if (cell.find_first_of(std::string("\"\r\n") + delimiter) == std::string::npos) {
        text += cell;
        continue;
      }
      text += '"';
      // A quote inside a quoted cell is written twice, so that a reader does not take it for the
      // end of the cell: 5" pipe becomes "5"" pipe".
      for (const char c : cell) text += c == '"' ? "\"\"" : std::string(1, c);
      text += '"';
    }
    // Each row ends in CR LF, the last one too, whatever line ends the fixture has.
    text += "\r\n";
  }
  return text;
}

// Changes the delimiter first, while the text is still UTF-8 and can be read as CSV, and only then
// the encoding. The switch covers each Dress, and the two UTF-16 dresses differ in byte order
// alone at that point.
std::string dressed(const std::string& utf8, const DressInfo& dress) {
  const std::string text = dress.delimiter != 0 ? withDelimiter(utf8, dress.delimiter) : utf8;
  switch (dress.dress) {
    case Dress::kUtf8: return text;
    case Dress::kUtf8WithMark: return "\xEF\xBB\xBF" + text;
    case Dress::kWindows1252:
    case Dress::kSemicolonsInWindows1252: {
      std::string bytes;
      // One byte for each character, with its code point as the value: é is U+00E9 and becomes the
      // byte E9. That only works below U+0100, hence the check, which would flag a fixture that
      // gains a character such as ő (U+0151).
      for (const char32_t c : toUtf32(text)) {
        EXPECT_LT(c, 0x100u) << "not in Latin-1";
        bytes += static_cast<char>(c);
      }
      return bytes;
    }
    case Dress::kUtf16:
    case Dress::kTabsInUtf16BigEndian: {
      std::u16string units;
      // One 16-bit unit for each character. A character beyond U+FFFF would need a pair of units,
      // which this loop does not make, so a fixture that holds one fails the check.
      for (const char32_t c : toUtf32(text)) {
        EXPECT_LT(c, 0x10000u) << "outside the BMP";
        units += static_cast<char16_t>(c);
      }
      return utf16WithMark(units, dress.dress == Dress::kUtf16 ? records::ByteOrder::kLittleEndian
                                                               : records::ByteOrder::kBigEndian);
    }
  }
  // Reached only by a value outside the enumerators; it gives the function a return on every path.
  return text;
}

// One fixture with its two expected readings, the same people under kUsersNames and under
// kOtherNames.
struct ExportFile {
  const char* file;
  // The reader gives records as it meets them, before any table sorts them. That is why the order
  // here is that of the file, while the tests that read the table back expect the order of field
  // 1.
  Records underUsersNames;  // in the order of the file
  Records underOtherNames;
};

// The list is built at the first call and kept for the rest of the run, so the reference handed
// out stays good.
const std::vector<ExportFile>& exportFiles() {
  static const std::vector<ExportFile> files = {
      {"google.csv",
       {{"Ada Quill", "+1 555 0101", "ada.quill@example.com", "12 Elm St", "Springfield", "Met at the fair"},
        {"Dr. Bram T. Okafor", "+44 20 7946 0000", "bram@work.example", "3 Park Row", "Leeds", ""},
        {"Cleo Marsh", "555 0303", "cleo@example.org", "9 Pier Rd", "Oslo", "Likes smørbrød"}},
       // Google's phones carry their kind in a label beside them, not in a
       // column a Mobile field would take.
       {{"Ada", "Quill", "", "62701", "US", "1985-03-04"},
        {"Bram", "Okafor", "", "", "UK", ""},
        {"Cleo", "Marsh", "", "0150", "Norway", "--12-24"}}},
      {"google_older.csv",
       {{"Jon Lind", "+46 70 000 00 00", "jon@lind.example", "Storgatan 1", "Stockholm", "Fika on Fridays"},
        {"Kai Brandt", "030 0000000", "kai@brandt.example", "Lindenallee 5", "Berlin", ""},
        {"Lea Moreau", "01 00 00 00 00", "lea@moreau.example", "", "Nantes", "Née Dubois"}},
       {{"Jon", "Lind", "", "111 22", "Sweden", "1970-01-31"},
        {"Kai", "Brandt", "", "10115", "Germany", ""},
        {"Lea", "Moreau", "", "", "France", ""}}},
      {"outlook.csv",
       {{"Dana Whitfield", "+44 1904 000111", "dana@whitfield.example", "1 Market Sq", "York",
         "Prefers mornings"},
        {"Eli Navarro", "+33 4 00 00 00 00", "eli.navarro@example.fr", "4 Rue Verte", "Lyon", ""},
        {"Fay Odum", "512 555 0199", "fay@example.net", "", "Austin", "Café owner"}},
       // Outlook's "0/0/00" is no birthday.
       {{"Dana", "Whitfield", "+44 7700 900456", "YO1 7HH", "United Kingdom", ""},
        {"Eli", "Navarro", "", "69001", "France", "5/17/1990"},
        {"Fay", "Odum", "512 555 0199", "", "", ""}}},
      {"thunderbird.csv",
       {{"Gus Pryor", "555 0404", "gus@example.com", "7 Hill Ln", "Dublin", ""},
        {"Hana Sato", "03 0000 0000", "hana@example.jp", "2-1 Chiyoda", "Tokyo", "Tea lover"},
        {"Ivo Král", "+420 600 000 000", "ivo@example.cz", "", "Brno", ""}},
       {{"Gus", "Pryor", "", "D02 X285", "Ireland", "1979-11-03"},
        {"Hana", "Sato", "090 0000 0000", "100-0001", "Japan", ""},
        {"Ivo", "Král", "+420 600 000 000", "", "", "--05-17"}}},
      // vCards of a desktop address book, its second card without a name;
      // the parts of a name and an address go to fields named after them.
      {"address_book.vcf",
       {{"Jon Lind", "+46 70 000 00 00", "jon@lind.example", "Storgatan 1", "Stockholm", "Fika on Fridays"},
        {"Kai Brandt", "030 0000000", "kai@brandt.example", "", "", "Zürich office"}},
       {{"Jon", "Lind", "+46 70 000 00 00", "111 22", "Sweden", ""}, {"Kai", "Brandt", "", "", "", ""}}},
  };
  return files;
}

// Everything the reader gives for the bytes, fed a byte, then pieces of
// seven: a byte order mark comes split.
struct ReadBack {
  Records records;
  ImportReport report;
};

// Drives the reader without a folder or a table: feed, take what is complete, finish, take the
// rest. Records are drained after each piece, as an import of a long stream has to do to keep
// memory small.
ReadBack readBack(const std::string& bytes, const records::ContactFieldNames& names) {
  ImportReader reader(names);
  ReadBack read;
  // The pieces start at 0, 1, 8, 15 and so on. The first byte of a mark comes alone and the others
  // with the next piece, and in UTF-16 every other piece begins in the middle of a unit. substr()
  // shortens the last piece where fewer than seven bytes are left.
  for (std::size_t at = 0; at < bytes.size(); at += at == 0 ? 1 : 7) {
    reader.feed(std::string_view(bytes).substr(at, at == 0 ? 1 : 7));
    for (ImportedRecord& record : reader.takeRecords()) read.records.push_back(std::move(record.values));
  }
  reader.finish();
  // Records that only the end of the input completes come out here; without this second round they
  // would be missing from the result.
  for (ImportedRecord& record : reader.takeRecords()) read.records.push_back(std::move(record.values));
  // Taken after finish(), when the counts cover the whole input.
  read.report = reader.report();
  return read;
}

// Four CSV files in six dresses and one vCard file in four, each under two lists of names, make 56
// readings. All the dresses of a file must give the same records, so a difference points to the
// encoding or the delimiter and not to the choice of fields.
TEST(ExportsOfOtherPrograms, GiveTheRecordsOfTheirPeopleHoweverTheFileIsDressed) {
  for (const ExportFile& file : exportFiles()) {
    const std::string utf8 = readWholeFile(kExports / file.file);
    const bool vcard = std::string_view(file.file).ends_with(".vcf");
    for (const DressInfo& dress : kDresses) {
      // A vCard has no cells to set apart, so the two dresses with a delimiter of their own do not
      // apply; running withDelimiter() over cards would quote their lines and spoil them.
      if (vcard && dress.delimiter != 0) continue;
      const std::string bytes = dressed(utf8, dress);
      for (const bool usersNames : {true, false}) {
        SCOPED_TRACE(std::string(file.file) + " in " + dress.what + " under " +
                     (usersNames ? "Name, Phone, E-mail, Address, City, Notes" : "six other names"));
        const ReadBack read = readBack(bytes, usersNames ? kUsersNames : kOtherNames);
        EXPECT_EQ(read.records, usersNames ? file.underUsersNames : file.underOtherNames);
        // The reader was given neither a format nor a file name, so it has to tell the format from
        // the bytes alone, in each dress.
        EXPECT_EQ(read.report.format, vcard ? ContactFormat::kVcard : ContactFormat::kCsv);
        EXPECT_EQ(read.report.utf16, dress.utf16);
        // The vCard fixture has one card that fills no field under either list of names. It is
        // counted as blank and gives no record, hence two expected records there instead of three.
        EXPECT_EQ(read.report.blankRecords, vcard ? 1 : 0);
        if (!vcard) {
          // A dress with delimiter 0 keeps the commas of the fixture, so a comma is what the
          // reader must have found.
          EXPECT_EQ(read.report.delimiter, dress.delimiter == 0 ? ',' : dress.delimiter);
          EXPECT_TRUE(read.report.headerMatched);
        }
      }
    }
  }
}

// What the import is for: the fields a new user names take what the common
// programs export.
TEST(ExportsOfOtherPrograms, FillNamePhoneEmailAndCityOfEachOfThreePeople) {
  for (const char* file : {"google.csv", "outlook.csv", "thunderbird.csv"}) {
    SCOPED_TRACE(file);
    TempFolder folder;
    folder.write("KIVORAN.CFG", "\"Name\",\"Phone\",\"E-mail\",\"Address\",\"City\",\"Notes\",\"LPT1\"\r\n");
    const CommandRun run = runKivoran({"-C", folder.path().string(), "import", (kExports / file).string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Imported 3 records"));
    const Records records = recordsIn(folder.path());
    ASSERT_EQ(records.size(), 3u);
    for (const ContactValues& values : records) {
      // The positions of Name, Phone, E-mail and City in the settings above. Address (3) and Notes
      // (5) are left out because some of the people have none: Fay Odum has no address, Eli
      // Navarro no notes.
      for (const std::size_t field : {0, 1, 2, 4})
        EXPECT_NE(values[field], "") << ::testing::PrintToString(values);
    }
  }
}

// ---------------------------------------------------------------- the summary

const std::string kLongEmail = "ann.marie.lee-worthington@mail.subdomain.example.org";  // 52 characters

TEST(ImportSummary, NamesEachLossWithItsRecordFlagsACutAddressAndSkipsABlankRow) {
  ImportFolder folder("Name,E-mail,Phone,Fax\r\nAnn Lee," + kLongEmail +
                      ",555,1\r\n,,,\r\nBob,b@example.com,+1 555 0100 extension 12345 ask for Bob,\r\n");
  const CommandRun run = folder.import();
  ASSERT_EQ(run.status, 0) << run.err;
  // The whole output is compared here, so this test also fixes the order of the parts: counts,
  // skipped rows, cut values, values without a field.
  EXPECT_EQ(run.out,
            "Imported 2 records from import.in (CSV) into a new KIVORAN.MDB.\n"
            "2 added, 0 updated, 0 unchanged.\n"
            "Skipped 1 row that would give a record with every field empty: line 3.\n"
            "2 values were longer than 35 characters and cut to fit:\n"
            "  line 2, \"Ann Lee\", E-mail: e-mail address cut: " +
                kLongEmail +
                "\n"
                "  line 4, \"Bob\", Phone: phone number cut: +1 555 0100 extension 12345 ask for Bob\n"
                "1 value found no field and was left out:\n"
                "  column 4 \"Fax\": 1 value\n");
  // The file has E-mail before Phone, yet the values land in the order of the settings. Bob's
  // phone of 39 characters loses " Bob" and keeps 35.
  EXPECT_EQ(recordsIn(folder.folder.path()),
            (Records{{"Ann Lee", "555", "", kLongEmail.substr(0, 35), "", ""},
                     {"Bob", "+1 555 0100 extension 12345 ask for", "", "b@example.com", "", ""}}));
}

// Cards name their losses as rows do: each cut value by the line its card
// begins on, each property no field took by its name.
TEST(ImportSummary, NamesTheLossesOfCardsByCardAndProperty) {
  ImportFolder folder("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEMAIL:" + kLongEmail +
                      "\r\nTITLE:Boss\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nTITLE:Chief\r\nORG:Acme\r\n"
                      "NOTE:" +
                      std::string(40, 'n') + "\r\nEND:VCARD\r\n");
  const CommandRun run = folder.import();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Skipped 1 card that would give a record with every field empty: line 7.\n"
                                 "2 values were longer than 35 characters and cut to fit:\n"
                                 "  line 1, \"Ann Lee\", E-mail: e-mail address cut: " +
                                 kLongEmail +
                                 "\n  line 11, \"Bob\", Notes\n"
                                 "3 values found no field and were kept in the card, not shown on the "
                                 "form: TITLE 2, ORG 1.\n"));
}

// A dry run keeps nothing yet: the values no field takes would be kept.
TEST(ImportSummary, ADryRunSaysTheValuesNoFieldTakesWouldBeKeptInTheCard) {
  // BDAY has no field among the settings. The wording "would be kept" is what this test is about:
  // the run that writes says "were kept" or "was kept" instead.
  ImportFolder folder("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nBDAY:1985-04-12\r\nEND:VCARD\r\n");
  const CommandRun run = folder.import({"--dry-run"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(
      run.out,
      HasSubstr("1 value found no field and would be kept in the card, not shown on the form: BDAY 1.\n"));
}

// A file cut short loses its last card's END, not the card; a card nested
// in another (a 2.1 AGENT) and a line no card could hold are left out; all
// are named, in a dry run too.
TEST(ImportSummary, TakesALastCardWithoutItsEndAndNamesANestedCard) {
  ImportFolder folder(
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Boss\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Agent\r\nEND:VCARD\r\n"
      "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut Off\r\nBAD NAME:x\r\nTEL:55");
  const std::string said =
      "The card that begins at line 1 holds a card nested in it (AGENT), which was left out.\n"
      "1 line that no card could hold (a card's frame inside a card, a name that is no name) was left out of "
      "the cards kept:\n  line 9: BAD NAME\n"
      "The card that begins at line 9 ends with the file, without END:VCARD: it was taken as it stands.\n";
  // The dry run goes first, while there is no data file, and must give the same three messages as
  // the run after it.
  EXPECT_THAT(folder.import({"--dry-run"}).out, HasSubstr(said));
  const CommandRun run = folder.import();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(said));
  // Boss and Cut Off; the nested Agent gives no record of its own.
  EXPECT_EQ(testing::recordsIn(folder.folder.path()).size(), 2u);
}

// Each of the 25 rows has a note of 40 characters and a value in each of 22 columns no field
// takes, so there are 25 cuts and 22 × 25 = 550 values left over. Both lists pass the limit of
// twenty, by 5 and by 2.
TEST(ImportSummary, NamesTwentyOfAKindAndCountsTheRestUnlessVerbose) {
  std::string csv = "Name,Notes";
  for (int column = 1; column <= 22; ++column) csv += ",Extra " + std::to_string(column);
  csv += "\r\n";
  for (int row = 1; row <= 25; ++row) {
    csv += "Person " + std::to_string(row) + "," + std::string(40, 'n');
    for (int column = 1; column <= 22; ++column) csv += ",x";
    csv += "\r\n";
  }
  ImportFolder folder(csv);
  // Both passes are dry runs, so the second one starts from the same folder as the first and the
  // two differ only in --verbose.
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "in short");
    const CommandRun run = folder.import(verbose ? std::vector<std::string>{"--dry-run", "--verbose"}
                                                 : std::vector<std::string>{"--dry-run"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string cuts = "25 values were longer than 35 characters and cut to fit:\n";
    for (int row = 1; row <= (verbose ? 25 : 20); ++row)
      cuts += "  line " + std::to_string(row + 1) + ", \"Person " + std::to_string(row) + "\", Notes\n";
    if (!verbose) cuts += "  and 5 more (--verbose lists them all).\n";
    EXPECT_THAT(run.out, HasSubstr(cuts));
    EXPECT_THAT(run.out, HasSubstr("550 values found no field and were left out:\n"
                                   "  column 3 \"Extra 1\": 25 values\n"));
    const std::string rest =
        verbose ? "  column 23 \"Extra 21\": 25 values\n  column 24 \"Extra 22\": 25 values\n"
                : "  and 2 more (--verbose lists them all).\n";
    // Name and Notes are columns 1 and 2, so "Extra 20" is column 22. It is the last one named in
    // the short form, and the text right after it shows whether the list was cut there.
    EXPECT_THAT(run.out, HasSubstr("  column 22 \"Extra 20\": 25 values\n" + rest));
  }
}

TEST(ImportSummary, ACsvFileWhoseColumnsNoFieldTakesSaysHowToNameTheFields) {
  // A plain TempFolder, because ImportFolder would write settings with names that match. Without a
  // KIVORAN.CFG the default names hold, and they take no column of this file, so all three rows
  // come out blank.
  TempFolder folder;
  folder.write("thunderbird.csv", readWholeFile(kExports / "thunderbird.csv"));
  const CommandRun run = runKivoran({"-C", folder.path().string(), "import", "thunderbird.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(
      run.out,
      HasSubstr("No records from thunderbird.csv (CSV); nothing was written.\n"
                "Skipped 3 rows that would give a record with every field empty: lines 2, 3 and 4.\n"));
  EXPECT_THAT(run.out, HasSubstr("  column 1 \"First Name\": 3 values\n"));
  EXPECT_THAT(run.out, HasSubstr("No field takes a column of this file"));
  EXPECT_FALSE(folder.has("KIVORAN.MDB"));
}

// The first two cases import the same bytes. As CSV, "BEGIN:VCARD" is a first row that names no
// field, so it counts as a record beside Ann; told by its content, the file is a card and its
// second line is a fault. The format may be given in capitals. An unknown one is a mistake in the
// command, with status 2, where a bad file gives 1.
TEST(ImportCommand, TheFormatGivenOverridesTheContent) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> options;
    int status;
    std::string said;  // on standard output, or on standard error for a failure
  };
  const std::vector<Case> cases = {
      {"a CSV file of one column named like a card",
       "BEGIN:VCARD\r\nAnn\r\n",
       {"--format", "csv"},
       0,
       "Imported 2 records from import.in (CSV)"},
      {"the same told by its content", "BEGIN:VCARD\r\nAnn\r\n", {}, 1, "import.in: line 2: "},
      {"a CSV file read as vCard",
       "Name\r\nAnn\r\n",
       {"--format", "VCARD"},
       1,
       "import.in: line 1: text outside a card"},
      {"a format there is not", "Name\r\nAnn\r\n", {"--format", "ldif"}, 2, "--format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportFolder folder(c.bytes);
    const CommandRun run = folder.import(c.options);
    EXPECT_EQ(run.status, c.status);
    // A failure speaks on standard error and a success on standard output, so the expected status
    // decides which of the two is searched.
    EXPECT_THAT(c.status == 0 ? run.out : run.err, HasSubstr(c.said));
  }
}

// ---------------------------------------------------------------- failures

struct FaultCase {
  const char* what;
  std::string bytes;
  // Empty keeps the settings of ImportFolder; otherwise this is the whole content of KIVORAN.CFG
  // for the case.
  std::string settings;
  std::string error;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.what << ": " << testing::escapedBytes(c.bytes);
}

class ImportFault : public ::testing::TestWithParam<FaultCase> {};

// The error is compared whole, with its line break, so nothing may stand beside it. The file
// faults come after at least one good row or property, and still no data file may be there.
TEST_P(ImportFault, FailsWithStatusOneNamingTheFaultAndWritesNothing) {
  const FaultCase& c = GetParam();
  ImportFolder folder(c.bytes);
  if (!c.settings.empty()) folder.folder.write("KIVORAN.CFG", c.settings);
  const CommandRun run = folder.import();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, c.error + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(folder.hasDataFile());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ImportFault,
    ::testing::Values(FaultCase{"a quote inside an unquoted CSV cell", "Name,Phone\r\nAnn,1\r\nBo\"b,2\r\n",
                                "", "kivoran: import.in: line 3: a misplaced quote at column 3"},
                      FaultCase{"a line of a card without a colon",
                                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nnot a property\r\nEND:VCARD\r\n", "",
                                "kivoran: import.in: line 4: a line without a colon inside a card"},
                      FaultCase{"a settings file of too few values", "Name\r\nAnn\r\n",
                                "\"Name\",\"Phone\"\r\n",
                                "kivoran: KIVORAN.CFG: setup file corrupted (fewer than seven values)"}),
    testing::CaseName());

// Standard input as a program writing into a pipe makes it: generated a
// block at a time, never whole in memory, with a look at the folder when
// its last block is asked for.
class GeneratedInput : public std::streambuf {
 public:
  // The block function is called with 0, 1, 2 and so on up to blocks - 1, and must return at least
  // one byte each time. The hook for the last block may be left out.
  GeneratedInput(std::size_t blocks, std::function<std::string(std::size_t)> block,
                 std::function<void()> beforeLastBlock = {})
      : blocks_(blocks), block_(std::move(block)), beforeLastBlock_(std::move(beforeLastBlock)) {}

  // Counts the bytes handed to the stream, which may be more than the importer has used so far.
  std::size_t bytesServed() const { return served_; }

 protected:
  // The stream calls this when the current block is used up. setg() points into current_, so the
  // string must stay as it is until the next call, which replaces it and the pointers together.
  // to_int_type() keeps a byte of FF from being taken for the end of the input.
  int_type underflow() override {
    // After the last block each further call says the same, so reading on past the end is
    // harmless.
    if (next_ == blocks_) return traits_type::eof();
    // With 20 blocks the hook runs when the twentieth is asked for: nineteen were handed out and
    // the input has not ended yet. An empty hook is skipped, as calling it would throw.
    if (next_ + 1 == blocks_ && beforeLastBlock_) beforeLastBlock_();
    current_ = block_(next_++);
    served_ += current_.size();
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(current_.front());
  }

 private:
  std::size_t blocks_;
  std::function<std::string(std::size_t)> block_;
  std::function<void()> beforeLastBlock_;
  std::size_t next_ = 0;
  std::size_t served_ = 0;
  std::string current_;
};

// A thousand rows of a CSV file of names and numbers, with its header first.
std::string csvBlock(std::size_t block) {
  // Block 0 has the header and the rows 0 to 999, block 19 the rows 19000 to 19999. The row number
  // is part of both values, so no two rows are alike and each one counts as added.
  std::string text = block == 0 ? "Name,Phone\r\n" : "";
  for (std::size_t row = block * 1000; row < (block + 1) * 1000; ++row) {
    text += "Person " + std::to_string(row) + "," + std::to_string(row) + "\r\n";
  }
  return text;
}

// If the command gathered the whole input before storing any of it, the folder would show no sign
// of writing at the last block. The look into the folder at that moment is what tells the two
// apart.
TEST(ImportCommand, StoresTheRecordsOfAStreamWhileItIsStillBeingRead) {
  struct Case {
    const char* what;
    bool dataFileThere;
    std::vector<std::string> options;
    std::string summary;
  };
  const std::vector<Case> cases = {
      {"into a new data file",
       false,
       {},
       "Imported 20000 records from standard input (CSV) into a new KIVORAN.MDB.\n"
       "20000 added, 0 updated, 0 unchanged."},
      {"into the data file there",
       true,
       {},
       "Imported 20000 records from standard input (CSV) into KIVORAN.MDB.\n"
       "20000 added, 0 updated, 0 unchanged."},
      {"a dry run",
       true,
       {"--dry-run"},
       "Would import 20000 records from standard input (CSV); nothing was written.\n"
       "20000 added, 0 updated, 0 unchanged."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.write("KIVORAN.CFG", kSettings);
    if (c.dataFileThere) makeTable(folder.path(), threeRecords());
    std::vector<std::string> whileReading;
    // The list is taken in the middle of the run, from inside the read of the last block, and
    // looked at once the run is over.
    GeneratedInput generated(20, csvBlock, [&] { whileReading = folder.names(); });
    std::istream input(&generated);
    std::vector<std::string> args = {"-C", folder.path().string(), "import", "-"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandRun run = runKivoran(args, input);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.summary + "\n");
    // What the records were being written to before the last block came.
    const auto building = [](const std::string& name) {
      return name.starts_with(".KIVORAN.MDB.") && name.ends_with(".tmp");
    };
    // A new data file is built under a temporary name, and an import into a data file already
    // there shows by the journal beside it. Either one counts as writing.
    const bool writing = std::any_of(whileReading.begin(), whileReading.end(), [&](const std::string& name) {
      return building(name) || name == "KIVORAN.MDB-journal";
    });
    // The dry run is the one case with options, and for it neither may be there, even halfway.
    EXPECT_EQ(writing, c.options.empty()) << ::testing::PrintToString(whileReading);
    const std::size_t stored = c.options.empty() ? 20000 : 0;
    // The three people put there before are not among the generated ones, so with a data file the
    // table holds 3 + 20000, or still 3 after the dry run.
    EXPECT_EQ(recordsIn(folder.path()).size(), (c.dataFileThere ? 3u : 0u) + stored);
  }
}

// A file of NUL bytes is no text: refused after its first block, whatever
// follows, and nothing written.
TEST(ImportCommand, RefusesAFileThatIsNotTextAtItsFirstBlock) {
  const std::string notText =
      "kivoran: standard input: not text: a NUL byte in its first 64 KiB, which no CSV or vCard file holds; "
      "nothing was imported\n";
  for (const bool dataFileThere : {false, true}) {
    SCOPED_TRACE(dataFileThere ? "a data file there" : "no data file");
    TempFolder folder;
    if (dataFileThere) makeTable(folder.path(), threeRecords());
    // Taken before the run so that the check holds with and without a data file: the failed import
    // may neither add a file nor leave a temporary one.
    const std::vector<std::string> before = folder.names();
    // As /dev/zero gives them, 256 MiB of them.
    GeneratedInput zeros(4096, [](std::size_t) { return std::string(std::size_t{64} << 10, '\0'); });
    std::istream input(&zeros);
    const CommandRun run = runKivoran({"-C", folder.path().string(), "import", "-"}, input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, notText);
    EXPECT_EQ(run.out, "");
    // The limit is two blocks of 64 KiB out of the 4096 there are, which leaves the stream room to
    // fetch one block more than the importer has looked at.
    EXPECT_LE(zeros.bytesServed(), std::size_t{128} << 10) << "read on after the first block";
    EXPECT_EQ(folder.names(), before);
  }
  // UTF-16 without its byte order mark is no text: its ASCII letters come
  // with NULs; nor is UTF-16 of NUL characters.
  for (const std::string& bytes :
       {std::string("N\0a\0m\0e\0\r\0\n\0A\0n\0n\0\r\0\n\0", 20), std::string("\xFF\xFE"
                                                                              "A\0\0\0",
                                                                              6)}) {
    // Both strings are made with their length, since a NUL would otherwise end them. The second
    // literal is split after \xFE because the A that follows is a hexadecimal digit and would be
    // read as part of the escape.
    ImportFolder utf16(bytes);
    const CommandRun run = utf16.import();
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("import.in: not text: "));
    EXPECT_FALSE(utf16.hasDataFile());
  }
}

// Here the message gives the full path, where a fault inside a file is told under the name as it
// was typed.
TEST(ImportCommand, AFileThatCannotBeReadFailsWithStatusOne) {
  TempFolder folder;
  const CommandRun run = runKivoran({"-C", folder.path().string(), "import", "missing.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kivoran: " + (folder / "missing.csv").string() + ": No such file or directory\n");
}

// ---------------------------------------------------------------- all or nothing

std::string csvOf(int rows, int malformedRow = 0) {
  // Rows count from 1, so a malformedRow of 0 means none. The bad row has a quote inside an
  // unquoted cell, which is a parse error, and row n stands on line n + 1 because of the header.
  std::string text = "Name,Phone\r\n";
  for (int row = 1; row <= rows; ++row) {
    text += (row == malformedRow ? "Bad\"name" : "Person " + std::to_string(row)) + "," +
            std::to_string(row) + "\r\n";
  }
  return text;
}

// 499 good rows come before the bad one, so the import has records in hand when it fails. The data
// file is compared byte for byte, which is stricter than comparing its records.
TEST(ImportCommand, AParseErrorAtRecord500Of1000LeavesTheDataFileUntouched) {
  ImportFolder folder(csvOf(1000, 500));
  makeTable(folder.folder.path(), threeRecords());
  const std::string before = folder.folder.read("KIVORAN.MDB");
  const CommandRun run = folder.import();
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("import.in: line 501: "));
  EXPECT_EQ(folder.folder.read("KIVORAN.MDB"), before) << "the data file changed";
}

// A first import that fails leaves no data file behind, so that running it
// again gives the records of the file and nothing else.
TEST(ImportCommand, AFirstImportThatFailsPartWayLeavesTheFolderWithoutADataFile) {
  // The two cases fail at different places: one in the input after 2989 good rows, the other in
  // the writing, when a file may not grow past 64 KiB. Both must leave the same two files in the
  // folder.
  struct Case {
    const char* what;
    std::string bytes;
    long fileSizeLimit;  // 0: none
  };
  const std::vector<Case> cases = {
      {"a bad line near the end", csvOf(3000, 2990), 0},
      {"a disk that fills up", csvOf(3000), 64 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportFolder folder(c.bytes);
    {
      // The limit holds for as long as this object lives. The inner block ends it before the test
      // writes import.in again and imports a second time; it is made only for the case that asks
      // for it.
      std::optional<testing::FileSizeLimit> limit;
      if (c.fileSizeLimit > 0) limit.emplace(c.fileSizeLimit);
      EXPECT_EQ(folder.import().status, 1);
    }
    // The list is exact, so a temporary file left behind would fail the test as well as a data
    // file would.
    EXPECT_THAT(folder.folder.names(), ::testing::ElementsAre("KIVORAN.CFG", "import.in"));
    folder.folder.write("import.in", csvOf(3000));
    ASSERT_EQ(folder.import().status, 0);
    EXPECT_EQ(recordsIn(folder.folder.path()).size(), 3000u) << "a blank record was left from the first try";
  }
}

// The table exists already, so this failure has to be undone inside a file that is kept, not by
// dropping a new one.
TEST(ImportCommand, AWriteFailingPartWayLeavesTheTableAsItWas) {
  ImportFolder folder(csvOf(3000));
  makeTable(folder.folder.path(), threeRecords());
  const ContactFolder contacts(folder.folder.path());
  {
    // The data file may grow by 16 KiB beyond its present size, too little for 3000 records. The
    // import can start writing and fails on the way, and the limit is lifted at the end of the
    // block, before the table is read again.
    testing::FileSizeLimit limit(static_cast<long>(fs::file_size(folder.folder / "KIVORAN.MDB")) + 16384);
    EXPECT_THAT([&] { importFile(contacts, folder); },
                ThrowsFailure(error::kDatabase, HasSubstr("KIVORAN.MDB: ")));
  }
  EXPECT_EQ(recordsIn(folder.folder.path()), threeRecords());
  // The records could read back right with a damaged file around them, so the check command is
  // asked too.
  EXPECT_EQ(runKivoran({"-C", folder.folder.path().string(), "check"}).out, "ok\n");
}

TEST(ImportCommand, ALockHeldPastTheTimeOutFailsCleanlyAndWritesNothing) {
  ImportFolder folder(csvOf(10));
  makeTable(folder.folder.path(), threeRecords());
  // A time-out of 50 ms keeps the test short; the lock below is held until the import has given
  // up.
  const ContactFolder impatient(folder.folder.path(), 50ms);
  {
    // Stands in for the form holding the data file. It goes at the end of the block, so that
    // recordsIn() can read the table afterwards.
    testing::LockedDataFile form(folder.folder / "KIVORAN.MDB");
    EXPECT_THAT([&] { importFile(impatient, folder); },
                ThrowsFailure(error::kDatabase, ::testing::StrEq(std::string(records::kDataFileInUse))));
  }
  EXPECT_EQ(recordsIn(folder.folder.path()), threeRecords());
}

TEST(ImportCommand, ALockReleasedWithinTheTimeOutIsWaitedFor) {
  ImportFolder folder(csvOf(10));
  makeTable(folder.folder.path(), threeRecords());
  // The time-out is far longer than the 100 ms the lock is held, so a slow machine does not make
  // the import give up.
  const ContactFolder patient(folder.folder.path(), 20s);
  testing::LockedDataFile form(folder.folder / "KIVORAN.MDB");
  // The lock has to be let go from another thread, as this one is busy waiting inside the import.
  // The thread uses form by reference and is joined before form goes out of scope.
  std::thread release([&] {
    std::this_thread::sleep_for(100ms);
    form.release();
  });
  EXPECT_EQ(importFile(patient, folder).imported, 10u);
  release.join();
  EXPECT_EQ(recordsIn(folder.folder.path()).size(), 13u);
}

// ---------------------------------------------------------------- where the records go

// A row of a record there is that record: the others are added.
TEST(ImportCommand, AppendsToTheTableThatIsThere) {
  // Adams with phone 1 matches a record of the table in all its fields and stays as it is. Adams
  // with phone 9 differs in one value and is a record of its own. So two are added and one is
  // unchanged, and all three count as imported.
  ImportFolder folder("Name,Phone\r\nAdams,1\r\nAdams,9\r\nDavis,4\r\n");
  makeTable(folder.folder.path(), threeRecords());
  const CommandRun run = folder.import();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Imported 3 records from import.in (CSV) into KIVORAN.MDB.\n"
            "2 added, 0 updated, 1 unchanged.\n"
            "1 known by their content.\n");
  Records expected = threeRecords();
  // The new Adams comes after the old one and before Baker, so it goes in at position 1; Davis
  // sorts last.
  expected.insert(expected.begin() + 1, {"Adams", "9", "", "", "", ""});
  expected.push_back({"Davis", "4", "", "", "", ""});
  EXPECT_EQ(recordsIn(folder.folder.path()), expected);
}

TEST(ImportCommand, ANewDataFileHoldsTheImportedRecordsWithoutTheBlankOne) {
  ImportFolder folder("Name,Phone\r\nAnn,1\r\n");
  ASSERT_EQ(folder.import().status, 0);
  EXPECT_EQ(recordsIn(folder.folder.path()), (Records{{"Ann", "1", "", "", "", ""}}));
  records::PeopleTable table;
  // Opened through the class that the form uses, since a new data file must serve there as one the
  // form made itself.
  table.open(folder.folder / "KIVORAN.MDB");  // six indexes and the text order, as the form makes it
  EXPECT_EQ(table.integrityCheck(), "ok");
}

TEST(ImportCommand, ADataFileMadeMeanwhileByAnotherProgramIsLeftAsItIs) {
  ImportFolder folder(csvOf(3000));
  const ContactFolder contacts(folder.folder.path());
  bool made = false;
  ImportOptions options;
  // The callback waits for 1000 of the 3000 records, so the import is well under way when the
  // other data file appears. made is set so that later calls do not make the table a second time.
  options.onProgress = [&](const ImportProgress& done) {
    // The card file starting in the folder while the import builds.
    if (done.records < 1000 || made) return;
    made = true;
    makeTable(folder.folder.path(), threeRecords());
  };
  // The import finds a data file where there was none at its start. It fails instead of replacing
  // it, and the list of names below shows that what it had built is gone too.
  EXPECT_THAT([&] { importFile(contacts, folder, options); },
              ThrowsFailure(error::kPathFileAccess, HasSubstr("nothing was imported")));
  EXPECT_EQ(recordsIn(folder.folder.path()), threeRecords());
  EXPECT_THAT(folder.folder.names(), ::testing::ElementsAre("KIVORAN.CFG", "KIVORAN.MDB", "import.in"));
}

// The summary gives the same counts and losses as a run would, only with "Would import" in front
// and no data file named.
TEST(ImportCommand, ADryRunSaysWhatItWouldDoAndWritesNothing) {
  ImportFolder folder("Name,Fax\r\nAnn,1\r\n");
  CommandRun run = folder.import({"--dry-run"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Would import 1 record from import.in (CSV); nothing was written.\n"
            "1 added, 0 updated, 0 unchanged.\n"
            "1 value found no field and was left out:\n"
            "  column 2 \"Fax\": 1 value\n");
  EXPECT_THAT(folder.folder.names(), ::testing::ElementsAre("KIVORAN.CFG", "import.in"));

  // Once more with a table there, which a dry run has to look into for its counts but must leave
  // as it was.
  makeTable(folder.folder.path(), threeRecords());
  run = folder.import({"--dry-run"});
  EXPECT_EQ(recordsIn(folder.folder.path()), threeRecords());
}

TEST(ImportCommand, ReadsStandardInputForADash) {
  TempFolder folder;
  // There is no settings file, so the default names hold. They take nothing from FN, and Ann's
  // card comes out blank; Bob's value reaches field 1 by the property X-KIVORAN-FIELD1, which
  // names the field by its number.
  const CommandRun run = runKivoran({"-C", folder.path().string(), "import", "-"},
                                    "BEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD\r\n"
                                    "BEGIN:VCARD\r\nX-KIVORAN-FIELD1;X-NAME=Field #1:Bob\r\nEND:VCARD\r\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("from standard input (vCard)"));
  EXPECT_EQ(recordsIn(folder.path()), (Records{{"Bob", "", "", "", "", ""}}));
  EXPECT_THAT(run.out, HasSubstr("Skipped 1 card that would give a record with every field empty: line 1."));
  EXPECT_THAT(run.out, HasSubstr("No field is named after a vCard property"))
      << "the default names take nothing from a card, and the summary should say why";
  EXPECT_THAT(run.out, ::testing::Not(HasSubstr("kept in the card")))
      << "Ann's card was skipped: nothing of it is kept";
}

// ---------------------------------------------------------------- a dry run tells what the run does

// What an import did to the table, as the dry run must tell it.
std::string countsOf(const ImportOutcome& outcome) {
  // One line of text, so that a failed comparison shows all the counts at once. Of a fresh UID
  // only the line of its record is taken, not the UID itself.
  std::string text = std::to_string(outcome.added) + " added, " + std::to_string(outcome.updated) +
                     " updated, " + std::to_string(outcome.unchanged) + " unchanged; known by UID " +
                     std::to_string(outcome.knownByUid) + ", by content " +
                     std::to_string(outcome.knownByContent) + "; fresh UIDs at lines";
  for (const FreshUid& fresh : outcome.freshUids) text += " " + std::to_string(fresh.line);
  return text;
}

// The file imported with and without --dry-run, side by side: into the
// folder as it is, then again into the folder it filled.
void expectTheDryRunToTellTheRun(const std::string& bytes, const records::ContactFieldNames& names) {
  // Settings are built from the names given, each quoted, with the seventh value after them. The
  // first round has no data file and the second finds the one that the first run made, so records
  // that are already known are counted too.
  TempFolder folder;
  std::string settings;
  for (const std::string& name : names) settings += "\"" + name + "\",";
  folder.write("KIVORAN.CFG", settings + "\"LPT1\"\r\n");
  folder.write("import.in", bytes);
  const ContactFolder contacts(folder.path());
  for (const char* round : {"first", "again"}) {
    SCOPED_TRACE(round);
    ImportOptions dryRun;
    dryRun.dryRun = true;
    ImportInput dryInput = ImportInput::file(folder / "import.in");
    // The dry run must come first in each round: the run after it changes the table, and a dry run
    // on the changed table would find its records already known.
    const ImportOutcome dry = importContacts(contacts, dryInput, dryRun);
    // A second input on the same file, since the dry run has read the first one to its end.
    ImportInput input = ImportInput::file(folder / "import.in");
    const ImportOutcome run = importContacts(contacts, input);
    EXPECT_EQ(countsOf(dry), countsOf(run));
  }
}

TEST_P(RealWorldImport, ADryRunCountsWhatTheRunDoes) {
  // Takes in the cases that give few or no records as well, such as the empty file, where dry run
  // and run must agree on zero.
  expectTheDryRunToTellTheRun(
      GetParam().bytes, records::ContactFieldNames{"Name", "Phone", "Mobile", "E-mail", "Address", "Notes"});
}

TEST(ExportsOfOtherPrograms, ADryRunCountsWhatTheRunDoes) {
  // Goes through the folder itself and not through exportFiles(), so a fixture added there is
  // covered without an entry in the list.
  for (const fs::directory_entry& entry : fs::directory_iterator(kExports)) {
    for (const records::ContactFieldNames& names : {kUsersNames, kOtherNames}) {
      SCOPED_TRACE(entry.path().filename().string() + " under " + names[0]);
      expectTheDryRunToTellTheRun(readWholeFile(entry.path()), names);
    }
  }
}

// Files that hold a person twice: the same row, the same card, one UID.
TEST(ImportCommand, ADryRunCountsWhatTheRunDoesOfAPersonTwice) {
  // Within one file, a dry run has to remember what it would have added, because the table does
  // not hold it yet. The CSV with UIDs has UID 1 twice under different names and a last row
  // without a UID that repeats a name. In the long one the repeated Person 7 comes after 3000
  // rows, far from the first.
  const std::string ann = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nUID:1\r\nEND:VCARD\r\n";
  const std::string bob = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bob\r\nEND:VCARD\r\n";
  for (const std::string& bytes : std::vector<std::string>{
           "Name,Phone\r\nAnn,1\r\nBob,2\r\nAnn,1\r\n", "UID,Name\r\n1,Ann\r\n2,Bob\r\n1,Cy\r\n,Ann\r\n",
           ann + bob + ann + bob, csvOf(3000) + "Person 7,7\r\n"}) {
    // The last input has 3001 rows, so only its first 80 bytes go into the trace.
    SCOPED_TRACE(testing::escapedBytes(bytes.substr(0, 80)));
    expectTheDryRunToTellTheRun(bytes, kUsersNames);
  }
}

}  // namespace
}  // namespace kivoran::commands
