// SPDX-License-Identifier: MIT
// The curses terminal on a pseudo-terminal of 80 x 25 (xterm-256color unless
// a test says otherwise, a UTF-8 locale): what present() writes to the tty,
// in how many writes, the full redraws after a resize, a stop and the
// enlarge request, the colours of each kind of terminal, and
// inputPending(). The test's own stdin and stdout are the pseudo-terminal
// while the terminal exists, so each test checks only after finish().
#include "ui/terminal/ncurses_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kivoran::ui {
namespace {

// Written to the tty after a step: the bytes before it are the step's.
constexpr std::string_view kMark = "\033_kivoran-test-mark\033\\";

// Control bytes as \ooo, for failure messages.
std::string visible(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      text += static_cast<char>(c);
    } else {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      text += octal;
    }
  }
  return text;
}

CellScreen sampleScreen(int rows = 25) {
  CellScreen screen(rows);
  for (int row = 0; row < rows; row += 3) {
    std::string text = "Row " + std::to_string(row) + " of the sample screen";
    for (std::size_t i = 0; i < text.size(); ++i) {
      screen.put(row, 5 + static_cast<int>(i), static_cast<char32_t>(text[i]), attribute(kBlue, kYellow));
    }
  }
  return screen;
}

// An environment variable set for a test and put back after it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

class NcursesTerminalTest : public ::testing::Test {
 protected:
  // What a test may choose before the terminal starts.
  virtual const char* terminalType() const { return "xterm-256color"; }
  virtual const char* locale() const { return "C.UTF-8"; }
  // NO_COLOR as the terminal starts: empty, colours on, whatever the
  // environment the tests run in says.
  virtual const char* noColor() const { return ""; }
  // stdout a packet socket instead of the tty, so that each write() the
  // terminal makes arrives as one packet (curses then keeps the tty modes
  // on stderr, which stays the tty).
  virtual bool countWrites() const { return false; }

  void SetUp() override {
    term_.emplace("TERM", terminalType());
    localeVariable_.emplace("LC_ALL", locale());
    noColor_.emplace("NO_COLOR", noColor());
    savedLocale_ = std::setlocale(LC_ALL, nullptr);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    int packets[2] = {-1, -1};
    if (countWrites()) {
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, packets), 0);
      packetReader_ = packets[0];
    }
    std::fflush(stdout);
    std::fflush(stderr);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    savedError_ = dup(STDERR_FILENO);
    dup2(slave_, STDIN_FILENO);
    dup2(countWrites() ? packets[1] : slave_, STDOUT_FILENO);
    if (countWrites()) {
      dup2(slave_, STDERR_FILENO);
      close(packets[1]);
    }
    try {
      terminal_.emplace();
    } catch (const std::exception& e) {
      setUpFailure_ = e.what();
    }
    if (terminal_) writes();  // whatever curses sends on start
  }

  void TearDown() override { finish(); }

  // Ends the terminal and gives the test its stdin and stdout back, so that
  // failures can be reported; before the checks.
  void finish() {
    if (master_ < 0) return;
    terminal_.reset();
    std::fflush(stdout);
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    dup2(savedError_, STDERR_FILENO);
    for (int fd : {savedIn_, savedOut_, savedError_, slave_, master_, packetReader_}) {
      if (fd >= 0) close(fd);
    }
    master_ = -1;
    std::setlocale(LC_ALL, savedLocale_.c_str());
    localeVariable_.reset();
    term_.reset();
    EXPECT_EQ(setUpFailure_, "");
  }

  // The bytes written to the tty since the last call, one string per write()
  // where the test counts writes, else all in one.
  std::vector<std::string> writes() {
    [[maybe_unused]] ssize_t ignored = write(STDOUT_FILENO, kMark.data(), kMark.size());
    int from = countWrites() ? packetReader_ : master_;
    std::vector<std::string> packets;
    std::string bytes;
    char buffer[65536];
    for (;;) {
      if (!countWrites() && bytes.size() >= kMark.size() &&
          bytes.compare(bytes.size() - kMark.size(), kMark.size(), kMark) == 0) {
        bytes.resize(bytes.size() - kMark.size());
        return {bytes};
      }
      pollfd fd{from, POLLIN, 0};
      if (poll(&fd, 1, 5000) <= 0) return {bytes + "<the mark never came>"};
      ssize_t n = read(from, buffer, sizeof buffer);
      if (n <= 0) return {bytes + "<read failed>"};
      if (!countWrites()) {
        bytes.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      std::string packet(buffer, static_cast<std::size_t>(n));
      if (packet == kMark) return packets;
      packets.push_back(packet);
    }
  }
  std::string output() {
    std::string bytes;
    for (const std::string& packet : writes()) bytes += packet;
    return bytes;
  }

  // Types bytes as the user would and waits until the terminal can read them.
  void type(std::string_view bytes) {
    [[maybe_unused]] ssize_t ignored = write(master_, bytes.data(), bytes.size());
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    poll(&fd, 1, 5000);
  }

  // The terminal takes a new size, as a terminal window does when dragged.
  void resizeTo(int columns, int rows) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
    std::raise(SIGWINCH);  // the tty is not the test's controlling one, so nobody else sends it
  }

  std::optional<NcursesTerminal> terminal_;

 private:
  std::optional<ScopedEnvironment> term_, localeVariable_, noColor_;
  int master_ = -1, slave_ = -1, packetReader_ = -1, savedIn_ = -1, savedOut_ = -1, savedError_ = -1;
  std::string savedLocale_;
  std::string setUpFailure_;
};

