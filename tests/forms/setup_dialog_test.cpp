// SPDX-License-Identifier: MIT
// The printer setup dialog: the option it opens on, Save with and without a
// settings file, and the ways of closing it without a change.
#include <gtest/gtest.h>

#include <array>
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
using testing::settingsLine;
using ui::alt;
using ui::character;
using ui::Key;
using ui::KeyEvent;

// The order sets the digit positions in selectedPorts(): "010" means LPT2choice alone is on.
constexpr std::array<const char*, 3> kPortOptions{"lpt1choice", "LPT2choice", "LPT3choice"};
// Six names and then the port, in the quoted form Save writes. LPT2 is neither the choice made
// without a file nor the designed LPT3, so a dialog that ignored the file would be noticed.
const std::string kNamedFile = "\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"LPT2\"\r\n";

// Printer Setup is the third entry of the Print menu.
ui::HeadlessTerminal& openPrinterSetup(ui::HeadlessTerminal& t) {
  // The keys are only queued here and take effect during run(). The menu opens on its first entry,
  // so two Downs reach the third.
  return t.press(alt('p')).press(Key::Down).press(Key::Down).press(Key::Enter);
}

// Which of the three port options are selected, e.g. "010".
std::string selectedPorts(ProgramHarness& h) {
  std::string values;
  // All three options are read, so no selection ("000") or a double one ("011") can't pass for a
  // single choice.
  for (const char* option : kPortOptions) values += h.ui().value("Setup", option) ? '1' : '0';
  return values;
}

struct StoredPort {
  const char* what;
  std::optional<std::string> port;  // the seventh value of the file; none: no file
  std::string selected;             // as selectedPorts() gives it
  std::string saved;                // PrinterPort and the seventh value after Save
};
// googletest finds this overload by argument-dependent lookup and names the case in its failure
// messages instead of dumping the struct.
void PrintTo(const StoredPort& c, std::ostream* out) { *out << c.what; }

class DialogOpensOnStoredPort : public ::testing::TestWithParam<StoredPort> {};

TEST_P(DialogOpensOnStoredPort, SelectsTheMatchingOptionAndSaveStoresIt) {
  const StoredPort& c = GetParam();
  ProgramHarness h;
  auto& t = h.terminal();
  const NameList names{"A", "B", "C", "D", "E", "F"};
  if (c.port) h.folder().write("KIVORAN.CFG", settingsLine(names, *c.port));
  // The argument is the number of message boxes to dismiss: the new data file is always announced
  // here, the missing settings file only when the case has none.
  openPrinterSetup(h.passStartScreen(c.port ? 1 : 2)).then([&] {
    EXPECT_EQ(h.ui().activeForm(), "Setup");
    EXPECT_TRUE(t.shows("Printer Setup")) << t.dump();
    EXPECT_EQ(selectedPorts(h), c.selected);
  });
  t.press(alt('s')).then([&] {
    EXPECT_FALSE(h.ui().isLoaded("Setup"));
    EXPECT_EQ(h.ui().activeForm(), "Names");
    EXPECT_EQ(h.state().printerPort, c.saved);
  });
  // True only if the program was still running when the queued steps were used up. Without this
  // check, steps that never ran would go unnoticed.
  EXPECT_TRUE(h.run().scriptRanOut);
  // Without a file the six names are stored empty, so that case leaves six empty values followed
  // by "LPT1".
  EXPECT_EQ(h.folder().read("KIVORAN.CFG"), settingsLine(c.port ? names : NameList{}, c.saved));
}

// No option is touched before Save, so a port that isn't recognised is replaced in the file: "PRN"
// opens as "001" and is stored as LPT3. Only a missing file opens on LPT1.
INSTANTIATE_TEST_SUITE_P(
    Ports, DialogOpensOnStoredPort,
    ::testing::Values(StoredPort{"no file", std::nullopt, "100", "LPT1"},
                      StoredPort{"LPT1", "LPT1", "100", "LPT1"}, StoredPort{"LPT2", "LPT2", "010", "LPT2"},
                      StoredPort{"LPT3", "LPT3", "001", "LPT3"},
                      // Only an exact match selects; anything else keeps the designed LPT3.
                      StoredPort{"lower-case lpt2", "lpt2", "001", "LPT3"},
                      StoredPort{"unknown port", "PRN", "001", "LPT3"},
                      StoredPort{"port with a space", "LPT2 ", "001", "LPT3"}),
    testing::CaseName());

