// SPDX-License-Identifier: MIT
// Print Record and Print Envelope, byte for byte in the port file LPT1 of
// the test's folder; printer faults; a port change between printouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/dspinp.h"
#include "forms/names.h"
#include "support/case_name.h"
#include "support/escaped_bytes.h"
#include "support/file_size_limit.h"
#include "support/memory_printer.h"
#include "support/printer_ports.h"
#include "support/program_harness.h"

namespace kivoran {
namespace {

namespace fs = std::filesystem;
using testing::escapedBytes;
using testing::FileSizeLimit;
using testing::MemoryPrinterLog;
using testing::NoPrinterCommands;
using testing::printIntoPortFiles;
using testing::ProgramHarness;
using ui::alt;
using ui::ctrl;
using ui::Key;

using FieldTexts = std::array<std::string, 6>;

// The third field is empty on purpose, so printouts have to show what an empty value leaves
// behind. The envelope test uses only the first five.
const FieldTexts kSmith = {"Smith", "555-0100", "", "12 High Street", "Riverside", "friend"};
// Two empty lines, then one line per field. The label starts after two spaces and is filled up to
// column 14 (0-based), where the colon stands: "  Field #1" takes 10 columns, so 4 spaces follow.
const std::string kSmithRecord =
    "\r\n"
    "\r\n"
    "  Field #1    : Smith\r\n"
    "  Field #2    : 555-0100\r\n"
    "  Field #3    : \r\n"
    "  Field #4    : 12 High Street\r\n"
    "  Field #5    : Riverside\r\n"
    "  Field #6    : friend\r\n";
// The ": " stays at the end of a line without a value.
const std::string kEmptyRecord =
    "\r\n"
    "\r\n"
    "  Field #1    : \r\n"
    "  Field #2    : \r\n"
    "  Field #3    : \r\n"
    "  Field #4    : \r\n"
    "  Field #5    : \r\n"
    "  Field #6    : \r\n";
const std::string kFiveEmptyLines = "\r\n\r\n\r\n\r\n\r\n";
const std::string kRecipientIndent(36, ' ');  // the recipient starts in column 37
const std::string kNotReady = "Printer is not Ready - Check and try again.";

// The first start in an empty folder, printing into its port files.
class Printouts : public ::testing::Test {
 protected:
  // Runs before each test body, so a test that wants in-memory printers replaces this choice
  // afterwards.
  Printouts() { printIntoPortFiles(h.state().printer, h.folder().path()); }

  ui::HeadlessTerminal& t() { return h.terminal(); }
  // The 2 stands for the two start-up notices of a first start in an empty folder, each closed
  // with Enter.
  ui::HeadlessTerminal& started() { return h.passStartScreen(2); }
  // The record form shows these texts, as if typed.
  void show(const FieldTexts& texts) {
    // Boxes count from 1, the array from 0. show({}) fills the array with empty strings and so
    // clears all six boxes.
    for (int n = 1; n <= 6; ++n)
      h.ui().setText(Names::kForm, Names::fieldBox(n), texts[static_cast<std::size_t>(n - 1)]);
  }
  // The port file; nothing when LPT1 is something else (a link is not followed).
  std::string printed() const {
    // symlink_status looks at the link itself. With LPT1 linked to /dev/full, following it would
    // mean reading zero bytes without end; a folder or a missing file gives "" as well.
    return fs::is_regular_file(fs::symlink_status(h.folder() / "LPT1")) ? h.folder().read("LPT1") : "";
  }
  // Both sides are escaped, so a failure shows line ends and other control bytes as text.
  void expectPrinted(const std::string& expected) const {
    EXPECT_EQ(escapedBytes(printed(), 2000), escapedBytes(expected, 2000));
  }
  // Tones add up over the run, so this covers everything since the start, not just the last key.
  // Names being active means that no message box stands in front of it.
  void expectQuiet() {
    EXPECT_TRUE(t().tones().empty());
    EXPECT_EQ(h.ui().activeForm(), "Names") << t().dump();
  }