TEST_F(NcursesTerminalTest, PresentWritesOnlyWhatChanged) {
  if (!terminal_) return;
  CellScreen screen = sampleScreen();
  terminal_->present(screen);
  std::string first = output();
  terminal_->present(screen);
  std::string unchanged = output();
  screen.put(10, 40, U'Z', attribute(kBlue, kYellow));
  terminal_->present(screen);
  std::string oneCell = output();
  screen.setCursor(4, 7);
  terminal_->present(screen);
  std::string cursorShown = output();

  finish();

  EXPECT_NE(first.find("Row 24 of the sample screen"), std::string::npos) << visible(first);
  EXPECT_EQ(visible(unchanged), "");
  EXPECT_NE(oneCell.find('Z'), std::string::npos) << visible(oneCell);
  EXPECT_LE(oneCell.size(), 64u) << visible(oneCell);
  EXPECT_EQ(cursorShown.find("Row"), std::string::npos) << visible(cursorShown);
  EXPECT_LE(cursorShown.size(), 24u) << visible(cursorShown);
}

TEST_F(NcursesTerminalTest, RedrawsEverythingAfterAResizeAndAfterAStop) {
  if (!terminal_) return;
  terminal_->present(sampleScreen());
  output();

  resizeTo(80, 30);
  Event resized = terminal_->nextEvent();
  terminal_->present(sampleScreen(30));
  std::string afterResize = output();

  std::raise(SIGCONT);
  Event continued = terminal_->nextEvent();
  terminal_->present(sampleScreen(30));
  std::string afterContinue = output();

  finish();

  EXPECT_EQ(resized, Event(ResizeEvent{30}));
  EXPECT_NE(afterResize.find("Row 0 of the sample screen"), std::string::npos) << visible(afterResize);
  EXPECT_NE(afterResize.find("Row 27 of the sample screen"), std::string::npos) << visible(afterResize);
  EXPECT_EQ(continued, Event(ResizeEvent{30}));
  EXPECT_NE(afterContinue.find("Row 0 of the sample screen"), std::string::npos) << visible(afterContinue);
  EXPECT_NE(afterContinue.find("Row 27 of the sample screen"), std::string::npos) << visible(afterContinue);
}

TEST_F(NcursesTerminalTest, RedrawsEverythingAfterTheEnlargeRequest) {
  if (!terminal_) return;
  terminal_->present(sampleScreen());
  output();

  resizeTo(70, 20);
  bool pendingAfterShrink = terminal_->inputPending();
  terminal_->present(sampleScreen());
  std::string request = output();
  resizeTo(80, 25);
  Event enlarged = terminal_->nextEvent();
  terminal_->present(sampleScreen());
  std::string afterRequest = output();

  finish();

  EXPECT_TRUE(pendingAfterShrink);
  EXPECT_NE(request.find("Please enlarge the terminal"), std::string::npos) << visible(request);
  EXPECT_EQ(enlarged, Event(ResizeEvent{25}));
  EXPECT_NE(afterRequest.find("Row 0 of the sample screen"), std::string::npos) << visible(afterRequest);
  EXPECT_NE(afterRequest.find("Row 24 of the sample screen"), std::string::npos) << visible(afterRequest);
}

