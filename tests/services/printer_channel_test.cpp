// SPDX-License-Identifier: MIT
#include "services/printer_channel.h"
#include "services/printer_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "support/escaped_bytes.h"
#include "support/file_size_limit.h"
#include "support/memory_printer.h"
#include "support/temp_folder.h"

namespace kivoran {
namespace {

namespace fs = std::filesystem;
using testing::escapedBytes;
using testing::MemoryPrinterLog;

// The error number a call fails with, or nothing when it succeeds.
template <typename Call>
std::optional<int> failureOf(Call&& call) {
  // Catches Failure alone; another exception leaves the function and fails the test. The result
  // compares directly with an error number, and an empty result equals none of them, so a call
  // that wrongly succeeds is noticed too.
  try {
    call();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return std::nullopt;
}

// The record printout's shape: two empty lines, then for each field two
// spaces, its name, spaces to the next zone, ": " and its text.
void printRecord(PrinterChannel& channel, const std::vector<std::pair<std::string, std::string>>& fields) {
  // No step catches anything, so the first output that fails ends the record there; the test with
  // failing writes relies on this. An empty text is still passed to printText.
  channel.endLine();
  channel.endLine();
  for (const auto& [name, text] : fields) {
    channel.printText("  ");
    channel.printText(name);
    channel.nextZone();
    channel.printText(": ");
    channel.printText(text);
    channel.endLine();
  }
}

class PrinterChannelInMemory : public ::testing::Test {
 protected:
  // Shared by the test and the printers made for the channel, so a test can look at events and
  // bytes after a channel is gone. It is declared before channel_, whose initialiser uses it.
  std::shared_ptr<MemoryPrinterLog> log_ = std::make_shared<MemoryPrinterLog>();
  PrinterChannel channel_{testing::memoryPrinters(log_)};
};

// One row of the zone table: what has been printed on the line, and how many spaces must follow up
// to the next zone.
struct ZoneCase {
  const char* what;
  std::string before;  // printed from column 0
  std::size_t spaces;  // that next zone writes
};

TEST_F(PrinterChannelInMemory, NextZoneFillsUpToTheNextMultipleOf14) {
  // The spaces are 14 less the column's remainder by 14. "  Field #1" takes 10 columns and gets 4
  // spaces; a name of 12 letters ends at column 14 and gets a whole zone of 14, so a name and its
  // colon never touch. "  Straße" takes 8 columns although it has 9 bytes, which leaves 6.
  // Literals are split where a letter after a hex escape would be read as one more digit.
  const std::vector<ZoneCase> cases = {
      {"at column 0, a whole zone", "", 14},
      {"a default field name: the colon at column 14", "  Field #1", 4},
      {"one column before a zone", std::string(13, 'x'), 1},
      {"a name of 11 characters", "  Abcdefghijk", 1},
      {"a name of 12 characters ends on a zone boundary", "  Abcdefghijkl", 14},
      {"in the second zone", std::string(20, 'x'), 8},
      {"UTF-8 counts one column per character",
       "  Stra\xC3\x9F"
       "e",
       6},
      {"control characters take no column",
       "\t\x1B\x7F"
       "ab",
       12},
      {"C1 controls take no column",
       "\xC2\x85"
       "ab",
       12},
      {"an undecodable byte takes one column",
       "\xFF"
       "ab",
       11},
  };
  for (const auto& zoneCase : cases) {
    SCOPED_TRACE(std::string(zoneCase.what) + ": " + escapedBytes(zoneCase.before));
    log_->bytes.clear();
    // Selecting the port again sets the column back to 0. Otherwise a row would start where the
    // row before it stopped, after the first one at column 15.
    channel_.selectPort("LPT1");
    channel_.printText(zoneCase.before);
    channel_.nextZone();
    channel_.printText(":");
    EXPECT_EQ(log_->bytes, zoneCase.before + std::string(zoneCase.spaces, ' ') + ":");
    // The colon stands on a zone boundary, so the column after it is one past a multiple of 14: 15
    // in the first zone, 29 after the row with 20 characters.
    EXPECT_EQ(channel_.column() % PrinterChannel::kZoneWidth, 1u);
  }
}

TEST_F(PrinterChannelInMemory, RecordPrintoutLinesUpItsColons) {
  channel_.selectPort("LPT1");
  // The first two names fill 10 columns and get 4 spaces, which puts their colons at column 14.
  // The third ends exactly at 14, so its colon moves on to 28. The empty second text still leaves
  // ": " and the line end.
  printRecord(channel_, {{"Field #1", "Smith"}, {"Field #2", ""}, {"Abcdefghijkl", "x"}});
  EXPECT_EQ(log_->bytes,
            "\r\n\r\n"
            "  Field #1    : Smith\r\n"
            "  Field #2    : \r\n"
            "  Abcdefghijkl              : x\r\n");
}

TEST_F(PrinterChannelInMemory, EndLineIsCrLfAndTheChannelNeverBreaksALine) {
  channel_.selectPort("LPT1");
  const std::string longLine(1000, 'x');
  channel_.printText(longLine);
  // A line of 1000 columns gets no line end of its own; the column just goes on counting.
  EXPECT_EQ(channel_.column(), 1000u);
  channel_.endLine();
  EXPECT_EQ(channel_.column(), 0u);
  channel_.spaces(3);
  channel_.printText("a\r\nb");  // a line end inside a text is not the channel's
  // Three spaces, "a" and "b" make 5. The CR and LF inside the text take no column and do not set
  // it back to 0.
  EXPECT_EQ(channel_.column(), 5u);
  EXPECT_EQ(log_->bytes, longLine + "\r\n   a\r\nb");
}

TEST_F(PrinterChannelInMemory, OpensAtTheFirstOutputAndStaysOpenAcrossPrintouts) {
  channel_.selectPort("LPT1");
  EXPECT_FALSE(channel_.isOpen());
  // Ending a printout on a port that was not opened does nothing: no event reaches the log.
  channel_.finishPrintout();
  EXPECT_TRUE(log_->events.empty()) << "a selection alone opened the port";

  for (int printout = 0; printout < 2; ++printout) {
    channel_.printText("x");
    channel_.endLine();
    channel_.finishPrintout();
  }
  EXPECT_TRUE(channel_.isOpen());
  // Two printouts share one opening. Each is finished on its own, and the port is not closed in
  // between.
  EXPECT_EQ(log_->eventsOf("open"), std::vector<std::string>{"open LPT1"});
  EXPECT_EQ(log_->eventsOf("finish"), (std::vector<std::string>{"finish LPT1", "finish LPT1"}));
  EXPECT_TRUE(log_->eventsOf("close").empty());
  EXPECT_EQ(log_->bytes, "x\r\nx\r\n");
}

TEST_F(PrinterChannelInMemory, EachOutputOperationOpensTheChannel) {
  // The empty text and the zero spaces matter: these calls have no bytes to print and must open
  // the port all the same.
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"print text", [&] { channel_.printText(""); }},
      {"next zone", [&] { channel_.nextZone(); }},
      {"spaces", [&] { channel_.spaces(0); }},
      {"end line", [&] { channel_.endLine(); }},
  };
  for (const auto& [what, operation] : operations) {
    SCOPED_TRACE(what);
    // Selecting a port closes the open one, so the open channel found below is the work of this
    // round's operation.
    channel_.selectPort("LPT2");
    operation();
    EXPECT_TRUE(channel_.isOpen());
  }
}

TEST_F(PrinterChannelInMemory, ReselectingClosesTheOldPortBeforeTheNewOneOpens) {
  channel_.selectPort("LPT1");
  channel_.printText("old");
  channel_.selectPort("LPT2");
  EXPECT_FALSE(channel_.isOpen());
  EXPECT_EQ(channel_.column(), 0u);
  channel_.printText("new");
  // The order is the point: the old port is closed before the new one opens, and the new one does
  // not open until there is text for it.
  EXPECT_EQ(log_->events,
            (std::vector<std::string>{"open LPT1", "write LPT1", "close LPT1", "open LPT2", "write LPT2"}));
}

TEST_F(PrinterChannelInMemory, APortThatCannotBeOpenedIsTriedAgainAtTheNextOutput) {
  log_->openErrno = ENXIO;
  channel_.selectPort("LPT1");
  // The failed opening leaves the channel closed but keeps the selection, so the next output tries
  // LPT1 again without another selectPort.
  EXPECT_EQ(failureOf([&] { channel_.printText("x"); }), error::kDeviceUnavailable);
  EXPECT_FALSE(channel_.isOpen());
  log_->openErrno = 0;
  channel_.printText("y");
  // The "x" that failed is gone; it is not kept back and printed once the port opens.
  EXPECT_EQ(log_->bytes, "y");
}

// Every write of a record printout fails in turn: the printout stops at
// that write with the printer's error, and everything before it stays
// written, nothing after it.
TEST_F(PrinterChannelInMemory, AFailingWriteStopsThePrintoutAndKeepsWhatWasWritten) {
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"Field #1", "Smith"}, {"Field #2", "555 0100"}, {"Field #3", ""}};
  channel_.selectPort("LPT1");
  // A run without failures on the fixture's own channel supplies the list of writes that the
  // rounds below are measured against.
  printRecord(channel_, fields);
  const auto allPieces = log_->pieces;
  // Guards the loop below, which would check nothing if the log held no pieces.
  ASSERT_GT(allPieces.size(), 10u);

  for (std::size_t failing = 1; failing <= allPieces.size(); ++failing) {
    SCOPED_TRACE("write " + std::to_string(failing) + " fails");
    // A new log and channel for each round, so that writes are counted from 1 again and no piece
    // of an earlier round is left in the list.
    auto log = std::make_shared<MemoryPrinterLog>();
    log->failingWrite = static_cast<int>(failing);
    log->failingErrno = ENOSPC;
    PrinterChannel channel(testing::memoryPrinters(log));
    channel.selectPort("LPT1");
    EXPECT_EQ(failureOf([&] { printRecord(channel, fields); }), error::kOutOfPaper);
    // When write 1 fails the list is empty; when write 3 fails it holds the first two pieces.
    EXPECT_EQ(log->pieces, std::vector<std::string>(allPieces.begin(), allPieces.begin() + failing - 1));
    EXPECT_TRUE(channel.isOpen()) << "the channel is left as it is";
  }
}

