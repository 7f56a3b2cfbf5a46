// SPDX-License-Identifier: MIT
#include "services/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/files.h"
#include "support/escaped_bytes.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "support/throws_failure.h"

namespace kivoran {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::ThrowsFailure;

// Lets the table compare both outcomes with one equality check, because a past-end failure becomes
// an empty optional. The number and text are checked here, so a Failure of another kind fails the
// test even in a row that expects nothing. An exception of another type is not caught and ends the
// test.
std::optional<SettingsValues> readOrNothing(std::string_view bytes) {
  try {
    return readSettingsValues(bytes);
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), error::kInputPastEnd);
    EXPECT_STREQ(failure.what(), "Input past end of file");
    return std::nullopt;
  }
}

// The input is a std::string rather than a C string so that it can hold NUL. A row with NUL in its
// bytes needs the s suffix on its literal; without it the conversion stops at the first NUL and
// the row tests a shorter input.
struct ReadCase {
  const char* what;
  std::string bytes;
  std::optional<SettingsValues> expected;  // nothing: reading runs past the end
};

// Gives the rows a typed empty optional. It is set up before any test body runs, and so before
// readCases builds the table that copies it.
const std::optional<SettingsValues> kPastEnd = std::nullopt;

// The expected values pin down where a value starts and ends. In "A"B","n2",... the second quote
// closes A, B" then begins an unquoted value that runs to the comma, and everything after it moves
// one place along. Seven values are reached at n6, so LPT1 is not among them.
const std::vector<ReadCase>& readCases() {
  // What begins a seventh value is the finest distinction here. After "a,b,c,d,e,f," two spaces
  // run past the end, two tabs give an empty value, and CR LF gives an empty value too. CR ends an
  // unquoted value, but a lone LF is dropped from it, so "a\nb" is read as ab.
  static const std::vector<ReadCase> cases = {
      // The file as the writers produce it.
      {"six empty names and a port, 26 bytes", "\"\",\"\",\"\",\"\",\"\",\"\",\"LPT2\"\r\n",
       SettingsValues{"", "", "", "", "", "", "LPT2"}},
      {"plain names", "\"Name\",\"Phone\",\"Notes\",\"City\",\"Zip\",\"Email\",\"LPT1\"\r\n",
       SettingsValues{"Name", "Phone", "Notes", "City", "Zip", "Email", "LPT1"}},
      {"commas and spaces inside quotes survive untrimmed",
       "\" a, b \",\",\",\"  \",\"x,,y\",\"\",\" \",\"LPT3\"\r\n",
       SettingsValues{" a, b ", ",", "  ", "x,,y", "", " ", "LPT3"}},
      {"UTF-8 passes through", "\"Straße\",\"Téléphone\",\"\",\"\",\"\",\"\",\"LPT1\"\r\n",
       SettingsValues{"Straße", "Téléphone", "", "", "", "", "LPT1"}},
      {"a double quote in the first name shifts every later value",
       "\"A\"B\",\"n2\",\"n3\",\"n4\",\"n5\",\"n6\",\"LPT1\"\r\n",
       SettingsValues{"A", "B\"", "n2", "n3", "n4", "n5", "n6"}},
      {"empty seventh value", "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"\"\r\n",
       SettingsValues{"a", "b", "c", "d", "e", "f", ""}},
      {"empty unquoted seventh value before CR LF", "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\r\n",
       SettingsValues{"a", "b", "c", "d", "e", "f", ""}},
      {"extra values and lines are ignored",
       "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"LPT2\",\"g\",h\r\n\"more\"\r\n\"\r\n",
       SettingsValues{"a", "b", "c", "d", "e", "f", "LPT2"}},

      // Too few values.
      {"0-byte file", "", kPastEnd},
      {"only spaces", "   ", kPastEnd},
      {"six values", "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\"\r\n", kPastEnd},
      {"six values and a comma", "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",", kPastEnd},
      {"six values followed only by spaces", "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\"\r\n   ", kPastEnd},
      {"six values, a comma and spaces", "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",  ", kPastEnd},
      {"a line end alone is one empty value", "\r\n", kPastEnd},

      // Values at the end of the file.
      {"quoted seventh value without a line end", "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"LPT1\"",
       SettingsValues{"a", "b", "c", "d", "e", "f", "LPT1"}},
      {"unquoted seventh value at the end, trailing spaces removed", "a,b,c,d,e,f,LPT2  ",
       SettingsValues{"a", "b", "c", "d", "e", "f", "LPT2"}},
      {"missing closing quote runs to the end of the file",
       "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"LPT1,x\r\ny",
       SettingsValues{"a", "b", "c", "d", "e", "f", "LPT1,x\r\ny"}},
      {"missing closing quote early swallows the rest", "\"a\",\"b,c,d,e,f,g\r\n", kPastEnd},
      {"trailing spaces after the closing quote at the end",
       "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"LPT1\"   ",
       SettingsValues{"a", "b", "c", "d", "e", "f", "LPT1"}},
      {"tabs alone still begin a value", "a,b,c,d,e,f,\t\t",
       SettingsValues{"a", "b", "c", "d", "e", "f", ""}},

      // Unquoted values.
      {"unquoted values lose spaces and tabs at the start, spaces at the end",
       "  a  ,\t b,\t\tc\t, d e ,e,f,LPT1\r\n", SettingsValues{"a", "b", "c\t", "d e", "e", "f", "LPT1"}},
      {"empty unquoted values between commas", ",,,,,,\r\n", SettingsValues{"", "", "", "", "", "", ""}},
      {"a double quote after the start of an unquoted value is kept", "a\"b\",x\"\",c,d,e,f,g\r\n",
       SettingsValues{"a\"b\"", "x\"\"", "c", "d", "e", "f", "g"}},
      {"a tab before a quote makes the value unquoted", "\t\"a\",b,c,d,e,f,g\r\n",
       SettingsValues{"\"a\"", "b", "c", "d", "e", "f", "g"}},

      // Line ends as separators.
      {"one quoted value per line, CR LF",
       "\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n\"e\"\r\n\"f\"\r\n\"LPT2\"\r\n",
       SettingsValues{"a", "b", "c", "d", "e", "f", "LPT2"}},
      {"one unquoted value per line, CR alone", "a\rb\rc\rd\re\rf\rLPT3\r",
       SettingsValues{"a", "b", "c", "d", "e", "f", "LPT3"}},
      {"one unquoted value per line, CR LF", " a \r\n b \r\nc\r\nd\r\ne\r\nf\r\nLPT1\r\n",
       SettingsValues{"a", "b", "c", "d", "e", "f", "LPT1"}},
      {"a blank line is an empty value", "a\r\n\r\nc,d,e,f,g\r\n",
       SettingsValues{"a", "", "c", "d", "e", "f", "g"}},
      {"an LF alone does not end an unquoted value", "a\nb,c,d,e,f,g,h\r\n",
       SettingsValues{"ab", "c", "d", "e", "f", "g", "h"}},
      {"an LF alone after a closing quote begins the next value", "\"a\"\n\"b\",c,d,e,f,g\r\n",
       SettingsValues{"a", "\"b\"", "c", "d", "e", "f", "g"}},
      {"unquoted one value per line with LF alone is a single value", "a\nb\nc\nd\ne\nf\ng\n", kPastEnd},
      {"quoted values keep line ends inside", "\"a\r\nb\",\"c\rd\",\"e\nf\",x,y,z,LPT1\r\n",
       SettingsValues{"a\r\nb", "c\rd", "e\nf", "x", "y", "z", "LPT1"}},

      // NUL and LF inside values.
      {"NUL dropped inside quoted values", "\"a\0b\",\"\0\",c,d,e,f,g\r\n"s,
       SettingsValues{"ab", "", "c", "d", "e", "f", "g"}},
      {"NUL and LF dropped inside unquoted values, before trimming", "a\0b,\n\tc,d \n,\0,e,f,g\r\n"s,
       SettingsValues{"ab", "c", "d", "", "e", "f", "g"}},

      // After the closing quote.
      {"spaces after the closing quote before the separator", "\"a\"  ,\"b\"   \r\n\"c\" ,d,e,f,g\r\n",
       SettingsValues{"a", "b", "c", "d", "e", "f", "g"}},
      {"a character after the closing quote begins the next value", "\"a\"x,\"b\"  y\r\nc,d,e,f\r\n",
       SettingsValues{"a", "x", "b", "y", "c", "d", "e"}},
      {"two quoted values with no separator", "\"a\"\"b\",c,d,e,f,g\r\n",
       SettingsValues{"a", "b", "c", "d", "e", "f", "g"}},
      {"CR after a closing quote without an LF", "\"a\"\r\"b\"\r\n\nc,d,e,f,g",
       SettingsValues{"a", "b", "c", "d", "e", "f", "g"}},
  };
  // The reference stays valid because the table is static; it is built once, on the first call.
  return cases;
}

TEST(SettingsReader, ReadsEveryCaseOfTheTable) {
  for (const auto& readCase : readCases()) {
    // The trace is attached to failures raised inside readOrNothing as well, so a wrong error
    // number there still names its row.
    SCOPED_TRACE(std::string(readCase.what) + ": " + testing::escapedBytes(readCase.bytes));
    // gtest prints both sides escaped; nothing means "Input past end of file".
    EXPECT_EQ(readOrNothing(readCase.bytes), readCase.expected);
  }
}

// The count can be checked by hand: six times two quotes and a comma make 18 bytes, the quoted
// port makes 6, and CR LF makes 2, which gives 26.
TEST(SettingsWriter, SixEmptyNamesAndPortMake26Bytes) {
  const auto line = writeSettingsLine(FieldNames{}, "LPT2");
  EXPECT_EQ(line, "\"\",\"\",\"\",\"\",\"\",\"\",\"LPT2\"\r\n");
  EXPECT_EQ(line.size(), 26u);
}

TEST(SettingsWriter, WritesNamesAsHeldWithoutEscaping) {
  // The third name holds a double quote, which the writer neither doubles nor escapes. Such a line
  // does not read back as it was written: the reader table shows "A"B" coming back as A and B".
  // This test therefore compares the written bytes and leaves out the round trip.
  const FieldNames names = {" Name ", "a,b", "A\"B", "", "Straße", "F6"};
  EXPECT_EQ(writeSettingsLine(names, "LPT3"),
            "\" Name \",\"a,b\",\"A\"B\",\"\",\"Straße\",\"F6\",\"LPT3\"\r\n");
}

TEST(SettingsWriter, RoundTripGivesBackNamesAndPort) {
  // These names hold what would be lost or split outside quotes: outer spaces, commas, a name of
  // spaces alone. None holds a double quote, since that would end the value early.
  const FieldNames names = {" Name ", "Tel, home", ",", "  ", "x\ty", "Ünïcode"};
  const auto values = readSettingsValues(writeSettingsLine(names, "LPT2"));
  for (std::size_t n = 0; n < names.size(); ++n) EXPECT_EQ(values[n], names[n]) << "name " << n;
  // The port follows the six names, so it sits at index 6.
  EXPECT_EQ(values[6], "LPT2");
}

// Pseudo-random bytes of the characters the reader treats specially.
std::string randomBytes(std::mt19937& random, std::string_view alphabet, std::size_t maxLength) {
  // Both bounds are included, so empty strings turn up as well. The generator is passed by
  // reference, and successive calls go on through one sequence instead of repeating the same
  // bytes.
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  // The alphabet must not be empty: size() - 1 would wrap round to the largest size_t and the
  // picks would index past its end.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string bytes(length(random), ' ');
  for (auto& c : bytes) c = alphabet[pick(random)];
  return bytes;
}

// Checks rules that hold whatever the input: reading gives values without NUL, none longer than
// the input, or it fails with kInputPastEnd. Another error number or another exception type fails
// the test.
TEST(SettingsReader, RandomInputEitherReadsSevenValuesOrRunsPastEnd) {
  // The s suffix keeps the NUL and what follows it. Without it the alphabet would end after the
  // LF, with five characters instead of eight, and neither NUL nor tab would be tried.
  const std::string alphabet = "\", \r\n\0\ta"s;
  // A fixed seed makes a failing input come up again on the next run with the same standard
  // library.
  std::mt19937 random(20240517u);
  int read = 0;
  int pastEnd = 0;
  for (int i = 0; i < 5000; ++i) {
    const auto bytes = randomBytes(random, alphabet, 60);
    try {
      const auto values = readSettingsValues(bytes);
      ++read;
      for (const auto& value : values) {
        ASSERT_EQ(value.find('\0'), std::string::npos) << testing::escapedBytes(bytes);
        // The reader drops bytes but adds none, so a value longer than the whole input would mean
        // that something was made up or read twice.
        ASSERT_LE(value.size(), bytes.size()) << testing::escapedBytes(bytes);
      }
    } catch (const Failure& failure) {
      ++pastEnd;
      ASSERT_EQ(failure.number(), error::kInputPastEnd) << testing::escapedBytes(bytes);
    }
  }
  // Both outcomes must have been exercised for the run to mean anything.
  EXPECT_GT(read, 100);
  // Guards against a changed alphabet or length that sends nearly all inputs one way, which would
  // leave the checks of the other branch hardly used.
  EXPECT_GT(pastEnd, 100);
}

TEST(SettingsWriter, RandomNamesWithoutQuotesOrNulRoundTrip) {
  // The double quote is left out because it would close a name early, and NUL because the reader
  // drops it inside quotes. CR, LF, commas and spaces may stay, since quoted values keep them.
  const std::string alphabet = ", \r\n\ta";
  std::mt19937 random(7u);
  for (int i = 0; i < 2000; ++i) {
    FieldNames names;
    // A name can come out empty, which is written as two quotes and must read back empty.
    for (auto& name : names) name = randomBytes(random, alphabet, 12);
    const auto port = randomBytes(random, alphabet, 6);
    const auto line = writeSettingsLine(names, port);
    const auto values = readSettingsValues(line);
    for (std::size_t n = 0; n < names.size(); ++n)
      ASSERT_EQ(values[n], names[n]) << testing::escapedBytes(line);
    ASSERT_EQ(values[6], port) << testing::escapedBytes(line);
  }
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder.
// That is what lets the tests compare the complete list of names in it.
class SettingsFileOnDisk : public ::testing::Test {
 protected:
  // Just joins the path; nothing is created or checked, so it also serves for files that must be
  // missing.
  fs::path file(const std::string& name) const { return folder_ / name; }

  testing::TempFolder folder_;
};

TEST_F(SettingsFileOnDisk, ReadWholeFileGivesEveryByte) {
  // NUL, CR LF and a byte that is not valid UTF-8 show up a read that stops at NUL, converts line
  // ends or decodes text.
  const auto bytes = "\"a\0\",\r\n\xFF\x01"s;
  folder_.write("KIVORAN.CFG", bytes);
  EXPECT_EQ(readWholeFile(file("KIVORAN.CFG")), bytes);
}

TEST_F(SettingsFileOnDisk, ReadWholeFileOfMissingFileFails) {
  EXPECT_THAT([&] { readWholeFile(file("KIVORAN.CFG")); },
              ThrowsFailure(error::kFileNotFound, ::testing::HasSubstr("KIVORAN.CFG")));
}

TEST_F(SettingsFileOnDisk, ReplaceCreatesAMissingFile) {
  const auto line = writeSettingsLine(FieldNames{}, "LPT2");
  replaceFileContents(file("KIVORAN.CFG"), line);
  EXPECT_EQ(readWholeFile(file("KIVORAN.CFG")), line);
  // The full listing shows that no temporary file stayed behind beside the new one.
  EXPECT_EQ(folder_.names(), std::vector<std::string>{"KIVORAN.CFG"});
}

TEST_F(SettingsFileOnDisk, ReplaceSwapsContentsAndKeepsPermissions) {
  // The old contents are much longer than the 7 new bytes, so writing over the start without
  // cutting the rest would be noticed.
  folder_.write("KIVORAN.CFG", std::string(1000, 'x'));
  // Mode 0642 is an unlikely default for a new file, so finding it afterwards means that it was
  // carried over from the old one.
  fs::permissions(file("KIVORAN.CFG"), fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_write);
  const auto before = fs::status(file("KIVORAN.CFG")).permissions();

  replaceFileContents(file("KIVORAN.CFG"), "short\r\n");

  EXPECT_EQ(readWholeFile(file("KIVORAN.CFG")), "short\r\n");
  EXPECT_EQ(fs::status(file("KIVORAN.CFG")).permissions(), before);
  EXPECT_EQ(folder_.names(), std::vector<std::string>{"KIVORAN.CFG"});
}

// Another user's link in a shared folder must not make the program write
// the file it points to, nor turn a device into a regular file.
TEST_F(SettingsFileOnDisk, ReplaceRefusesLinksAndLeavesThemAsTheyAre) {
  fs::create_directory(file("real"));
  folder_.write("real/settings", "old");
  // Three kinds of target: an existing file, a missing one and a device. The relative targets are
  // resolved from the folder that holds the link, so they stay inside the temporary folder.
  const std::vector<std::pair<std::string, fs::path>> links = {
      {"KIVORAN.CFG", "real/settings"}, {"dangling", "real/missing"}, {"device", "/dev/null"}};
  for (const auto& [name, target] : links) {
    fs::create_symlink(target, file(name));
    EXPECT_THAT([&] { replaceFileContents(file(name), "new"); },
                ThrowsFailure(error::kPathFileAccess, ::testing::EndsWith(name + ": not a regular file")))
        << name;
    // is_symlink looks at the link itself, so this fails if the link was replaced by a regular
    // file, even one with the right contents.
    EXPECT_TRUE(fs::is_symlink(file(name))) << name;
  }
  EXPECT_EQ(readWholeFile(file("real/settings")), "old");
  // Opening a dangling link for writing could create its target; this shows that it was not
  // created.
  EXPECT_FALSE(fs::exists(file("real/missing")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // The comparison depends on order, with the upper-case name first, and covers just the top
  // level: real is listed but not the settings file in it.
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"KIVORAN.CFG", "dangling", "device", "real"}));
}

// Only the start of a file is read: a huge one counts as corrupted without
// being loaded; seven values followed by anything are read as usual.
TEST_F(SettingsFileOnDisk, OnlyTheStartOfAHugeFileIsRead) {
  folder_.write("KIVORAN.CFG", "");
  // The shift needs the wide type, because 8 << 30 is 2 to the power of 33 and does not fit a
  // 32-bit int.
  fs::resize_file(file("KIVORAN.CFG"), std::uintmax_t{8} << 30);  // 8 GiB of NUL, sparse
  EXPECT_THAT([&] { readSettingsFile(file("KIVORAN.CFG")); }, ThrowsFailure(error::kInputPastEnd));

  const std::string line = writeSettingsLine({"A", "B", "C", "D", "E", "F"}, "LPT2");
  // The seventh value is closed by its quote and CR LF long before the 200 KiB of filler, so the
  // file still counts as complete.
  folder_.write("KIVORAN.CFG", line + std::string(200 * 1024, 'x'));
  EXPECT_EQ(readSettingsFile(file("KIVORAN.CFG"))[6], "LPT2");

  // A seventh value that goes on past the part read is not known whole.
  folder_.write("KIVORAN.CFG", std::string(6, ',') + std::string(kSettingsReadLimit, 'p'));
  // Six commas give six empty values and take 6 bytes, so the seventh value ends 6 bytes beyond
  // the limit.
  EXPECT_THAT([&] { readSettingsFile(file("KIVORAN.CFG")); }, ThrowsFailure(error::kInputPastEnd));
  // Now the file is exactly kSettingsReadLimit bytes long: 6 commas and a value of the limit less
  // 6. The value ends where the file ends, so it is known whole and accepted. Together the two
  // cases fix the boundary.
  folder_.write("KIVORAN.CFG", std::string(6, ',') + std::string(kSettingsReadLimit - 6, 'p'));
  EXPECT_EQ(readSettingsFile(file("KIVORAN.CFG"))[6].size(), kSettingsReadLimit - 6);
}

// The rename would go round the file's permission: a file nobody may write
// is refused like a failed write, for root too.
TEST_F(SettingsFileOnDisk, ReplaceRefusesAReadOnlyFile) {
  folder_.write("KIVORAN.CFG", "old\r\n");
  fs::permissions(file("KIVORAN.CFG"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_THAT([&] { replaceFileContents(file("KIVORAN.CFG"), "new\r\n"); },
              ThrowsFailure(error::kPermissionDenied, ::testing::HasSubstr("KIVORAN.CFG")));
  EXPECT_EQ(readWholeFile(file("KIVORAN.CFG")), "old\r\n");
  // Together with the contents, this shows that the refusal did not loosen the mode on the way.
  EXPECT_EQ(fs::status(file("KIVORAN.CFG")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(folder_.names(), std::vector<std::string>{"KIVORAN.CFG"});
}

TEST_F(SettingsFileOnDisk, FailedWriteLeavesTheOldFileAndNoTemporary) {
  const auto old = writeSettingsLine({"Name", "Phone", "", "", "", ""}, "LPT1");
  folder_.write("KIVORAN.CFG", old);
  // The old line takes 35 bytes, under the limit of 100 set below, while these 4096 bytes exceed
  // it. The write must therefore fail part way.
  const std::string longer(4096, 'n');
  // Stays empty if nothing is thrown, which keeps a missing failure apart from one with an empty
  // text.
  std::optional<std::string> failureText;
  {
    // Works as root too: the limit binds everyone. Nothing is printed while
    // it holds, in case the test output goes to a file.
    FileSizeLimit limit(100);
    // The text is stored here and judged after the block, once the limit object is gone.
    try {
      replaceFileContents(file("KIVORAN.CFG"), longer);
    } catch (const Failure& failure) {
      failureText = failure.what();
    }
  }
  // Must be fatal, because the next line dereferences the optional.
  ASSERT_TRUE(failureText.has_value()) << "no failure";
  EXPECT_NE(failureText->find("KIVORAN.CFG"), std::string::npos) << *failureText;
  EXPECT_EQ(readWholeFile(file("KIVORAN.CFG")), old);
  EXPECT_EQ(folder_.names(), std::vector<std::string>{"KIVORAN.CFG"});
}

TEST_F(SettingsFileOnDisk, ReplacingADirectoryFailsAndLeavesItAlone) {
  fs::create_directory(file("KIVORAN.CFG"));
  folder_.write("KIVORAN.CFG/inside", "kept");
  // Accepts any Failure, whatever its number; what matters is that the directory and the file in
  // it survive.
  EXPECT_THROW(replaceFileContents(file("KIVORAN.CFG"), "x"), Failure);
  EXPECT_TRUE(fs::is_directory(file("KIVORAN.CFG")));
  EXPECT_EQ(readWholeFile(file("KIVORAN.CFG/inside")), "kept");
  EXPECT_EQ(folder_.names(), std::vector<std::string>{"KIVORAN.CFG"});
}

TEST_F(SettingsFileOnDisk, ReadOnlyDirectoryFailsAndLeavesTheOldFile) {
  // Root passes the permission check on the directory, so the expected failure would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  folder_.write("KIVORAN.CFG", "old\r\n");
  // Read and execute still allow listing and entering the folder, but no entry can be created or
  // renamed in it. The file keeps its own mode, so the refusal comes from the folder.
  fs::permissions(folder_.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THAT([&] { replaceFileContents(file("KIVORAN.CFG"), "new\r\n"); },
              ThrowsFailure(error::kPermissionDenied));
  // Runs even when the check above fails, as that check is not fatal. Without write permission on
  // the folder nothing in it could be removed afterwards.
  fs::permissions(folder_.path(), fs::perms::owner_all);
  EXPECT_EQ(readWholeFile(file("KIVORAN.CFG")), "old\r\n");
  EXPECT_EQ(folder_.names(), std::vector<std::string>{"KIVORAN.CFG"});
}

}  // namespace
}  // namespace kivoran
