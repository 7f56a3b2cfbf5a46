// SPDX-License-Identifier: MIT
// The help viewer: the topic it shows, the ways of closing it, Print with
// the invoice's question and the printer faults, and file handles over many
// openings.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "forms/docs.h"
#include "support/escaped_bytes.h"
#include "support/memory_printer.h"
#include "support/printer_ports.h"
#include "support/program_harness.h"

namespace kivoran {
namespace {

namespace fs = std::filesystem;
using testing::escapedBytes;
using testing::MemoryPrinterLog;
using testing::NoPrinterCommands;
using testing::ProgramHarness;
using ui::alt;
using ui::Key;
using ui::KeyEvent;

// Six topics, with a preface and a title after each "<".
const std::string kHelpFile =
    "The help of the tests.\r\n"
    "<General\r\n"
    "General line one\r\n"
    "  indented\r\n"
    ">\r\n"
    "<Records\r\nRecords\r\n>\r\n"
    "<Configure\r\nConfigure\r\n>\r\n"
    "<Printing\r\nPrinting\r\n>\r\n"
    "<Envelopes\r\n"
    "Envelope topic\r\n"
    ">\r\n"
    "<Invoice\r\n"
    "INVOICE\r\n"
    "|  qty  |\r\n"
    ">\r\n";

// The entries of the Help menu in their order, and the topics they show.
enum HelpEntry { kGeneral = 0, kPrintHelp = 1, kEnvelopeHelp = 2, kConfigureHelp = 3, kInvoice = 4 };

constexpr KeyEvent kCtrlF4{Key::F4, 0, true};  // the control menu's Close
constexpr KeyEvent kCtrlF6{Key::F6, 0, true};  // Next Window

// Two faults end in this text: a port that cannot be opened and a write that fails with ENOSPC. A
// write that fails with ETIMEDOUT gives no tone and leaves the viewer active.
const std::string kNotReady = "Printer is not Ready - Check and try again.";

// The number of open file descriptors of this process.
int openDescriptors() {
  // The iterator holds a descriptor of its own on the directory while it counts, so the result is
  // one higher than outside the call. The extra one is in every result alike, so two counts can be
  // compared with each other, but a count should not be compared with a fixed number.
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// The helpers and then() add steps to a script that plays during h.run(), so the lambdas see the
// screen as it is at their place in the script. What a test does outside a lambda before h.run(),
// such as writing a help file, happens before the first key. Locals captured by reference must
// live until h.run() returns.
class HelpViewer : public ::testing::Test {
 protected:
  HelpViewer() {
    h.folder().write("KIVORAN.HLP", kHelpFile);
    // Printouts for LPT1 land in a file of that name in the test's folder, which printed() reads
    // back. The file does not exist until something is printed, so its absence shows that no
    // printout began.
    testing::printIntoPortFiles(h.state().printer, h.folder().path());
  }

  ui::HeadlessTerminal& t() { return h.terminal(); }
  // The folder has neither a settings file nor a data file, so two notices come up at the start
  // and have to be passed.
  ui::HeadlessTerminal& started() { return h.passStartScreen(2); }
  // The menu opens on its first entry, so the entry's value is the number of Down presses:
  // kInvoice takes four. This works from the record form alone, because with the viewer active
  // Alt+H opens the viewer's own Help Options menu. A test must close the viewer or leave it with
  // Ctrl+F6 first.
  ui::HeadlessTerminal& openHelp(HelpEntry entry) {
    t().press(alt('h'));
    for (int i = 0; i < entry; ++i) t().press(Key::Down);
    return t().press(Key::Enter);
  }
  // Help Options > Print, and > Exit.
  ui::HeadlessTerminal& print() { return t().press(alt('h')).press(ui::character(U'p')); }
  ui::HeadlessTerminal& exitViewer() { return t().press(alt('h')).press(ui::character(U'x')); }

  // The text comes back as the box holds it, with a bare CR after each line of the topic.
  std::string topicBox() { return h.ui().text(Docs::kForm, Docs::kTopicBox); }
  std::string printed() { return h.folder().read("LPT1"); }
  // Unloaded is stricter than hidden: a viewer kept in memory would fail here. The menu bar is
  // compared whole, since it has to change back from the viewer's menu to the record form's.
  void expectViewerClosed() {
    EXPECT_FALSE(h.ui().isLoaded(Docs::kForm));
    EXPECT_EQ(h.ui().activeForm(), "Names");
    EXPECT_EQ(t().row(0), "  EXit  Print  Help  Options  Configure");
  }

  // Declared before h, so it is constructed before the harness and destroyed after it.
  NoPrinterCommands noCommands_;
  ProgramHarness h;
};

TEST_F(HelpViewer, ShowsTheTopicWithACrAfterEachLineAndEscClosesIt) {
  started();
  openHelp(kGeneral).then([&] {
    // Topics are numbered from 1 by their place in the help file, not by their place in the menu.
    // General is 1, while the third menu entry, Envelopes, is the fifth topic.
    EXPECT_EQ(h.state().helpTopic, 1);
    EXPECT_EQ(h.ui().activeForm(), "Docs");
    EXPECT_EQ(h.ui().focusedControl(), "Text1");
    // The preface, the title line and the closing ">" are left out, and the CR LF of the file
    // becomes a CR.
    EXPECT_EQ(escapedBytes(topicBox()), escapedBytes("General line one\r  indented\r"));
    EXPECT_EQ(t().row(0), "  Help Options") << "the viewer's menu alone on the bar";
    EXPECT_TRUE(t().shows("Information")) << t().dump();
    // The box's text from screen row 7, column 5: inside the viewer's frame
    // and the box's border, white on light blue.
    EXPECT_NE(t().row(7).find("\u2502\u2502General line one "), std::string::npos) << t().dump();
    EXPECT_NE(t().row(8).find("\u2502\u2502  indented "), std::string::npos);
    EXPECT_EQ(t().attrAt(7, 5), ui::attribute(ui::kLightBlue, ui::kWhite));
  });
  t().press(Key::Esc).then([&] { expectViewerClosed(); });
  openHelp(kEnvelopeHelp).then([&] {
    EXPECT_EQ(h.state().helpTopic, 5);
    EXPECT_EQ(escapedBytes(topicBox()), escapedBytes("Envelope topic\r")) << "the new topic alone";
  });
  // The script running out means the program was still running when the last step was done. If it
  // had ended early, the remaining lambdas and their checks would have been skipped without a
  // failure of their own.
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(HelpViewer, ExitAndTheCloseBoxCloseItAndTheNextOpeningReadsAfresh) {
  started();
  // The caret starts before the first character, so the typed text stands in front of the topic.
  // The edit lives in the box alone: the next opening shows the topic without it.
  openHelp(kConfigureHelp).type("typed").then([&] { EXPECT_EQ(topicBox(), "typedConfigure\r"); });
  exitViewer().then([&] { expectViewerClosed(); });
  openHelp(kConfigureHelp).then([&] { EXPECT_EQ(topicBox(), "Configure\r"); });
  t().press(kCtrlF4).then([&] { expectViewerClosed(); });
  openHelp(kPrintHelp).then([&] { EXPECT_EQ(topicBox(), "Printing\r"); });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

// What the viewer shows is what its Print prints: a help entry chosen while
// it is open shows its topic there, as opening it fresh does.
TEST_F(HelpViewer, ASecondHelpEntryShowsTheTopicThatPrintPrints) {
  started();
  // Ctrl+F6 leaves the viewer loaded behind the record form, which is what makes the next Help
  // entry a second choice and not a fresh opening.
  openHelp(kInvoice).press(kCtrlF6).then([&] {
    ASSERT_EQ(h.ui().activeForm(), "Names") << "Next Window reaches the record form";
    EXPECT_EQ(t().row(0), "  EXit  Print  Help  Options  Configure");
  });
  openHelp(kEnvelopeHelp).then([&] {
    EXPECT_EQ(h.state().helpTopic, 5);
    EXPECT_EQ(h.ui().activeForm(), "Docs");
    EXPECT_EQ(topicBox(), "Envelope topic\r");
  });
  // The viewer was opened on the invoice, which asks before printing. No question and the envelope
  // text on paper show that Print follows the new topic in both respects.
  print().then([&] {
    EXPECT_EQ(escapedBytes(printed()), escapedBytes("Envelope topic\r\n"));
    EXPECT_FALSE(t().shows("Print Blank Invoice?"));
  });
  t().press(kCtrlF6);
  openHelp(kGeneral).then([&] { EXPECT_EQ(topicBox(), "General line one\r  indented\r"); });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(HelpViewer, PrintingTheInvoiceAsksFirstAndCancelPrintsNothing) {
  started();
  openHelp(kInvoice).then([&] { EXPECT_EQ(topicBox(), "INVOICE\r|  qty  |\r"); });
  print().then([&] {
    EXPECT_TRUE(t().shows("Print Blank Invoice?")) << t().dump();
    EXPECT_TRUE(t().shows("Print? ")) << t().dump();
    EXPECT_TRUE(t().shows("Cancel")) << t().dump();
  });
  // Esc has to stop the job before the port is chosen, hence the check of the port's name besides
  // the one for the file.
  t().press(Key::Esc).then([&] {
    EXPECT_FALSE(h.folder().has("LPT1"));
    EXPECT_EQ(h.state().printer.port(), "") << "the printer channel was not touched";
    EXPECT_EQ(h.ui().activeForm(), "Docs");
  });
  // Enter takes the question's default button, which prints.
  print().press(Key::Enter).then([&] {
    EXPECT_EQ(escapedBytes(printed()), escapedBytes("INVOICE\r\n|  qty  |\r\n"));
    EXPECT_TRUE(t().tones().empty());
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(HelpViewer, PrintAsksNothingForOtherTopicsAndPrintsTheFileNotTheBox) {
  started();
  openHelp(kGeneral).type("typed into the box").then([&] {
    // The file changes while the viewer shows the topic.
    h.folder().write("KIVORAN.HLP", "<General\r\nNew first line\r\n\r\nafter an empty line\r\n>\r\n");
  });
  // Print reads the topic from the file again at this moment, so the new lines come out, the empty
  // one included, while the box keeps the old text and the typing.
  print().then([&] {
    EXPECT_EQ(escapedBytes(printed()), escapedBytes("New first line\r\n\r\nafter an empty line\r\n"));
    EXPECT_FALSE(t().shows("Print Blank Invoice?"));
    EXPECT_EQ(h.ui().activeForm(), "Docs") << "no question, no message";
    EXPECT_EQ(topicBox(), "typed into the boxGeneral line one\r  indented\r");
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(HelpViewer, ATopicWithoutEndLineShowsNothingButPrintsWhole) {
  // No ">" follows the last line, and that line has no line end either. The viewer leaves its box
  // empty, but Print goes to the end of the file and finishes "lines" with a CR LF of its own.
  h.folder().write("KIVORAN.HLP", "<General\r\nlast\r\n\r\nlines");
  started();
  openHelp(kGeneral).then([&] { EXPECT_EQ(topicBox(), ""); });
  print().then([&] { EXPECT_EQ(escapedBytes(printed()), escapedBytes("last\r\n\r\nlines\r\n")); });
  t().press(Key::Esc);
  openHelp(kPrintHelp).then([&] { EXPECT_EQ(topicBox(), "") << "topic 4 is missing"; });
  print().then([&] {
    EXPECT_EQ(escapedBytes(printed()), escapedBytes("last\r\n\r\nlines\r\n")) << "nothing more printed";
    EXPECT_TRUE(t().tones().empty());
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(HelpViewer, APrinterFaultGivesTheMessageAndClosesTheHelpFile) {
  int before = 0;
  started().then([&] {
    // A directory in the place of the port file cannot be opened for writing, which makes the port
    // fail. It is made after the start and before the viewer opens, and the descriptors are
    // counted at the same point.
    fs::create_directory(h.folder() / "LPT1");
    before = openDescriptors();
  });
  openHelp(kGeneral);
  print().then([&] {
    ASSERT_EQ(t().tones().size(), 1u);
    EXPECT_EQ(t().tones()[0].hertz, 175);
    EXPECT_TRUE(t().shows(kNotReady)) << t().dump();
    EXPECT_EQ(openDescriptors(), before) << "the help file is closed while the message shows";
  });
  t().press(Key::Enter).then([&] { EXPECT_EQ(h.ui().activeForm(), "Docs"); });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(HelpViewer, AFaultPartWayKeepsTheLinesPrintedAndATimeOutIsSilent) {
  auto log = std::make_shared<MemoryPrinterLog>();
  h.state().printer.openPortsWith(testing::memoryPrinters(log));
  // A line takes two writes, its text and its line end. Writes 1 and 2 print "General line one"
  // with CR LF, and write 3 fails, so the first line stays on paper.
  log->failingWrite = 3;  // the second line's text
  log->failingErrno = ENOSPC;
  started();
  openHelp(kGeneral);
  print().then([&] {
    EXPECT_EQ(escapedBytes(log->bytes), escapedBytes("General line one\r\n"));
    EXPECT_TRUE(t().shows(kNotReady)) << t().dump();
  });
  t().press(Key::Enter).then([&] {
    log->bytes.clear();
    // The number of writes so far is known only while the script plays, so this is set in a
    // lambda. One more than that number is the first write of the next printout.
    log->failingWrite = log->writes + 1;
    log->failingErrno = ETIMEDOUT;
  });
  print().then([&] {
    EXPECT_EQ(log->bytes, "");
    // The tones add up over the whole run: the one counted here is from the first fault.
    EXPECT_EQ(t().tones().size(), 1u) << "no tone for the time-out";
    EXPECT_EQ(h.ui().activeForm(), "Docs");
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

TEST_F(HelpViewer, AHelpFileGoneBeforePrintEndsItSilently) {
  started();
  openHelp(kGeneral).then([&] { fs::remove(h.folder() / "KIVORAN.HLP"); });
  // The missing help file stops the printout before the port file is created.
  print().then([&] {
    EXPECT_FALSE(h.folder().has("LPT1"));
    EXPECT_TRUE(t().tones().empty());
    EXPECT_EQ(h.ui().activeForm(), "Docs");
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
}

// A help file that is there but cannot be read is reported as a missing one
// is; the viewer closes and nothing else is lost.
TEST_F(HelpViewer, AnUnreadableHelpFileIsReportedAndEndsNothing) {
  std::string box;
  started().then([&] { h.ui().setText("Names", "Text1", "typed"); });
  t().then([&] {
    // Opened, as root too, but the first read fails.
    fs::remove(h.folder() / "KIVORAN.HLP");
    // Opening this file succeeds, but a read at offset 0 asks for an unmapped address of the
    // process and fails with an input/output error.
    fs::create_symlink("/proc/self/mem", h.folder() / "KIVORAN.HLP");
  });
  // The message is gone by the end of the run, so the screen is kept in a string and searched
  // afterwards.
  openHelp(kGeneral).then([&] { box = t().dump(); }).press(Key::Enter).then([&] {
    expectViewerClosed();
    EXPECT_EQ(h.ui().text("Names", "Text1"), "typed") << "the edit stays";
  });
  const testing::RunResult result = h.run();
  EXPECT_TRUE(result.scriptRanOut) << "the program ended with " << result.status;
  EXPECT_NE(box.find("Error: KIVORAN.HLP: Input/output error"), std::string::npos) << box;
  EXPECT_NE(box.find("Error!"), std::string::npos) << box;
}

TEST_F(HelpViewer, AThousandOpeningsAndClosingsLeaveNoFileOpen) {
  constexpr int kCycles = 1000;
  int before = 0;
  started();
  // A first printout opens the printer channel, which stays open.
  openHelp(kGeneral);
  // The count is taken after a printout and with the viewer closed. Taken earlier, it would miss
  // the printer channel and the comparison at the end would be off by one.
  print().press(Key::Esc).then([&] { before = openDescriptors(); });
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    // Even cycles show General and odd ones the invoice. The two print conditions rely on this:
    // cycles 0, 10, 20 print without a question, and cycles 1, 11, 21 need the Enter. An
    // unanswered question would take the key meant to close the viewer.
    openHelp(cycle % 2 == 0 ? kGeneral : kInvoice);
    if (cycle % 10 == 0) print();
    if (cycle % 10 == 1) print().press(Key::Enter);  // the invoice's question
    switch (cycle % 3) {
      case 0: t().press(Key::Esc); break;
      case 1: exitViewer(); break;
      default: t().press(kCtrlF4); break;
    }
  }
  t().then([&] {
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_FALSE(h.ui().isLoaded(Docs::kForm));
  });
  EXPECT_TRUE(h.run().scriptRanOut);
  EXPECT_TRUE(t().scriptDone());
  // Proves that the invoice printouts in the loop really went through.
  EXPECT_NE(printed().find("|  qty  |"), std::string::npos);
}

}  // namespace
}  // namespace kivoran