TEST(PrinterSetup, SaveWithoutAFileStoresSixEmptyNamesAndThePortForTheNextStart) {
  ProgramHarness h;
  auto& t = h.terminal();
  // Down moves the selection from LPT1, the choice without a file, to LPT2.
  openPrinterSetup(h.passStartScreen(2)).press(Key::Down).then([&] { EXPECT_EQ(selectedPorts(h), "010"); });
  t.press(alt('s')).then([&] {
    EXPECT_EQ(h.state().printerPort, "LPT2");
    EXPECT_FALSE(h.ui().isLoaded("Setup"));
    // The captions stay as they were until the next start.
    EXPECT_EQ(h.ui().caption("Names", "Option1"), "Field #1");
  });
  // Exit ends the first run, so that the second can start on the files it left in the same folder.
  t.press(alt('x'));
  EXPECT_EQ(h.run().status, 0);
  // The program is meant to end by itself here, so scriptRanOut can't show that the checks ran;
  // scriptDone() does.
  EXPECT_TRUE(t.scriptDone()) << "the program ended before Exit, with checks left unrun";
  const std::string expected = "\"\",\"\",\"\",\"\",\"\",\"\",\"LPT2\"\r\n";
  // Six empty pairs of quotes (12), six commas (6), the quoted port (6) and CR LF (2) make 26,
  // which guards the escaped literal above.
  EXPECT_EQ(expected.size(), 26u);
  EXPECT_EQ(h.folder().read("KIVORAN.CFG"), expected);

  h.start();
  // No boxes this time: the first run left both the data file and the settings file.
  openPrinterSetup(h.passStartScreen(0).then([&] {
    for (int n = 1; n <= 6; ++n) {
      EXPECT_EQ(h.ui().caption("Names", "Label" + std::to_string(n)), ":") << n;
      EXPECT_EQ(h.ui().caption("Names", "Option" + std::to_string(n)), "") << n;
    }
    EXPECT_EQ(h.state().printerPort, "LPT2");
  })).then([&] { EXPECT_EQ(selectedPorts(h), "010") << "LPT2 selected, LPT3 cleared"; });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST(PrinterSetup, SaveKeepsTheNamesInTheFileWhateverTheCaptionsShow) {
  ProgramHarness h;
  h.folder().write("KIVORAN.CFG", kNamedFile);
  // Edited by hand while the program runs: unquoted, over several lines,
  // with a value after the seventh.
  const std::string edited = "  Name ,Tel\r\n\"a,b\",c\r\nd,\"e\"\r\n\"LPT1\",extra\r\nmore\r\n";
  // The edit is made after start-up has read A to F, so Save can only find the new names by
  // reading the file again.
  openPrinterSetup(h.passStartScreen(1).then([&] { h.folder().write("KIVORAN.CFG", edited); }))
      .press(Key::Down)
      .press(alt('s'))
      .then([&] {
        // The port was LPT2 at start-up and one Down makes it LPT3; the LPT1 in the edited file
        // plays no part.
        EXPECT_EQ(h.state().printerPort, "LPT3");
        EXPECT_EQ(h.ui().caption("Names", "Option1"), "A") << "the captions are not touched";
      });
  EXPECT_TRUE(h.run().scriptRanOut);
  // Line ends separate values as commas do, blanks around an unquoted value go, and the comma
  // inside "a,b" stays. The seventh value, LPT1, gives way to the choice; "extra" and "more" are
  // dropped.
  EXPECT_EQ(h.folder().read("KIVORAN.CFG"), "\"Name\",\"Tel\",\"a,b\",\"c\",\"d\",\"e\",\"LPT3\"\r\n");
}

struct CorruptFile {
  const char* what;
  std::string bytes;
  std::optional<std::string> savedAs;  // none: refused, the file stays as it was
};
void PrintTo(const CorruptFile& c, std::ostream* out) { *out << c.what; }

class SaveOverCorruptFile : public ::testing::TestWithParam<CorruptFile> {};

TEST_P(SaveOverCorruptFile, AnEmptyFileHasSixEmptyNamesAndFewerValuesAreRefused) {
  const CorruptFile& c = GetParam();
  ProgramHarness h;
  auto& t = h.terminal();
  h.folder().write("KIVORAN.CFG", c.bytes);
  // The start-up reports the file once; the record form's data-file message
  // comes at the start screen's button.
  openPrinterSetup(h.passStartScreen(2)).then([&] {
    EXPECT_EQ(selectedPorts(h), "100") << "an unset port opens as LPT1";
  });
  t.press(Key::Down).press(alt('s'));
  if (!c.savedAs) {
    // Only a refused file brings up a message, so only then is Enter queued to close it; otherwise
    // that key would reach the record form.
    t.then([&] {
      EXPECT_TRUE(t.shows("Setup file corrupted")) << t.dump();
      EXPECT_TRUE(t.shows("Message")) << t.dump();
    });
    t.press(Key::Enter);
  }
  t.then([&] {
    EXPECT_FALSE(h.ui().isLoaded("Setup"));
    EXPECT_EQ(h.ui().activeForm(), "Names");
    // After a refusal the port in memory is LPT2 while the file keeps its old bytes.
    EXPECT_EQ(h.state().printerPort, "LPT2") << "the choice is taken before the file is read";
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_EQ(h.folder().read("KIVORAN.CFG"), c.savedAs.value_or(c.bytes));
}

// Six values lack the port. A lone LPT1 counts as the first value, not as the port, so it is
// refused too.
INSTANTIATE_TEST_SUITE_P(
    Files, SaveOverCorruptFile,
    ::testing::Values(CorruptFile{"empty", "", "\"\",\"\",\"\",\"\",\"\",\"\",\"LPT2\"\r\n"},
                      CorruptFile{"six values", "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\"\r\n", std::nullopt},
                      CorruptFile{"one unquoted value", "LPT1", std::nullopt}),
    testing::CaseName());

// The parameter is the settings file's content before the save, or none for no file.
class FailedSaveWrite : public ::testing::TestWithParam<std::optional<std::string>> {};

TEST_P(FailedSaveWrite, ShowsTheSystemTextLeavesTheFileAndClosesTheDialog) {
  const std::optional<std::string>& file = GetParam();
  ProgramHarness h;
  auto& t = h.terminal();
  if (file) h.folder().write("KIVORAN.CFG", *file);
  // Declared outside the steps because one sets the limit and a later one lifts it. It starts just
  // before Save, so start-up can still create the data file.
  std::optional<FileSizeLimit> noWrites;
  openPrinterSetup(h.passStartScreen(file ? 1 : 2)).press(Key::Down).then([&] { noWrites.emplace(); });
  t.press(alt('s')).then([&] {
    // Lifted before the checks, so that nothing after the failed save runs under the limit.
    noWrites.reset();
    testing::expectTheFailedWriteReported(t);
  });
  t.press(Key::Enter).then([&] {
    EXPECT_FALSE(h.ui().isLoaded("Setup"));
    EXPECT_EQ(h.ui().activeForm(), "Names") << "the program goes on";
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  testing::expectTheSettingsFileLeftAsItWas(h.folder(), file);
}

INSTANTIATE_TEST_SUITE_P(Files, FailedSaveWrite, ::testing::Values(std::nullopt, kNamedFile),
                         [](const auto& p) { return p.param ? "ExistingFile" : "NoFile"; });

struct CloseWay {
  const char* what;
  std::vector<KeyEvent> keys;
};
void PrintTo(const CloseWay& c, std::ostream* out) { *out << c.what; }

class CloseWithoutSaving : public ::testing::TestWithParam<CloseWay> {};

TEST_P(CloseWithoutSaving, LeavesThePortAndTheFileAsTheyWere) {
  ProgramHarness h;
  auto& t = h.terminal();
  h.folder().write("KIVORAN.CFG", kNamedFile);
  // The file says LPT2 and Down moves to LPT3, so there is an unsaved choice for closing to
  // discard.
  openPrinterSetup(h.passStartScreen(1)).press(Key::Down).then([&] { EXPECT_EQ(selectedPorts(h), "001"); });
  for (const KeyEvent& key : GetParam().keys) t.press(key);
  t.then([&] {
    EXPECT_FALSE(h.ui().isLoaded("Setup")) << t.dump();
    EXPECT_EQ(h.ui().activeForm(), "Names");
    EXPECT_EQ(h.state().printerPort, "LPT2");
  });
  // Opened again, it shows the stored port, not the abandoned choice.
  openPrinterSetup(t).then([&] { EXPECT_EQ(selectedPorts(h), "010"); });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_EQ(h.folder().read("KIVORAN.CFG"), kNamedFile);
}

// Each way lists its keys in the order pressed: Alt+Space opens the control menu, then "c" picks
// Close.
INSTANTIATE_TEST_SUITE_P(Ways, CloseWithoutSaving,
                         ::testing::Values(CloseWay{"Exit button", {alt('x')}},
                                           CloseWay{"Ctrl+F4", {KeyEvent{Key::F4, 0, true}}},
                                           CloseWay{"control menu Close", {alt(' '), character('c')}}),
                         testing::CaseName());

}  // namespace
}  // namespace kivoran
