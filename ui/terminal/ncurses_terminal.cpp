// SPDX-License-Identifier: MIT
#include "ui/terminal/ncurses_terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/kd.h>
#endif

#include <langinfo.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "ui/screen/key_decoder.h"
#include "ui/screen/terminal_input.h"
#include "ui/terminal/description_keys.h"
#include "ui/terminal/ncurses_codes.h"
#include "ui/terminal/screen_writer.h"
#include "ui/terminal/signals.h"
#include "ui/terminal/terminal_families.h"

// Last, for setupterm(): it names every terminal capability as a macro, one of them "tone".
#include <term.h>
#undef tone

namespace kivoran::ui {

namespace {

const char* capability(const char* name) {
  const char* value = tigetstr(name);
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

std::atomic<bool> gInstanceActive{false};

bool localeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The request to enlarge a terminal of width x height, word-wrapped to its
// width; the sizes are never split, so the size needed always shows whole
// where the terminal is at least that phrase wide.
std::vector<std::string> enlargeRequestRows(int width, int height, int minimumColumns, int minimumRows) {
  const std::string needed = std::to_string(minimumColumns) + " x " + std::to_string(minimumRows);
  const std::string now = "(now " + std::to_string(width) + " x " + std::to_string(height) + ")";
  const std::string words[] = {"Please", "enlarge", "the", "terminal", "to", needed, "or", "more", now};
  const auto cells = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> rows(1);
  for (std::string word : words) {
    if (!rows.back().empty() && rows.back().size() + 1 + word.size() > cells) rows.emplace_back();
    if (!rows.back().empty()) rows.back() += ' ';
    while (word.size() > cells) {  // only in a terminal narrower than a word
      rows.back() += word.substr(0, cells);
      word.erase(0, cells);
      rows.emplace_back();
    }
    rows.back() += word;
  }
  return rows;
}

// ---------------------------------------------------------------------------
// The speaker of a Linux virtual console.

bool isVirtualConsole(int fd) {
#ifdef __linux__
  const char* name = ttyname(fd);
  if (name != nullptr) {
    std::string path = name;
    auto digitsAfter = [&](const std::string& prefix) {
      return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
             path.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
    };
    if (digitsAfter("/dev/tty") || digitsAfter("/dev/vc/")) return true;
  }
  int mode = 0;
  return ioctl(fd, KDGETMODE, &mode) == 0;
#else
  (void)fd;
  return false;
#endif
}

void sleepForTicks(double ticks) {
  double seconds = std::clamp(ticks / 18.2, 0.0, 10.0);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The terminal description curses is to use: TERM's, or the one that
// stands in for it (terminal_families.h), with the note that says so; or
// why no description can show the screen.
struct TerminalChoice {
  std::string type;
  std::string note;      // for standard error, when a stand-in is used
  std::string unusable;  // "" when the type can be used
};

enum class Description : std::uint8_t { kMissing, kUnaddressable, kUsable };

// Asks the terminal database before newterm(), which leaks when it fails.
Description describe(const std::string& type) {
  int databaseError = 0;
  if (setupterm(type.c_str(), STDOUT_FILENO, &databaseError) != OK)
    return databaseError == 1 ? Description::kUnaddressable : Description::kMissing;  // 1: hard copy
  const bool addressable = capability("cup") != nullptr;
  del_curterm(cur_term);
  return addressable ? Description::kUsable : Description::kUnaddressable;
}

TerminalChoice chooseTerminalType() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return {{}, {}, "TERM is not set"};
  TerminalChoice choice{term, {}, {}};
  const std::string named = "the terminal type \"" + choice.type + "\"";
  switch (describe(choice.type)) {
    case Description::kUsable: return choice;
    case Description::kUnaddressable: choice.unusable = named + " cannot place the cursor"; return choice;
    case Description::kMissing: break;
  }
  const std::optional<TerminalFamily> family = xtermLikeFamily(choice.type);
  const std::string standIn(kStandInTerminalType);
  if (!family || describe(standIn) != Description::kUsable) {
    choice.unusable = named + " is not known: its description is not installed (on Debian, the package " +
                      std::string(family ? family->package : kMostTerminalsPackage) +
                      " holds those of most terminals)";
    return choice;
  }
  choice.type = standIn;
  choice.note = "kivoran: " + named + " is not installed (on Debian, the package " +
                std::string(family->package) + " has it): drawing as " + standIn + "\n";
  return choice;
}

}  // namespace

// ---------------------------------------------------------------------------

struct NcursesTerminal::State {
  SCREEN* cursesScreen = nullptr;
  std::optional<ScreenWriter> writer;
  bool consoleSpeaker = false;
  bool hungUp = false;
  bool inputReadable = false;  // the last poll found bytes to read
  std::optional<TerminalInput> input;
  std::deque<Event> pending;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  std::int64_t elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
        .count();
  }
  static bool tooSmall() { return COLS < kMinimumColumns || LINES < kMinimumRows; }

