// The curses terminal on a pseudo-terminal of 80 x 25 (xterm-256color): what
// present() writes to the tty, the full redraws after a resize, a stop and
// the enlarge request, and inputPending(). The test's own stdin and stdout
// are the pseudo-terminal while the terminal exists, so each test checks only
// after finish().
#include "ui/ncurses_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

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

class NcursesTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* term = std::getenv("TERM");
    if (term != nullptr) savedTerm_ = term;
    setenv("TERM", "xterm-256color", 1);
    savedLocale_ = std::setlocale(LC_ALL, nullptr);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    std::fflush(stdout);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    try {
      terminal_.emplace();
    } catch (const std::exception& e) {
      setUpFailure_ = e.what();
    }
    if (terminal_) output();  // whatever curses sends on start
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
    close(savedIn_);
    close(savedOut_);
    close(slave_);
    close(master_);
    master_ = -1;
    std::setlocale(LC_ALL, savedLocale_.c_str());
    if (savedTerm_) {
      setenv("TERM", savedTerm_->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
    EXPECT_EQ(setUpFailure_, "");
  }

  // The bytes written to the tty since the last call.
  std::string output() {
    [[maybe_unused]] ssize_t ignored = write(STDOUT_FILENO, kMark.data(), kMark.size());
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < kMark.size() ||
           bytes.compare(bytes.size() - kMark.size(), kMark.size(), kMark) != 0) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 5000) <= 0) return bytes + "<the mark never came>";
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return bytes + "<read failed>";
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    bytes.resize(bytes.size() - kMark.size());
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
  int master_ = -1, slave_ = -1, savedIn_ = -1, savedOut_ = -1;
  std::optional<std::string> savedTerm_;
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

}  // namespace
}  // namespace kivoran::ui
