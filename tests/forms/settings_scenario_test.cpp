// SPDX-License-Identifier: MIT
// The settings file as the program uses it: the load at start, the three
// spellings of its name, and the field-name setup (Configure), run on the
// headless terminal in a fresh folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/file_size_limit.h"
#include "support/program_harness.h"
#include "support/settings_files.h"

namespace kivoran {
namespace {

using testing::FileSizeLimit;
using testing::NameList;
using testing::ProgramHarness;
using testing::settingsEntries;
using testing::settingsLine;
using ui::alt;
using ui::Key;

// The option captions expected when no settings file could be read; each label shows the same name
// with a colon, as in "Field #1:".
const NameList kDefaultNames{"Field #1", "Field #2", "Field #3", "Field #4", "Field #5", "Field #6"};
// The label captions still on the form when a corrupt file has changed nothing. The option
// captions that go with them are kEmptyNames.
const NameList kDesignedLabels{"Name:", "Phone:", "Notes:", "Label4:", "Label5:", "Label6:"};
const NameList kEmptyNames{};

// Reads the captions of six numbered controls on the "Names" form. Control numbers start at 1 and
// list slots at 0, so with the prefix "Option" the caption of Option3 goes into shown[2].
NameList captions(ProgramHarness& h, std::string_view prefix) {
  NameList shown;
  for (int n = 1; n <= 6; ++n)
    shown[static_cast<std::size_t>(n - 1)] = h.ui().caption("Names", std::string(prefix) + std::to_string(n));
  return shown;
}
NameList labels(ProgramHarness& h) { return captions(h, "Label"); }
NameList options(ProgramHarness& h) { return captions(h, "Option"); }

// Takes its list by value, so the caller's names stay without colons. An empty name becomes ":",
// which is also what the form shows for it.
NameList withColons(NameList names) {
  for (auto& name : names) name += ":";
  return names;
}

// Answers message boxes with Enter, keeping the screen each one showed.
void answerBoxes(ui::HeadlessTerminal& t, int count, std::vector<std::string>& shown) {
  // This only queues steps. They run inside run(), after this function has returned, so the vector
  // passed as shown must live until then and is empty before it. Each dump is queued ahead of the
  // Enter that closes its box.
  for (int i = 0; i < count; ++i) t.then([&] { shown.push_back(t.dump()); }).press(Key::Enter);
}

// The data file notice comes first and the missing setup notice second, both before the start
// screen; the third Enter leaves the start screen.
TEST(SettingsLoad, NoFileGivesTheDefaultNamesLpt1AndTheNoticeOnceAndCreatesNoFile) {
  ProgramHarness h;
  auto& t = h.terminal();
  std::vector<std::string> boxes;
  answerBoxes(t, 2, boxes);
  t.press(Key::Enter).then([&] {
    EXPECT_EQ(labels(h), withColons(kDefaultNames));
    EXPECT_EQ(options(h), kDefaultNames);
    EXPECT_EQ(h.state().printerPort, "LPT1");
    EXPECT_EQ(h.state().configNoticeShown, 1);
    EXPECT_FALSE(t.shows("No Setup")) << t.dump();
  });
  t.press(alt('x'));
  EXPECT_EQ(h.run().status, 0);
  // The checks above sit in queued steps and would count as passed if they never ran. Here the
  // program ends through Exit, so the test asks separately whether the script was used up.
  EXPECT_TRUE(t.scriptDone()) << "the program ended before Exit, with checks left unrun";
  // An ASSERT, because the next lines index boxes[0] and boxes[1].
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("Creating New Data File"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("No Setup 'KIVORAN.CFG' file found"), std::string::npos) << boxes[1];
  EXPECT_NE(boxes[1].find("Message"), std::string::npos) << boxes[1];
  EXPECT_TRUE(settingsEntries(h.folder()).empty()) << "start-up and Exit write no settings file";
}

struct CorruptFile {
  const char* what;
  std::string bytes;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the short description
// instead of the raw bytes of the struct.
void PrintTo(const CorruptFile& c, std::ostream* out) { *out << c.what; }

class CorruptSettingsLoad : public ::testing::TestWithParam<CorruptFile> {};

TEST_P(CorruptSettingsLoad, ShowsSetupFileCorruptedAndKeepsTheDesignedCaptions) {
  ProgramHarness h;
  auto& t = h.terminal();
  // The file is read while the script runs, not when the harness is built, so it has to be written
  // before run().
  h.folder().write("KIVORAN.CFG", GetParam().bytes);
  t.then([&] {
    EXPECT_TRUE(t.shows("Setup file corrupted")) << t.dump();
    EXPECT_TRUE(t.shows("Message")) << t.dump();
    EXPECT_FALSE(h.ui().isLoaded("Names")) << "no caption was assigned, so the record form is not loaded";
  });
  // The record form loads at the start screen's button and creates the data file.
  t.press(Key::Enter).press(Key::Enter).then([&] {
    EXPECT_TRUE(t.shows("Creating New Data File")) << t.dump();
  });
  t.press(Key::Enter).then([&] {
    // Nothing from the file is applied, not even the six values that two of the cases do contain:
    // labels, options and port all stay as they were before the load.
    EXPECT_EQ(labels(h), kDesignedLabels);
    EXPECT_EQ(options(h), kEmptyNames);
    EXPECT_EQ(h.state().printerPort, "");
    EXPECT_EQ(h.state().configNoticeShown, 0);
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_EQ(h.folder().read("KIVORAN.CFG"), GetParam().bytes);
}

// A settings line holds seven values, six names and then the port. Six values are one too few,
// whether they share a line or have one each.
INSTANTIATE_TEST_SUITE_P(
    Files, CorruptSettingsLoad,
    ::testing::Values(CorruptFile{"empty", ""},
                      CorruptFile{"six values", "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\"\r\n"},
                      CorruptFile{"six values one per line", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n"}),
    testing::CaseName());

// An empty seventh value is present, so the file is not corrupt, unlike one with six values. The
// empty third name is applied as it stands: its option is "" and its label ":".
TEST(SettingsLoad, AnEmptySeventhValueGivesLpt1AndTheNamesAreApplied) {
  ProgramHarness h;
  h.folder().write("KIVORAN.CFG", "\"Name\",\"Tel\",\"\",\"F4\",\"F5\",\"F6\",\"\"\r\n");
  h.passStartScreen(1).then([&] {
    EXPECT_EQ(h.state().printerPort, "LPT1");
    EXPECT_EQ(labels(h), (NameList{"Name:", "Tel:", ":", "F4:", "F5:", "F6:"}));
    EXPECT_EQ(options(h), (NameList{"Name", "Tel", "", "F4", "F5", "F6"}));
    EXPECT_TRUE(h.terminal().shows("Name:")) << h.terminal().dump();
  });
  EXPECT_TRUE(h.run().scriptRanOut);
}

// Configure with six answers typed and confirmed.
ui::HeadlessTerminal& configure(ui::HeadlessTerminal& t, const NameList& answers) {
  // Alt+C brings up the prompt for field 1, and each Enter moves on to the next field. With six
  // answers the last Enter ends the setup and triggers the write.
  t.press(alt('c'));
  for (const auto& answer : answers) t.type(answer).press(Key::Enter);
  return t;
}

TEST(SettingsFileName, AnyCaseOfTheNameIsReadAndRewrittenInPlace) {
  for (std::string name : {"kivoran.cfg", "KIVORAN.cfg", "Kivoran.Cfg"}) {
    SCOPED_TRACE(name);
    ProgramHarness h;
    h.folder().write(name, "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"LPT2\"\r\n");
    h.passStartScreen(1).then([&] {
      EXPECT_EQ(options(h), (NameList{"a", "b", "c", "d", "e", "f"}));
      EXPECT_EQ(h.state().printerPort, "LPT2");
    });
    configure(h.terminal(), {"1", "2", "3", "4", "5", "6"});
    EXPECT_TRUE(h.run().scriptRanOut);
    // The one entry must have the spelling the test wrote, so Configure has not put a second file
    // named KIVORAN.CFG beside it.
    EXPECT_EQ(settingsEntries(h.folder()), std::vector<std::string>{name});
    // Configure asks for names only; LPT2 is carried over from the file loaded at the start.
    EXPECT_EQ(h.folder().read(name), "\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"LPT2\"\r\n");
  }
}

TEST(SettingsFileName, ConfigureCreatesANewFileAsKIVORAN_CFG) {
  ProgramHarness h;
  configure(h.passStartScreen(2), {"a", "b", "c", "d", "e", "f"});
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_EQ(settingsEntries(h.folder()), std::vector<std::string>{"KIVORAN.CFG"});
}

struct RefusedAnswer {
  const char* what;
  std::string refused;
  std::string accepted;  // typed next, and taken
};
void PrintTo(const RefusedAnswer& c, std::ostream* out) { *out << c.what; }

class RefusedFieldName : public ::testing::TestWithParam<RefusedAnswer> {};

TEST_P(RefusedFieldName, SoundsTheToneAndAsksAgainUntilAnAcceptableAnswer) {
  ProgramHarness h;
  auto& t = h.terminal();
  h.passStartScreen(2).press(alt('c')).then([&] {
    EXPECT_TRUE(t.shows("Setup/Field Names")) << t.dump();
    EXPECT_TRUE(t.shows("Enter Field #1 Name")) << t.dump();
    EXPECT_TRUE(t.shows("Up to 10 characters")) << t.dump();
  });
  t.type(GetParam().refused).press(Key::Enter).then([&] {
    // The ASSERT guards tones()[0]. Inside a lambda it leaves only that step, and the rest of the
    // script still runs.
    ASSERT_EQ(t.tones().size(), 1u);
    EXPECT_EQ(t.tones()[0].hertz, 100);
    EXPECT_EQ(t.tones()[0].ticks, 1.0);
    EXPECT_TRUE(t.shows("Enter Field #1 Name")) << "the same prompt again\n" << t.dump();
    EXPECT_EQ(h.ui().caption("Names", "Option1"), "Field #1");
  });
  // Twice more: every refusal sounds the tone again.
  t.type(GetParam().refused).press(Key::Enter).then([&] { EXPECT_EQ(t.tones().size(), 2u); });
  // The caption checked below equals this answer exactly, so text refused before must not remain
  // in the prompt and mix with it. The tone count stays at 2 because tones() keeps all the earlier
  // ones.
  t.type(GetParam().accepted).press(Key::Enter).then([&] {
    EXPECT_TRUE(t.shows("Enter Field #2 Name")) << t.dump();
    EXPECT_EQ(t.tones().size(), 2u) << "an accepted answer sounds no tone";
  });
  // Fields 2 to 6 are confirmed empty, which keeps their current captions; that is why the file
  // below holds "Field #2" to "Field #6".
  for (int n = 2; n <= 6; ++n) t.press(Key::Enter);
  t.then([&] {
    EXPECT_EQ(h.ui().caption("Names", "Option1"), GetParam().accepted);
    EXPECT_EQ(h.ui().caption("Names", "Label1"), GetParam().accepted + ":");
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_EQ(h.folder().read("KIVORAN.CFG"), "\"" + GetParam().accepted +
                                                "\",\"Field #2\",\"Field #3\",\"Field #4\",\"Field #5\","
                                                "\"Field #6\",\"LPT1\"\r\n");
}

// The limit is ten characters, not ten bytes: ten "é" take twenty bytes in UTF-8 and are accepted.
// A double quote is refused at any length, as it encloses the values in the file, while an
// apostrophe is allowed.
INSTANTIATE_TEST_SUITE_P(Answers, RefusedFieldName,
                         ::testing::Values(RefusedAnswer{"eleven characters", "ABCDEFGHIJK", "ABCDEFGHIJ"},
                                           RefusedAnswer{"eleven accented letters", "ééééééééééé",
                                                         "éééééééééé"},
                                           RefusedAnswer{"double quote inside", "A\"B", "A B"},
                                           RefusedAnswer{"lone double quote", "\"", "'"}),
                         testing::CaseName());

struct KeptNames {
  const char* what;
  std::optional<std::string> file;  // none: no settings file
  int startupBoxes;
  NameList current;  // option captions before Configure
  std::string port;  // PrinterPort, copied into the file
};
void PrintTo(const KeptNames& c, std::ostream* out) { *out << c.what; }

class EmptyAnswerKeepsName : public ::testing::TestWithParam<KeptNames> {};

// Field 1 and 5 confirmed empty, 2 and 4 cancelled, 3 and 6 answered.
TEST_P(EmptyAnswerKeepsName, EmptyOrCancelledAnswersKeepTheCurrentCaption) {
  const KeptNames& c = GetParam();
  ProgramHarness h;
  auto& t = h.terminal();
  if (c.file) h.folder().write("KIVORAN.CFG", *c.file);
  h.passStartScreen(c.startupBoxes).then([&] { ASSERT_EQ(options(h), c.current); });
  // Esc cancels one prompt only and the setup goes on with the next field; otherwise "New 3" would
  // not reach field 3.
  t.press(alt('c')).press(Key::Enter).press(Key::Esc).type("New 3").press(Key::Enter);
  t.press(Key::Esc).press(Key::Enter).type("Six").press(Key::Enter);
  NameList expected{c.current[0], c.current[1], "New 3", c.current[3], c.current[4], "Six"};
  t.then([&] {
    EXPECT_EQ(options(h), expected);
    // Labels are rebuilt from the option names, not kept. In the corrupt file case label 1 reads
    // "Name:" before Configure and ":" afterwards, since option 1 was empty.
    EXPECT_EQ(labels(h), withColons(expected));
    EXPECT_EQ(h.ui().activeForm(), "Names");
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_EQ(h.folder().read("KIVORAN.CFG"), settingsLine(expected, c.port));
}

// The number is the count of message boxes before the record form is usable. A readable file
// leaves just the data file notice; a missing or corrupt one adds its own box.
INSTANTIATE_TEST_SUITE_P(
    Start, EmptyAnswerKeepsName,
    ::testing::Values(KeptNames{"no file", std::nullopt, 2, kDefaultNames, "LPT1"},
                      KeptNames{"file",
                                "\"N1\",\"N2\",\"N3\",\"N4\",\"N5\",\"N6\",\"LPT3\"\r\n",
                                1,
                                {"N1", "N2", "N3", "N4", "N5", "N6"},
                                "LPT3"},
                      // The designed option captions are empty and the port was never set.
                      KeptNames{"corrupt file", "", 2, kEmptyNames, ""}),
    testing::CaseName());

// Quotes in the file protect commas and outer spaces, so "," and "  " are names like any other.
// "Ten chars!" is exactly at the length limit.
TEST(FieldNameSetup, NamesWithSpacesAndCommasAreReadBackExactlyAtTheNextStart) {
  const NameList names{" lead", "trail ", "a, b", "  ", ",", "Ten chars!"};
  ProgramHarness h;
  h.folder().write("KIVORAN.CFG", "\"\",\"\",\"\",\"\",\"\",\"\",\"LPT3\"\r\n");
  configure(h.passStartScreen(1), names).press(alt('x'));
  EXPECT_EQ(h.run().status, 0);
  EXPECT_EQ(h.folder().read("KIVORAN.CFG"),
            "\" lead\",\"trail \",\"a, b\",\"  \",\",\",\"Ten chars!\",\"LPT3\"\r\n");

  // A second start in the same folder. The data file and a readable settings file now exist, so no
  // message box is expected and passStartScreen gets 0.
  h.start();
  h.passStartScreen(0).then([&] {
    EXPECT_EQ(options(h), names);
    EXPECT_EQ(labels(h), withColons(names));
    EXPECT_EQ(h.state().printerPort, "LPT3");
  });
  EXPECT_TRUE(h.run().scriptRanOut);
}

class FailedConfigureWrite : public ::testing::TestWithParam<std::optional<std::string>> {};

TEST_P(FailedConfigureWrite, ShowsTheSystemTextAndChangesNeitherFileNorCaptions) {
  const std::optional<std::string>& file = GetParam();
  ProgramHarness h;
  auto& t = h.terminal();
  if (file) h.folder().write("KIVORAN.CFG", *file);
  NameList before;
  // Holds the limit only while it is engaged: emplace() sets it and reset() lifts it. It is
  // declared outside the steps because one step sets it and the next lifts it.
  std::optional<FileSizeLimit> noWrites;
  h.passStartScreen(file ? 1 : 2).then([&] { before = options(h); });
  t.press(alt('c'));
  for (std::string answer : {"a", "b", "c", "d", "e"}) t.type(answer).press(Key::Enter);
  // The limit starts after the sixth answer is typed and before the Enter that confirms it. Set
  // any earlier, it would also cover the creation of the data file at the start.
  t.type("f").then([&] { noWrites.emplace(); }).press(Key::Enter).then([&] {
    noWrites.reset();
    testing::expectTheFailedWriteReported(t);
  });
  t.press(Key::Enter).then([&] {
    // The captions must follow the file: when the write fails, the six accepted answers are
    // dropped and the old names stay on the form.
    EXPECT_EQ(options(h), before);
    EXPECT_EQ(labels(h), withColons(before));
    EXPECT_EQ(h.ui().activeForm(), "Names") << "the program goes on";
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  testing::expectTheSettingsFileLeftAsItWas(h.folder(), file);
}

// The test name depends on whether the optional holds a value, not on the text in it.
INSTANTIATE_TEST_SUITE_P(Files, FailedConfigureWrite,
                         ::testing::Values(std::nullopt,
                                           "\"N1\",\"N2\",\"N3\",\"N4\",\"N5\",\"N6\",\"LPT2\"\r\n"),
                         [](const auto& p) { return p.param ? "ExistingFile" : "NoFile"; });

// At the start the directory gives the same notice as a missing file, and the default names apply.
// The difference shows only after the sixth answer, when the write is refused and the captions
// stay at their defaults.
TEST(FieldNameSetup, ADirectoryNamedLikeTheFileCountsAsMissingAndCannotBeWritten) {
  ProgramHarness h;
  auto& t = h.terminal();
  std::filesystem::create_directory(h.folder().path() / "KIVORAN.CFG");
  std::vector<std::string> boxes;
  answerBoxes(t, 2, boxes);
  configure(t.press(Key::Enter), {"a", "b", "c", "d", "e", "f"}).then([&] {
    EXPECT_TRUE(t.shows("KIVORAN.CFG: not a regular file")) << t.dump();
  });
  t.press(Key::Enter).then([&] { EXPECT_EQ(options(h), kDefaultNames); });
  EXPECT_TRUE(h.run().scriptRanOut);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].find("No Setup 'KIVORAN.CFG' file found"), std::string::npos) << boxes[1];
  EXPECT_TRUE(std::filesystem::is_directory(h.folder().path() / "KIVORAN.CFG"));
}

}  // namespace
}  // namespace kivoran