  // Declared before the harness, so it is in place before h is built and goes away only after h is
  // gone.
  NoPrinterCommands noCommands_;
  ProgramHarness h;
};

TEST_F(Printouts, ARecordIsTwoEmptyLinesAndSixFieldLinesAndTheNextFollowsDirectly) {
  // These calls only queue steps; h.run() below plays them. The lambdas see the state at their
  // place in the script, so show({}) takes effect before the second Ctrl+P.
  started().then([&] { show(kSmith); }).press(ctrl('p')).then([&] {
    expectPrinted(kSmithRecord);
    expectQuiet();
    EXPECT_FALSE(t().shows("Printer")) << "a printout that works is not confirmed";
    show({});
  });
  // The port file holds both printouts, one straight after the other, so the whole file is
  // compared.
  t().press(ctrl('p')).then([&] { expectPrinted(kSmithRecord + kEmptyRecord); });
  // A step that is never reached checks nothing, so the test would pass in silence if the script
  // stopped early.
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(Printouts, ALongFieldNameMovesItsColonToALaterZone) {
  struct NameCase {
    std::string name;
    std::size_t colon;  // 0-based column
  };
  // Zones are 14 columns wide, and the colon goes to the next zone start after the two spaces and
  // the name. 11 characters end at 13, giving 14; 12 end exactly at 14, giving 28; 25 end at 27,
  // giving 28; 26 end at 28, giving 42.
  const std::vector<NameCase> cases = {
      {"Eleven char", 14},
      {"Twelve chars", 28},  // ends on a zone boundary: a whole zone of spaces
      {"Twenty-five characters!!!", 28},
      {"Twenty-six characters long", 42},
      {"", 14},
      {"Ninon", 14},
  };
  started().then([&] {
    // The printed labels come from the captions of the sort options.
    for (int n = 1; n <= 6; ++n)
      h.ui().setCaption(Names::kForm, Names::sortOption(n), cases[static_cast<std::size_t>(n - 1)].name);
    show(kSmith);
  });
  t().press(ctrl('p')).then([&] {
    const std::string bytes = printed();
    std::vector<std::string> lines;
    // Splits at CRLF and keeps empty lines, so the two leading ones take indices 0 and 1 and field
    // n is at n + 1.
    for (std::size_t start = 0; start < bytes.size();) {
      const auto end = bytes.find("\r\n", start);
      lines.push_back(bytes.substr(start, end - start));
      start = end + 2;
    }
    // An ASSERT, because lines[i + 2] below needs all 2 + 6 lines.
    ASSERT_EQ(lines.size(), 8u) << escapedBytes(bytes);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const std::string& line = lines[i + 2];
      // rfind from position 0 can match only at the start, so this asks whether the line begins
      // with the name.
      EXPECT_EQ(line.rfind("  " + cases[i].name, 0), 0u) << line;
      EXPECT_EQ(line.find(": "), cases[i].colon) << escapedBytes(line);
      // Together with the check above: nothing but spaces lies between the name and its colon.
      EXPECT_EQ(line.find_first_not_of(' ', 2 + cases[i].name.size()), cases[i].colon) << escapedBytes(line);
    }
    // Index 4 is the third field, the empty one of kSmith. The name ends at column 27, so a single
    // space is left before the colon.
    EXPECT_EQ(lines[4], "  Twenty-five characters!!! : ") << "an empty field ends in \": \"";
  });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST_F(Printouts, AnEnvelopeIsTheReturnAddressAGapTheRecipientAndAGap) {
  // Outer spaces and an empty line are there to show that address lines are neither trimmed nor
  // skipped.
  const std::array<std::string, 5> returnAddress = {"  Kim Example  ", "1 Main Street", "",
                                                    "Springfield 12345 ", " Northshire"};
  started().then([&] {
    for (std::size_t line = 0; line < 5; ++line)
      h.ui().setText(Dspinp::kForm, Dspinp::kLineBox[line], returnAddress[line]);
    show({"Pat Smith", "12 High Street", "", "Riverside 67890", " Southshire ", "never printed"});
  });
  // Four blocks of five lines: return address, gap, recipient, gap. The recipient's empty third
  // line still gets its 36 spaces, and the sixth field is left out.
  t().press(ctrl('a')).then([&] {
    expectPrinted(
        "  Kim Example  \r\n"
        "1 Main Street\r\n"
        "\r\n"
        "Springfield 12345 \r\n"
        " Northshire\r\n" +
        kFiveEmptyLines + kRecipientIndent + "Pat Smith\r\n" + kRecipientIndent + "12 High Street\r\n" +
        kRecipientIndent + "\r\n" + kRecipientIndent + "Riverside 67890\r\n" + kRecipientIndent +
        " Southshire \r\n" + kFiveEmptyLines);
    expectQuiet();
  });
  EXPECT_TRUE(h.run().scriptRanOut);
}

TEST_F(Printouts, AnEnvelopeWithTheReturnAddressFormClosedStartsWithFiveEmptyLines) {
  started().then([&] { show(kSmith); }).press(ctrl('a')).then([&] {
    expectPrinted(kFiveEmptyLines + kFiveEmptyLines + kRecipientIndent + "Smith\r\n" + kRecipientIndent +
                  "555-0100\r\n" + kRecipientIndent + "\r\n" + kRecipientIndent + "12 High Street\r\n" +
                  kRecipientIndent + "Riverside\r\n" + kFiveEmptyLines);
    // Printing must not bring up the return address form.
    EXPECT_FALSE(h.ui().isVisible(Dspinp::kForm));
    EXPECT_EQ(t().row(0), "  EXit  Print  Help  Options  Configure");
    expectQuiet();
  });
  EXPECT_TRUE(h.run().scriptRanOut);
}

// --- printer faults ---------------------------------------------------------

// The first print is set up to fail; `repair` takes the fault away again.
struct Fault {
  const char* what;
  // Called in the script once the record is shown, just before the first print.
  std::function<void(const testing::TempFolder&, MemoryPrinterLog&)> arrange;
  bool inMemory;              // the in-memory printer instead of the port file
  bool message;               // the tone and the message; else silent
  std::string printedBefore;  // what the failed printout left
  // Does nothing unless a case leaves something in the folder that would also stop the second
  // print.
  std::function<void(const testing::TempFolder&)> repair = [](const testing::TempFolder&) {};
  // 4 lets exactly the two leading CRLFs through, and the fifth byte fails.
  std::optional<long> diskSpace = std::nullopt;  // bytes a file may hold, from arrange to repair
};
// GoogleTest finds this by argument lookup and names the case by its text in messages.
void PrintTo(const Fault& c, std::ostream* out) { *out << c.what; }

void noFault(const testing::TempFolder&, MemoryPrinterLog&) {}
// fs::remove deletes a link itself, not its target, and also an empty folder, so it serves both
// LPT1 cases.
void removePortFile(const testing::TempFolder& folder) { fs::remove(folder / "LPT1"); }

// The printer conditions give the tone and the message; a time-out is silent.
const Fault kFaults[] = {
    {"LPT1 a link to the full device",
     [](auto& folder, auto&) { fs::create_symlink("/dev/full", folder / "LPT1"); }, false, true, "",
     [](auto& folder) {
       EXPECT_TRUE(fs::is_symlink(folder / "LPT1")) << "the link is left as it was";
       removePortFile(folder);
     }},
    {"LPT1 a folder", [](auto& folder, auto&) { fs::create_directory(folder / "LPT1"); }, false, true, "",
     removePortFile},
    {"out of paper: the disk takes two lines", noFault, false, true, "\r\n\r\n", [](auto&) {}, 4},
    {"unwritable device", [](auto&, auto& log) { log.failingWrite = 3, log.failingErrno = EACCES; }, true,
     true, "\r\n\r\n"},
    {"device fault", [](auto&, auto& log) { log.failingWrite = 4, log.failingErrno = EBUSY; }, true, true,
     "\r\n\r\n  "},
    {"device input output error", [](auto&, auto& log) { log.failingWrite = 1, log.failingErrno = EIO; },
     true, true, ""},
    {"port that cannot be opened", [](auto&, auto& log) { log.openErrno = ENODEV; }, true, true, ""},
    {"time-out", [](auto&, auto& log) { log.failingWrite = 3, log.failingErrno = EAGAIN; }, true, false,
     "\r\n\r\n"},
    {"time-out waiting for the device",
     [](auto&, auto& log) { log.failingWrite = 1, log.failingErrno = ETIMEDOUT; }, true, false, ""},
};

class PrinterFault : public Printouts, public ::testing::WithParamInterface<Fault> {};

// One script for all faults: print against the fault, check what came out and how it was reported,
// take the fault away, print again.
TEST_P(PrinterFault, EndsThePrintoutAndTheNextPrintWorks) {
  const Fault& c = GetParam();
  auto log = std::make_shared<MemoryPrinterLog>();
  if (c.inMemory) h.state().printer.openPortsWith(testing::memoryPrinters(log));
  auto output = [&] { return c.inMemory ? log->bytes : printed(); };
  // Set only once the record is shown, because the first start has to create its data file and
  // would hit the limit too.
  std::optional<FileSizeLimit> diskSpace;
  started().then([&] {
    show(kSmith);
    c.arrange(h.folder(), *log);
    if (c.diskSpace) diskSpace.emplace(*c.diskSpace);
  });
  t().press(ctrl('p')).then([&] {
    EXPECT_EQ(escapedBytes(output()), escapedBytes(c.printedBefore)) << "nothing more of that printout";
    // Cases that print into the port file never touch the log, so this check passes them by.
    if (!log->eventsOf("open").empty()) {
      EXPECT_EQ(log->events.back(), "finish LPT1") << "a failed printout is finished before the message";
    }
    if (c.message) {
      ASSERT_EQ(t().tones().size(), 1u);
      EXPECT_EQ(t().tones()[0].hertz, 175);
      EXPECT_EQ(t().tones()[0].ticks, 1);
      EXPECT_TRUE(t().shows(kNotReady)) << t().dump();
      EXPECT_TRUE(t().shows("Error!")) << t().dump();
    } else {
      expectQuiet();
    }
  });
  // A silent fault opens no box, and Enter would then go to the record form.
  if (c.message) t().press(Key::Enter);
  t().then([&] {
    EXPECT_EQ(h.ui().activeForm(), "Names");
    EXPECT_FALSE(t().shows(kNotReady));
    diskSpace.reset();
    c.repair(h.folder());
    // Matters only to the port that cannot be opened, which would otherwise fail again.
    log->openErrno = 0;
  });
  t().press(ctrl('p')).then([&] {
    // The second print starts from the top instead of resuming, so the remains of the first stay
    // in front of a whole record.
    EXPECT_EQ(escapedBytes(output()), escapedBytes(c.printedBefore + kSmithRecord)) << "printed again, whole";
    // The tone of the first fault is still counted, hence 1 and not 0.
    EXPECT_EQ(t().tones().size(), c.message ? 1u : 0u) << "no second fault";
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

INSTANTIATE_TEST_SUITE_P(Faults, PrinterFault, ::testing::ValuesIn(kFaults), testing::CaseName());

TEST_F(Printouts, APortChosenInPrinterSetupClosesTheOldPortBeforeTheNewOneOpens) {
  auto log = std::make_shared<MemoryPrinterLog>();
  h.state().printer.openPortsWith(testing::memoryPrinters(log));
  started().then([&] { show(kSmith); }).press(ctrl('p')).then([&] {
    EXPECT_EQ(log->events.front(), "open LPT1");
    EXPECT_EQ(log->events.back(), "finish LPT1") << "the printout was finished";
    EXPECT_TRUE(log->eventsOf("close").empty()) << "the channel stays open after the printout";
  });
  // Printer Setup, LPT2, Save; then Print Envelope.
  t().press(alt('p')).press(Key::Down).press(Key::Down).press(Key::Enter).press(Key::Down).press(alt('s'));
  // The envelope is the first printout after the change, and by its end the log must show the old
  // port closed and the new one opened.
  t().press(ctrl('a')).then([&] {
    EXPECT_EQ(h.state().printerPort, "LPT2");
    const auto& events = log->events;
    const auto close = std::find(events.begin(), events.end(), "close LPT1");
    const auto open = std::find(events.begin(), events.end(), "open LPT2");
    // The order and the ranges below mean something only if both events were found.
    ASSERT_NE(close, events.end());
    ASSERT_NE(open, events.end());
    EXPECT_LT(close, open);
    EXPECT_EQ(std::count(events.begin(), close, "write LPT2"), 0) << "nothing on LPT2 before LPT1 was closed";
    EXPECT_EQ(std::count(open, events.end(), "write LPT1"), 0);
    EXPECT_EQ(events.back(), "finish LPT2");
    // Both ports write into the same log, so the bytes hold the LPT1 record followed by the LPT2
    // envelope.
    EXPECT_TRUE(log->bytes.starts_with(kSmithRecord)) << escapedBytes(log->bytes);
    // The record has 2 + 6 lines, the envelope four blocks of five, counting the empty ones that
    // replace the return address.
    EXPECT_EQ(std::count(log->bytes.begin(), log->bytes.end(), '\n'), 8 + 20);
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

}  // namespace
}  // namespace kivoran