// While the enlarge request shows, Alt+X ends the program as Exit does, and
// other keys are dropped. Should the wait not end, the terminal is enlarged
// after a few seconds, so that the test fails instead of hanging.
TEST_F(NcursesTerminalTest, AltXEndsTheProgramWhileTheTerminalIsTooSmall) {
  if (!terminal_) return;
  terminal_->present(sampleScreen());
  output();
  resizeTo(70, 20);
  terminal_->inputPending();  // takes the new size
  type("x\033");
  terminal_->inputPending();  // reads them: the Esc waits
  type("x");                  // Alt+X, its bytes in two reads
  std::mutex mutex;
  std::condition_variable_any answered;
  std::jthread enlarger([&](std::stop_token stop) {
    std::unique_lock lock(mutex);
    if (!answered.wait_for(lock, stop, std::chrono::seconds(3), [] { return false; })) resizeTo(80, 25);
  });
  Event event = terminal_->nextEvent();
  enlarger.request_stop();
  enlarger.join();

  finish();

  EXPECT_EQ(event, Event(TerminateEvent{}));
}

TEST_F(NcursesTerminalTest, InputPendingCountsOnlyWhatMakesAnEvent) {
  if (!terminal_) return;
  terminal_->present(sampleScreen());
  bool pendingAtRest = terminal_->inputPending();
  type("x");
  bool pendingAfterKey = terminal_->inputPending();
  Event typed = terminal_->nextEvent();
  bool pendingAfterReading = terminal_->inputPending();
  type("\033[<0;10;5m");  // a release of the left button: no event
  bool pendingAfterRelease = terminal_->inputPending();
  std::raise(SIGTERM);
  bool pendingAfterTerminate = terminal_->inputPending();
  Event terminated = terminal_->nextEvent();

  finish();

  EXPECT_FALSE(pendingAtRest);
  EXPECT_TRUE(pendingAfterKey);
  EXPECT_EQ(typed, Event(character(U'x')));
  EXPECT_FALSE(pendingAfterReading);
  EXPECT_FALSE(pendingAfterRelease);
  EXPECT_TRUE(pendingAfterTerminate);
  EXPECT_EQ(terminated, Event(TerminateEvent{}));
}

// What the terminal sends, read as the description and xterm say: keys of
// the description (xterm's, here), modified keys, clicks on the screen's
// columns only, UTF-8 characters, and a sequence that arrives in two reads.
TEST_F(NcursesTerminalTest, ReadsKeysAndClicksAsTheTerminalSendsThem) {
  if (!terminal_) return;
  terminal_->present(sampleScreen());
  std::vector<Event> events;
  for (std::string_view bytes :
       {"\033OA", "\033[15~", "\033[1;5B", "\033[<0;10;5M", "\033[<0;81;5M\303\251", "\033["}) {
    type(bytes);
    while (terminal_->inputPending()) events.push_back(terminal_->nextEvent());
  }
  type("6~");
  events.push_back(terminal_->nextEvent());

  finish();

  const std::vector<Event> expected = {key(Key::Up),     key(Key::F5),         KeyEvent{Key::Down, 0, true},
                                       MouseEvent{4, 9}, character(U'\u00e9'), key(Key::PageDown)};
  EXPECT_EQ(events, expected);
}

// The wheel as xterm reports it (buttons 64 and 65), on the screen's
// columns only, like a click.
TEST_F(NcursesTerminalTest, ReadsTheWheelOnTheScreensColumns) {
  if (!terminal_) return;
  terminal_->present(sampleScreen());
  std::vector<Event> events;
  type("\033[<64;10;5M\033[<65;81;5M\033[<65;1;2M");
  while (terminal_->inputPending()) events.push_back(terminal_->nextEvent());

  finish();

  const std::vector<Event> expected = {WheelEvent{4, 9, -1}, WheelEvent{1, 0, +1}};
  EXPECT_EQ(events, expected);
}

// ---------------------------------------------------------------------------
// What goes out, write by write.

class NcursesTerminalWritesTest : public NcursesTerminalTest {
 protected:
  bool countWrites() const override { return true; }
};