  void showEnlargeRequest();
  void waitForInput();
  bool pollInput(int timeoutMs);
  bool eventDue() const { return terminal_signals::terminateRequested() || hungUp || !pending.empty(); }
  void readInput();
  bool readBytes();
  void takeNewSize();
  void queueInput(const std::vector<Event>& events);
  void queue(Event event);
  Event waitUntilLargeEnough();
};

void NcursesTerminal::State::showEnlargeRequest() {
  terminal_signals::writeToTerminal(
      writer->message(enlargeRequestRows(COLS, LINES, kMinimumColumns, kMinimumRows), LINES, COLS));
}

// Sleep until input arrives, a signal wakes us, or a waiting Esc is due.
void NcursesTerminal::State::waitForInput() {
  int timeout = -1;
  if (std::optional<std::int64_t> due = input->deadline()) {
    timeout = static_cast<int>(std::clamp<std::int64_t>(*due - elapsedMs(), 0, 60'000));
  }
  pollInput(timeout);
}

// True when input or a signal's wake-up arrived within the timeout (0: now).
bool NcursesTerminal::State::pollInput(int timeoutMs) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_signals::wakeFd(), POLLIN, 0}};
  inputReadable = false;
  if (poll(fds, 2, timeoutMs) <= 0) return false;
  if (fds[1].revents & POLLIN) terminal_signals::drainWakeups();
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp = true;
  inputReadable = (fds[0].revents & POLLIN) != 0;
  return true;
}

// Take what the terminal has sent and what the signals noted, without
// waiting: the tty gives whatever bytes are there to one read (raw mode,
// at least one byte), and only after poll found some.
void NcursesTerminal::State::readInput() {
  if (terminal_signals::takeContinued()) {
    writer->forget();  // the shell had the screen
    queue(ResizeEvent{});
  }
  if (terminal_signals::takeResized()) takeNewSize();
  while (inputReadable && readBytes()) pollInput(0);
  inputReadable = false;
  queueInput(input->expire(elapsedMs()));
}

// One read; true when it filled the buffer, so that more may be waiting.
bool NcursesTerminal::State::readBytes() {
  char buffer[4096];
  ssize_t n = -1;
  do {
    n = read(STDIN_FILENO, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    // The end of the input, or the terminal is gone.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) hungUp = true;
    return false;
  }
  queueInput(input->feed(std::string_view(buffer, static_cast<std::size_t>(n)), elapsedMs()));
  return static_cast<std::size_t>(n) == sizeof buffer;
}

// The size the terminal now has, for LINES and COLS, asked of the first
// standard stream that is the tty; the screen is drawn afresh.
void NcursesTerminal::State::takeNewSize() {
  for (int fd : {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) continue;
    resize_term(size.ws_row, size.ws_col);
    break;
  }
  writer->forget();
  queue(ResizeEvent{});
}

// Keys as they come; a click or a turn of the wheel only on the columns of
// the screen. Ctrl+Z is the terminal's suspend key, which the raw mode
// hands over as a key: it stops the program there and then, as the
// terminal itself would (the keys read after it wait for the program to
// continue), and goes no further.
void NcursesTerminal::State::queueInput(const std::vector<Event>& events) {
  for (const Event& event : events) {
    if (const auto* k = std::get_if<KeyEvent>(&event); k && *k == ctrl('z')) {
      terminal_signals::suspend();
      continue;
    }
    const auto* click = std::get_if<MouseEvent>(&event);
    const auto* wheel = std::get_if<WheelEvent>(&event);
    const int column = click ? click->column : wheel ? wheel->column : 0;
    if (column < CellScreen::kColumns) pending.push_back(event);
  }
}

// A click or a resize settles a waiting Esc first; resizes in a row become one.
void NcursesTerminal::State::queue(Event event) {
  queueInput(input->flush());
  bool resize = std::holds_alternative<ResizeEvent>(event);
  if (resize && !pending.empty() && std::holds_alternative<ResizeEvent>(pending.back())) return;
  pending.push_back(event);
}

// Show the enlarge request and let only a terminate request and Alt+X, which
// ends the program as Exit does on the form, through until the terminal is
// large enough again; other input is dropped. Keys are read as anywhere else,
// so an Alt+X split over reads is still one.
Event NcursesTerminal::State::waitUntilLargeEnough() {
  for (;;) {
    const bool exitPressed = std::ranges::any_of(pending, [](const Event& event) {
      const auto* k = std::get_if<KeyEvent>(&event);
      return k && *k == alt('x');
    });
    pending.clear();
    if (exitPressed || terminal_signals::terminateRequested() || hungUp) return TerminateEvent{};
    if (!tooSmall()) {
      input->flush();
      writer->forget();
      return ResizeEvent{std::max(LINES, kMinimumRows)};
    }
    showEnlargeRequest();
    waitForInput();
    readInput();
  }
}

// ---------------------------------------------------------------------------

namespace {

// Raw keys without echo or signal characters, so that Ctrl+C, Ctrl+S and the
// like arrive as keys; eight-bit bytes; the keypad in the mode its
// description's sequences are for; left mouse presses reported. The bytes
// are read by TerminalInput, never by curses.
void setInputModes() {
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED, nullptr);
  mouseinterval(0);
}

}  // namespace