TEST_F(PrinterChannelInMemory, TheEndOfTheChannelClosesThePort) {
  {
    // The channel lives in an inner block and the log in the fixture, so the close event can still
    // be read after the channel is destroyed.
    PrinterChannel channel(testing::memoryPrinters(log_));
    channel.selectPort("LPT3");
    channel.endLine();
  }
  EXPECT_EQ(log_->eventsOf("close"), std::vector<std::string>{"close LPT3"});
}

TEST(PrinterErrorNumbers, SystemErrorsBecomePrinterConditions) {
  // EAGAIN and EWOULDBLOCK are the same number on Linux. Both may stand in a table, while a switch
  // could not have both as labels.
  const std::vector<std::pair<int, int>> table = {
      {ENOSPC, error::kOutOfPaper},
      {EDQUOT, error::kOutOfPaper},
      {EFBIG, error::kOutOfPaper},
      {EBUSY, error::kDeviceFault},
      {EIO, error::kDeviceIoError},
      {EPIPE, error::kDeviceIoError},
      {EAGAIN, error::kDeviceTimeout},
      {EWOULDBLOCK, error::kDeviceTimeout},
      {ETIMEDOUT, error::kDeviceTimeout},
      {ENXIO, error::kDeviceUnavailable},
      {ENODEV, error::kDeviceUnavailable},
      {ENOENT, error::kDeviceUnavailable},
      {EACCES, error::kDeviceUnavailable},
      {EPERM, error::kDeviceUnavailable},
      {EROFS, error::kDeviceUnavailable},
      {EISDIR, error::kDeviceUnavailable},
      {ELOOP, error::kDeviceUnavailable},
      {ENOTDIR, error::kDeviceUnavailable},
      {ENAMETOOLONG, error::kDeviceUnavailable},
      {EMFILE, error::kDeviceUnavailable},
      {EINVAL, error::kDeviceIoError},
      {EBADF, error::kDeviceIoError},
  };
  for (const auto& [errnoValue, number] : table) {
    SCOPED_TRACE(std::strerror(errnoValue));
    EXPECT_EQ(printerErrorNumber(errnoValue), number);
    const auto failure = printerFailure(errnoValue, "LPT1");
    EXPECT_EQ(failure.number(), number);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // tests a prefix: the message begins with the standard text and may go on after it.
    EXPECT_EQ(std::string(failure.what()).rfind(standardText(number), 0), 0u) << failure.what();
  }
}