TEST_F(NcursesTerminalWritesTest, EachPresentIsOneWriteAndAnUnchangedOneNone) {
  if (!terminal_) return;
  CellScreen screen = sampleScreen();
  terminal_->present(screen);
  std::vector<std::string> whole = writes();
  terminal_->present(screen);
  std::vector<std::string> unchanged = writes();
  for (int row = 3; row < 9; ++row) screen.put(row, 40, U'Z', attribute(kBlue, kYellow));
  screen.setCursor(4, 7);
  terminal_->present(screen);
  std::vector<std::string> sixRows = writes();
  resizeTo(80, 30);
  terminal_->nextEvent();
  terminal_->present(sampleScreen(30));
  std::vector<std::string> afterResize = writes();

  finish();

  EXPECT_EQ(whole.size(), 1u);
  EXPECT_EQ(unchanged.size(), 0u);
  ASSERT_EQ(sixRows.size(), 1u);
  EXPECT_EQ(std::count(sixRows[0].begin(), sixRows[0].end(), 'Z'), 6) << visible(sixRows[0]);
  ASSERT_EQ(afterResize.size(), 1u);
  EXPECT_NE(afterResize[0].find("Row 27 of the sample screen"), std::string::npos) << visible(afterResize[0]);
}

// ---------------------------------------------------------------------------
// Characters.

CellScreen wideAndCombiningScreen() {
  CellScreen screen;
  const std::u32string wide = U"漢字";
  for (std::size_t i = 0; i < wide.size(); ++i) {
    screen.put(3, 10 + 2 * static_cast<int>(i), wide[i], attribute(kBlack, kLightGrey));
    screen.put(3, 11 + 2 * static_cast<int>(i), kWideRightHalf, attribute(kBlack, kLightGrey));
  }
  screen.put(3, 14, U'X', attribute(kBlack, kLightGrey));
  const std::u32string jose = U"Jose";
  for (std::size_t i = 0; i < jose.size(); ++i)
    screen.put(4, 10 + static_cast<int>(i), jose[i], attribute(kBlack, kLightGrey));
  screen.addMark(4, 13, U'\u0301');
  screen.put(4, 14, U'X', attribute(kBlack, kLightGrey));
  screen.put(5, 10, U'\u2500', attribute(kBlack, kLightGrey));
  return screen;
}

TEST_F(NcursesTerminalTest, WideAndCombiningCharactersGoOutAsUtf8WithTheCellsAfterThemInPlace) {
  if (!terminal_) return;
  terminal_->present(wideAndCombiningScreen());
  std::string bytes = output();

  finish();

  // Each wide character once, each X addressed at its own cell (row 4 and
  // 5, column 15 as the terminal counts).
  EXPECT_NE(bytes.find("\u6F22\033[4;13H\u5B57\033[4;15HX"), std::string::npos) << visible(bytes);
  EXPECT_NE(bytes.find("Jose\u0301\033[5;15HX"), std::string::npos) << visible(bytes);
  EXPECT_NE(bytes.find("\u2500"), std::string::npos) << visible(bytes);
}

class NcursesTerminalWithoutUtf8Test : public NcursesTerminalTest {
 protected:
  const char* locale() const override { return "C"; }
};

TEST_F(NcursesTerminalWithoutUtf8Test, LinesUseTheAlternateSetAndWideCharactersQuestionMarks) {
  if (!terminal_) return;
  terminal_->present(wideAndCombiningScreen());
  std::string bytes = output();

  finish();

  EXPECT_NE(bytes.find("?"
                       "?\033[4;13H?"
                       "?\033[4;15HX"),
            std::string::npos)
      << visible(bytes);
  EXPECT_NE(bytes.find("Jose\033[5;15HX"), std::string::npos) << visible(bytes);
  EXPECT_NE(bytes.find("\033(0q"), std::string::npos) << visible(bytes);
  EXPECT_EQ(bytes.find('\xE2'), std::string::npos) << "no UTF-8: " << visible(bytes);
}

// ---------------------------------------------------------------------------
// Colours: white on blue on each kind of terminal.

struct ColourCase {
  const char* term;
  std::vector<std::string> sequences;  // each must be in the output
  const char* noColor = "";
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.term; }