NcursesTerminal::NcursesTerminal() {
  if (gInstanceActive.exchange(true))
    throw Failure(error::kDeviceUnavailable, "The terminal is in use already");
  // Of the user's locale only the character set (curses' wide characters,
  // wcwidth) and the language of the system's error texts (strerror, in
  // failure messages) are read; the other categories would only cost their
  // files at every start.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  auto state = std::make_unique<State>();
  terminal_signals::saveShellModes(isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO);
  try {
    terminal_signals::installBeforeStart();
  } catch (...) {
    gInstanceActive = false;
    throw;
  }

  const TerminalChoice terminal = chooseTerminalType();
  std::string unusable = terminal.unusable;
  if (unusable.empty() && !terminal.note.empty()) std::fputs(terminal.note.c_str(), stderr);
  state->cursesScreen = unusable.empty() ? newterm(terminal.type.c_str(), stdout, stdin) : nullptr;
  if (state->cursesScreen == nullptr) {
    terminal_signals::uninstall();
    gInstanceActive = false;
    if (unusable.empty()) unusable = "curses could not set it up";
    throw Failure(error::kDeviceUnavailable, "Cannot start the terminal: " + unusable);
  }
  set_term(state->cursesScreen);
  setInputModes();
  // Curses sends its set-up (the alternate screen, keypad and mouse modes)
  // with its first refresh; stdscr is never touched after it.
  refresh();
  terminal_signals::writeToTerminal(kBracketedPasteOn);
  terminal_signals::saveProgramModes();
  state->writer.emplace(terminalCodes(localeIsUtf8(), coloursWanted(std::getenv("NO_COLOR"))));
  state->input.emplace(descriptionKeySequences());
  state->consoleSpeaker = isVirtualConsole(STDIN_FILENO);
  terminal_signals::setRestoreBytes(restoreBytes());
  terminal_signals::setResumeBytes(resumeBytes());
  terminal_signals::installAfterStart();
  terminal_signals::armRestore();
  state_ = std::move(state);
}

NcursesTerminal::~NcursesTerminal() {
  terminal_signals::disarmRestore();
  terminal_signals::writeToTerminal(state_->writer->leave() + std::string(kBracketedPasteOff));
  mousemask(0, nullptr);
  endwin();
  delscreen(state_->cursesScreen);
  terminal_signals::uninstall();
  gInstanceActive = false;
}

void NcursesTerminal::emergencyRestore() { terminal_signals::emergencyRestore(); }

int NcursesTerminal::rows() const { return std::max(LINES, kMinimumRows); }

void NcursesTerminal::present(const CellScreen& screen) {
  State& s = *state_;
  if (State::tooSmall()) {
    s.showEnlargeRequest();
    return;
  }
  terminal_signals::writeToTerminal(s.writer->update(screen, LINES, COLS));
}

Event NcursesTerminal::nextEvent() {
  State& s = *state_;
  for (;;) {
    if (terminal_signals::terminateRequested() || s.hungUp) return TerminateEvent{};
    if (State::tooSmall()) return s.waitUntilLargeEnough();
    if (!s.pending.empty()) {
      Event event = s.pending.front();
      s.pending.pop_front();
      if (std::holds_alternative<ResizeEvent>(event)) return ResizeEvent{rows()};
      return event;
    }
    s.waitForInput();
    s.readInput();
  }
}

bool NcursesTerminal::inputPending() {
  State& s = *state_;
  if (s.eventDue()) return true;
  // Readable input is taken now, so that the answer is whether it makes an
  // event; so is an Esc whose wait for a following key is over.
  std::optional<std::int64_t> escDue = s.input->deadline();
  if (!s.pollInput(0) && !(escDue && *escDue <= s.elapsedMs())) return false;
  s.readInput();
  return s.eventDue();
}

void NcursesTerminal::tone(int hertz, double ticks) {
#ifdef __linux__
  // The console's tone generator counts down from 1193180 Hz in 16 bits.
  constexpr int kClockHz = 1193180;
  if (state_->consoleSpeaker && hertz > kClockHz / 65536 &&
      ioctl(STDIN_FILENO, KIOCSOUND, kClockHz / hertz) == 0) {
    sleepForTicks(ticks);
    ioctl(STDIN_FILENO, KIOCSOUND, 0);
    return;
  }
#endif
  (void)ticks;
  beep();
}

}  // namespace kivoran::ui