// The ports of this system, in a temporary folder that also stands for the
// device folder, and with no printer command set by whoever runs the tests.
class PrinterPorts : public ::testing::Test {
 protected:
  // A command set in the user's environment would otherwise receive the test printouts. The value
  // is copied into saved_ before unsetenv, because the pointer from getenv need not stay valid
  // after it.
  void SetUp() override {
    for (const char* variable : kCommandVariables) {
      if (const char* value = std::getenv(variable)) saved_.emplace_back(variable, value);
      ::unsetenv(variable);
    }
  }
  // Clears what the test set before putting the saved values back. A variable that was not set
  // before the test has no entry in saved_ and so stays unset.
  void TearDown() override {
    for (const char* variable : kCommandVariables) ::unsetenv(variable);
    for (const auto& [variable, value] : saved_) ::setenv(variable.c_str(), value.c_str(), 1);
  }

  PrinterChannel channel() {
    // The lambda runs when the port is opened, not when the channel is made, and it uses the
    // fixture through this. A channel must therefore not outlive its test.
    return PrinterChannel([this](std::string_view port) { return openPrinterDevice(port, places_); });
  }
  // A file that is missing gives an empty string, just as an empty file does. Tests that must tell
  // the two apart look at the folder itself.
  std::string contents(std::string_view name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  void write(std::string_view name, std::string_view bytes) const {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  // Sorted because a directory is listed in no particular order.
  std::vector<std::string> filesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Whether this process may make device nodes (root outside a container).
  bool makeCharacterDevice(std::string_view name) const {
    // Returns false when the node cannot be made, for want of the right or otherwise; the tests
    // that need one are then skipped.
    return ::mknod((folder_ / name).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // the null device
  }

  static constexpr const char* kCommandVariables[] = {"KIVORAN_LPT1", "KIVORAN_LPT2", "KIVORAN_LPT3",
                                                      "KIVORAN_PRINT_TIMEOUT"};
  testing::TempFolder folder_;
  // Declared after folder_, since members are initialised in that order and this one takes its
  // path.
  PrinterPlaces places_{folder_.path(), folder_.path()};
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(PrinterPorts, SelectingAloneMakesNoFile) {
  auto printer = channel();
  printer.selectPort("LPT1");
  printer.finishPrintout();
  printer.selectPort("LPT2");
  EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(PrinterPorts, AMissingPortFileIsCreatedWithTheUsualPermissions) {
  // The mode of a new file depends on the umask, so the test sets its own: 0666 less 022 is 0644.
  // The mask belongs to the whole process and is put back once the file exists.
  const mode_t mask = ::umask(022);
  {
    auto printer = channel();
    printer.selectPort("");  // no port chosen yet: LPT1
    printer.printText("x");
    printer.endLine();
    printer.finishPrintout();
    // Read while the channel is still open, so the bytes must be in the file when finishPrintout
    // returns and not first at the close.
    EXPECT_EQ(contents("LPT1"), "x\r\n") << "complete when the printout ends";
  }
  ::umask(mask);
  struct stat info {};
  // Unlike stat, lstat does not follow a link, so the port file itself must be the regular file.
  ASSERT_EQ(::lstat((folder_ / "LPT1").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(PrinterPorts, ThePortFileIsExtendedAtItsEnd) {
  write("LPT2", "earlier\r\n");
  auto printer = channel();
  for (const char* text : {"one", "two"}) {
    // Selecting again closes the file, so the second round opens a file that already has text and
    // must add to it. The lower-case name leads to LPT2 and makes no second file.
    printer.selectPort("lpt2");  // any letter case
    printer.printText(text);
    printer.endLine();
    printer.finishPrintout();
  }
  EXPECT_EQ(contents("LPT2"), "earlier\r\none\r\ntwo\r\n");
  EXPECT_EQ(filesInFolder(), std::vector<std::string>{"LPT2"});
}

TEST_F(PrinterPorts, ReselectingClosesTheOldFileBeforeWritingTheNewOne) {
  auto printer = channel();
  printer.selectPort("LPT1");
  printer.printText("first");
  printer.selectPort("LPT3");
  printer.printText("second");
  EXPECT_EQ(contents("LPT1"), "first");
  // Neither text was followed by finishPrintout, and LPT3 is still open: written bytes are not
  // held back in the channel.
  EXPECT_EQ(contents("LPT3"), "second");
}

TEST_F(PrinterPorts, NamesOtherThanTheThreePortsAreUnavailable) {
  const fs::path outside = folder_ / "x";
  // Besides unknown ports, the list has names that would reach a file if they were used as a path,
  // and "LPT1 " with a space that must not be trimmed away.
  const std::vector<std::string> ports = {"LPT4", "LPT0",      "LPT",   "LPT10", "COM1",          "PRN",
                                          "../x", "/dev/null", "LPT1/", "LPT1 ", outside.string()};
  for (const auto& port : ports) {
    SCOPED_TRACE(escapedBytes(port));
    auto printer = channel();
    printer.selectPort(port);
    // Selecting such a name raises nothing; the error comes with the first output, when the port
    // is opened.
    EXPECT_EQ(failureOf([&] { printer.printText("x"); }), error::kDeviceUnavailable);
  }
  EXPECT_TRUE(filesInFolder().empty());
}

// Something other than a regular file under the port's name is refused and
// left as it is; the file it may lead to is not touched.
TEST_F(PrinterPorts, APortFileThatIsNotARegularFileIsRefusedAndLeftAlone) {
  write("target", "target\r\n");
  // Each entry puts another kind of file at the port's path. The FIFO has no reader, so a plain
  // blocking open for writing would wait on it instead of failing.
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> kinds = {
      {"a symbolic link to a regular file",
       [&](const fs::path& p) { fs::create_symlink(folder_ / "target", p); }},
      {"a symbolic link to /dev/full", [](const fs::path& p) { fs::create_symlink("/dev/full", p); }},
      {"a dangling symbolic link", [&](const fs::path& p) { fs::create_symlink(folder_ / "nowhere", p); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
  };
  for (const auto& [what, make] : kinds) {
    SCOPED_TRACE(what);
    const auto path = folder_ / "LPT1";
    make(path);
    // symlink_status looks at the link itself. With status, a link would show the type of the file
    // it leads to.
    const auto typeBefore = fs::symlink_status(path).type();
    auto printer = channel();
    printer.selectPort("LPT1");
    EXPECT_EQ(failureOf([&] { printer.printText("x"); }), error::kDeviceUnavailable);
    EXPECT_EQ(fs::symlink_status(path).type(), typeBefore);
    // Opening a dangling link with permission to create would make the file it points to.
    EXPECT_FALSE(fs::exists(folder_ / "nowhere"));
    // Clears the path for the next kind. For a link this removes the link and leaves its target.
    fs::remove(path);
  }
  EXPECT_EQ(contents("target"), "target\r\n");
}

TEST_F(PrinterPorts, ADeviceNodeNamedLikeThePortIsRefused) {
  if (!makeCharacterDevice("LPT1")) GTEST_SKIP() << "cannot make device nodes here";
  auto printer = channel();
  printer.selectPort("LPT1");
  // The device folder and the folder for port files are the same here, so it is the name that
  // decides: a device called LPT1 is refused, while one called lp1 is taken as a port.
  EXPECT_EQ(failureOf([&] { printer.printText("x"); }), error::kDeviceUnavailable);
  EXPECT_TRUE(fs::is_character_file(folder_ / "LPT1"));
}

TEST_F(PrinterPorts, AParallelPortDeviceIsUsedInsteadOfTheFile) {
  if (!makeCharacterDevice("lp1")) GTEST_SKIP() << "cannot make device nodes here";
  write("lp0", "");  // a regular file is no parallel port: LPT1 stays a file
  auto printer = channel();
  printer.selectPort("LPT2");
  printer.printText("to the device");
  printer.endLine();
  printer.selectPort("LPT1");
  printer.printText("to the file");
  // Devices count from 0 and ports from 1, so lp1 serves LPT2 and no file LPT2 appears. LPT1
  // belongs to lp0, which is a regular file here, and so gets a port file.
  EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"LPT1", "lp0", "lp1"}));
  EXPECT_EQ(contents("LPT1"), "to the file");
}

TEST_F(PrinterPorts, AFullDiskIsOutOfPaperAndKeepsWhatFitted) {
  auto printer = channel();
  printer.selectPort("LPT1");
  printer.printText("12345");
  {
    // The file already holds 5 bytes, so 3 of the next 5 fit under the limit of 8 and the rest
    // fail. The block keeps the limit to this one write.
    testing::FileSizeLimit limit(8);
    EXPECT_EQ(failureOf([&] { printer.printText("67890"); }), error::kOutOfPaper);
  }
  EXPECT_EQ(contents("LPT1"), "12345678");
}

TEST_F(PrinterPorts, APrinterCommandGetsEachPrintoutAsOneJob) {
  const auto out = folder_ / "out.txt";
  ::setenv("KIVORAN_LPT2",
           ("cat >> '" + out.string() + "'; echo end of job >> '" + out.string() + "'").c_str(), 1);
  auto printer = channel();
  printer.selectPort("LPT2");
  printer.finishPrintout();
  printer.printText("");
  printer.finishPrintout();
  // Neither ending an unused printout nor printing an empty text starts the command; otherwise its
  // "end of job" line would have created the file.
  EXPECT_FALSE(fs::exists(out)) << "a job started without a byte to print";

  printRecord(printer, {{"Field #1", "Smith"}});
  printer.finishPrintout();
  // The marker is written after cat has seen the end of its input, so finishPrintout must have
  // closed the pipe and waited for the command before it returned.
  EXPECT_EQ(contents("out.txt"), "\r\n\r\n  Field #1    : Smith\r\nend of job\n") << "complete at the end";
  printer.printText("second");
  printer.endLine();
  // The same port is selected, and that still closes the channel: the second job is complete
  // without a finishPrintout.
  printer.selectPort("LPT2");  // closing ends the job as well
  EXPECT_EQ(contents("out.txt"), "\r\n\r\n  Field #1    : Smith\r\nend of job\nsecond\r\nend of job\n");
  // The command takes the place of the port file, so none is made.
  EXPECT_FALSE(fs::exists(folder_ / "LPT2"));
}

TEST_F(PrinterPorts, ACommandThatFailsIsADeviceError) {
  // Three ways to end badly: a status other than 0, a shell that cannot find the program, and a
  // signal the shell sends to itself, $$ being its own process number.
  const std::vector<std::pair<const char*, const char*>> commands = {
      {"exits 1", "cat > /dev/null; exit 1"},
      {"cannot be found", "/nonexistent/printer-command"},
      {"ends by a signal", "cat > /dev/null; kill -TERM $$"},
  };
  for (const auto& [what, command] : commands) {
    SCOPED_TRACE(what);
    ::setenv("KIVORAN_LPT1", command, 1);
    auto printer = channel();
    printer.selectPort("LPT1");
    printer.printText("x");
    // How the command ended is known once its input is closed and it has been waited for, so the
    // error belongs to finishPrintout.
    EXPECT_EQ(failureOf([&] { printer.finishPrintout(); }), error::kDeviceIoError);
    // The failed job is over: the next printout is a new one.
    ::setenv("KIVORAN_LPT1", "cat > /dev/null", 1);
    printer.selectPort("LPT1");
    printer.printText("y");
    EXPECT_EQ(failureOf([&] { printer.finishPrintout(); }), std::nullopt);
  }
}

TEST_F(PrinterPorts, ClosingAFailedCommandReportsItAndStillSelectsTheNewPort) {
  ::setenv("KIVORAN_LPT1", "cat > /dev/null; exit 3", 1);
  auto printer = channel();
  printer.selectPort("LPT1");
  printer.printText("x");
  // Selecting a port closes the old one, and here that means learning of exit status 3. The error
  // is thrown, yet the new selection holds, so the next output would go to LPT3.
  EXPECT_EQ(failureOf([&] { printer.selectPort("LPT3"); }), error::kDeviceIoError);
  EXPECT_FALSE(printer.isOpen());
  EXPECT_EQ(printer.port(), "LPT3");
}

// A command that stops reading must neither end the program by SIGPIPE nor
// be left behind as a zombie.
TEST_F(PrinterPorts, ACommandThatStopsReadingIsADeviceErrorAndLeavesNoChild) {
  ::setenv("KIVORAN_LPT3", "exit 0", 1);
  auto printer = channel();
  printer.selectPort("LPT3");
  // One mebibyte, where a Linux pipe takes 64 KiB by default. The write cannot end before the
  // command is gone, so the error must come from printText.
  const std::string page(1 << 20, 'x');  // more than a pipe holds
  EXPECT_EQ(failureOf([&] { printer.printText(page); }), error::kDeviceIoError);
  errno = 0;
  // With WNOHANG, waitpid returns 0 for a child still running and a process number for one it
  // reaps. A result of -1 with ECHILD means there is no child left.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD) << "a child is still there";
  sigset_t pending;
  sigpending(&pending);
  // If SIGPIPE is blocked during the write, it stays pending afterwards unless it is taken off,
  // and would strike when the signal is unblocked.
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "a SIGPIPE is left pending";
}

TEST_F(PrinterPorts, ACommandInheritsNoOtherOpenFile) {
  // Without O_CLOEXEC this descriptor stays open across exec unless the program closes it for the
  // command. The command looks for the same number in its own /proc/self/fd.
  const int leaky = ::open(folder_.path().c_str(), O_RDONLY);  // without O_CLOEXEC
  ASSERT_GE(leaky, 0);
  const auto out = folder_ / "fds.txt";
  ::setenv("KIVORAN_LPT1",
           ("cat > /dev/null; if [ -e /proc/self/fd/" + std::to_string(leaky) + " ]; then echo open > '" +
            out.string() + "'; else echo closed > '" + out.string() + "'; fi")
               .c_str(),
           1);
  auto printer = channel();
  printer.selectPort("LPT1");
  printer.printText("x");
  printer.finishPrintout();
  ::close(leaky);
  EXPECT_EQ(contents("fds.txt"), "closed\n");
}

TEST_F(PrinterPorts, AnEmptyCommandVariableLeavesThePortAFile) {
  ::setenv("KIVORAN_LPT1", "", 1);
  auto printer = channel();
  printer.selectPort("LPT1");
  printer.printText("x");
  // An empty value counts the same as a variable that is not set.
  EXPECT_EQ(contents("LPT1"), "x");
}

// A command that takes the printout into its pipe and ends without reading
// it has lost the printout: that is a printer fault, not a success.
TEST_F(PrinterPorts, ACommandThatEndsWithoutReadingEverythingIsADeviceError) {
  // Both commands end with status 0, so the status cannot give the loss away. The record is 27
  // bytes long: more than the 3 that head takes, and far less than a pipe holds.
  for (const char* command : {"exit 0", "head -c 3 > /dev/null"}) {
    SCOPED_TRACE(command);
    ::setenv("KIVORAN_LPT1", command, 1);
    auto printer = channel();
    printer.selectPort("LPT1");
    printRecord(printer, {{"Field #1", "Smith"}});
    EXPECT_EQ(failureOf([&] { printer.finishPrintout(); }), error::kDeviceIoError);
  }
}

// Whether a process has ended, or ends within a few seconds (a signal is
// delivered after kill() returns): gone, or a zombie its new parent has not
// reaped yet.
bool isGoneOrDead(pid_t pid) {
  // 300 tries with 10 ms between them, about 3 seconds in all.
  for (int tries = 0; tries < 300; ++tries) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold a ")", so the last one is taken.
    // The state letter comes two characters later, after a space.
    const std::size_t close = text.rfind(')');
    // Empty text means that the stat file could not be read, as happens when the process is gone.
    if (text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z'))
      return true;
    ::usleep(10'000);
  }
  return false;
}

// A hung command (a stuck print queue) must not hang the card file: every
// wait for it ends at the print time-out, as a device time-out, with the
// command and what it started ended and reaped.
TEST_F(PrinterPorts, ACommandThatDoesNotAnswerIsEndedAtTheTimeOut) {
  ::setenv("KIVORAN_PRINT_TIMEOUT", "0.5", 1);
  const auto pidFile = folder_ / "pid";
  // The size of the printout decides where the wait happens: 10 bytes fit into the pipe, so the
  // wait is for the command's end, while a mebibyte gets stuck in the write.
  struct Hang {
    const char* what;
    std::string command;
    std::size_t printout;
  };
  // The shell's child writes its own number, then waits.
  const std::string sleeper = "sleep 30 & echo $! > '" + pidFile.string() + "'; wait";
  // In the third case the shell ignores SIGTERM and its sleep inherits that, so a polite signal
  // ends neither of them.
  const Hang hangs[] = {
      {"never ends", "cat > /dev/null; " + sleeper, 10},
      {"never reads a long printout", sleeper, std::size_t{1} << 20},
      {"ignores SIGTERM", "trap '' TERM; cat > /dev/null; " + sleeper, 10},
  };
  for (const Hang& hang : hangs) {
    SCOPED_TRACE(hang.what);
    // A number left by the round before would otherwise be taken for this round's process.
    fs::remove(pidFile);
    ::setenv("KIVORAN_LPT1", hang.command.c_str(), 1);
    auto printer = channel();
    printer.selectPort("LPT1");
    // Both calls stand inside, as the time-out may strike in either: in printText for the long
    // printout, in finishPrintout for the short ones.
    const std::optional<int> failure = failureOf([&] {
      printer.printText(std::string(hang.printout, 'x'));
      printer.finishPrintout();
    });
    EXPECT_EQ(failure, error::kDeviceTimeout);
    errno = 0;
    // Covers the shell, which is this process's own child. The sleep is the shell's child and does
    // not show here, so it is looked up by its number below.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "a child is still there";
    // A busy machine may end the shell before it wrote the number: then
    // there is none to look for.
    if (const std::string pid = contents("pid"); !pid.empty()) {
      // The sleep would run for 30 seconds and this looks for about 3, so it cannot pass just
      // because the sleep came to its natural end.
      EXPECT_TRUE(isGoneOrDead(std::stoi(pid))) << "what the command started lives on";
    }
    ::setenv("KIVORAN_LPT1", "cat > /dev/null", 1);
    printer.selectPort("LPT1");
    printer.printText("y");
    EXPECT_EQ(failureOf([&] { printer.finishPrintout(); }), std::nullopt) << "the next printout is a new job";
  }
}

TEST(PrintTimeoutSetting, IsAPositiveNumberOfSecondsUpToADay) {
  using std::chrono::milliseconds;
  // The whole text has to be a number, so a unit after it or a space before it is refused. 86400
  // seconds is still accepted and 86401 is not. "0.0001" is a tenth of a millisecond and becomes 1
  // ms, not 0, which would leave no time at all. An exponent is allowed: "1e3" is 1000 seconds.
  const std::vector<std::pair<std::string, std::optional<milliseconds>>> cases = {
      {"10", milliseconds(10000)},  {"0.5", milliseconds(500)},
      {"2.25", milliseconds(2250)}, {"86400", milliseconds(86400000)},
      {"0.0001", milliseconds(1)},  {"", std::nullopt},
      {"0", std::nullopt},          {"-1", std::nullopt},
      {"86401", std::nullopt},      {"10s", std::nullopt},
      {" 10", std::nullopt},        {"nan", std::nullopt},
      {"inf", std::nullopt},        {"1e3", milliseconds(1000000)},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(parsePrintTimeout(text), expected) << '"' << text << '"';
}

}  // namespace
}  // namespace kivoran