class NcursesTerminalColourTest : public NcursesTerminalTest,
                                  public ::testing::WithParamInterface<ColourCase> {
 protected:
  const char* terminalType() const override { return GetParam().term; }
  const char* noColor() const override { return GetParam().noColor; }
};

TEST_P(NcursesTerminalColourTest, WhiteOnBlue) {
  if (!terminal_) return;
  CellScreen screen;
  for (int column = 0; column < 5; ++column) screen.put(2, column, U'W', attribute(kBlue, kWhite));
  terminal_->present(screen);
  std::string bytes = output();

  finish();

  for (const std::string& sequence : GetParam().sequences) {
    EXPECT_NE(bytes.find(sequence), std::string::npos) << visible(sequence) << " in " << visible(bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, NcursesTerminalColourTest,
                         ::testing::Values(
                             // The fixed xterm colours: white 231, blue 19, not the themable slots 15 and 4.
                             ColourCase{"xterm-256color", {"\033[38;5;231;48;5;19mWWWWW"}},
                             ColourCase{"tmux-256color", {"\033[38;5;231;48;5;19mWWWWW"}},
                             // 88 colours: the 16 slots.
                             ColourCase{"rxvt-unicode", {"\033[38;5;15;48;5;4mWWWWW"}},
                             // 8 colours: white as bold light grey.
                             ColourCase{"xterm", {"\033[1m", "\033[37;44mWWWWW"}},
                             // No colours: blue as reverse video, white as bold.
                             ColourCase{"xterm-mono", {"\033[1m", "\033[7mWWWWW"}},
                             // NO_COLOR set: the same on a terminal that has colours.
                             ColourCase{"xterm-256color", {"\033[1m", "\033[7mWWWWW"}, "1"}),
                         [](const ::testing::TestParamInfo<ColourCase>& param) {
                           std::string name = param.param.term;
                           if (*param.param.noColor != '\0') name += "-NO_COLOR";
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// ---------------------------------------------------------------------------
// The smallest terminal.

TEST_F(NcursesTerminalTest, EightyByTwentyFourIsLargeEnough) {
  if (!terminal_) return;
  resizeTo(80, 24);
  Event resized = terminal_->nextEvent();
  int rows = terminal_->rows();
  terminal_->present(sampleScreen(24));
  std::string bytes = output();

  finish();

  EXPECT_EQ(resized, Event(ResizeEvent{24}));
  EXPECT_EQ(rows, 24);
  EXPECT_EQ(bytes.find("enlarge"), std::string::npos) << visible(bytes);
  EXPECT_NE(bytes.find("Row 21 of the sample screen"), std::string::npos) << visible(bytes);
}

struct TooSmallCase {
  int columns, rows;
  std::string request;  // as it must be in the output, rows and all
};
void PrintTo(const TooSmallCase& c, std::ostream* os) { *os << c.columns << " x " << c.rows; }

class NcursesTerminalTooSmallTest : public NcursesTerminalTest,
                                    public ::testing::WithParamInterface<TooSmallCase> {};

TEST_P(NcursesTerminalTooSmallTest, TheEnlargeRequestWrapsAndAlwaysShowsTheSizeNeeded) {
  if (!terminal_) return;
  resizeTo(GetParam().columns, GetParam().rows);
  terminal_->inputPending();  // takes the new size
  terminal_->present(sampleScreen());
  std::string bytes = output();

  finish();

  EXPECT_NE(bytes.find(GetParam().request), std::string::npos) << visible(bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, NcursesTerminalTooSmallTest,
    ::testing::Values(
        TooSmallCase{79, 24, "\033[1;1HPlease enlarge the terminal to 80 x 24 or more (now 79 x 24)"},
        TooSmallCase{80, 23, "\033[1;1HPlease enlarge the terminal to 80 x 24 or more (now 80 x 23)"},
        TooSmallCase{40, 20, "\033[1;1HPlease enlarge the terminal to 80 x 24\033[2;1Hor more (now 40 x 20)"},
        TooSmallCase{
            20, 20,
            "\033[1;1HPlease enlarge the\033[2;1Hterminal to 80 x 24\033[3;1Hor more\033[4;1H(now 20 x 20)"}),
    [](const ::testing::TestParamInfo<TooSmallCase>& param) {
      return std::to_string(param.param.columns) + "x" + std::to_string(param.param.rows);
    });

}  // namespace
}  // namespace kivoran::ui
