#include "ui/ncurses_terminal.h"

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

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <langinfo.h>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/failure.h"
#include "ui/key_decoder.h"
#include "ui/ncurses_keys.h"
#include "ui/ncurses_signals.h"

// Last, for setupterm(): it names every terminal capability as a macro, one of them "tone".
#include <term.h>
#undef tone

namespace kivoran::ui {

namespace {

const char* capability(const char* name) {
  const char* value = tigetstr(name);
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

void appendCapability(std::string& bytes, const char* text) {
  if (text == nullptr) return;
  std::size_t length = std::strlen(text);
  if (bytes.size() + length <= terminal_signals::kRestoreBytesCapacity) bytes.append(text, length);
}

// The bytes that undo what curses set up: mouse reports, keypad mode,
// attributes, the hidden cursor and the alternate screen.
std::string restoreBytes() {
  std::string bytes;
  if (capability("kmous") != nullptr) appendCapability(bytes, "\033[?1000l\033[?1006l");
  appendCapability(bytes, capability("rmkx"));
  appendCapability(bytes, capability("sgr0"));
  appendCapability(bytes, capability("cnorm"));
  const char* leaveAlternate = capability("rmcup");
  appendCapability(bytes, leaveAlternate != nullptr ? leaveAlternate : "\r\n");
  return bytes;
}

std::atomic<bool> gInstanceActive{false};

// ---------------------------------------------------------------------------
// Colours.

// The PC palette in the terminal's colour numbers: PC 1 blue is curses 4, and so on.
constexpr short kCursesColour[16] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE,
                                     8,           12,            10,           14,
                                     9,           13,            11,           15};

enum class ColourMode { Sixteen, Eight, Monochrome };

struct CellStyle {
  attr_t attrs = A_NORMAL;
  short pair = 0;
};

// ---------------------------------------------------------------------------
// Keys the terminal library decodes.

// Modified cursor keys (Ctrl+Up and the like) get key codes only at run time,
// from the extended capabilities kUP5, kLFT3 ... of the terminal description.
std::unordered_map<int, KeyEvent> modifiedCursorKeys() {
  struct Named {
    const char* capability;
    Key key;
  };
  static constexpr Named kNames[] = {{"kUP", Key::Up},     {"kDN", Key::Down},     {"kLFT", Key::Left},
                                     {"kRIT", Key::Right}, {"kHOM", Key::Home},    {"kEND", Key::End},
                                     {"kPRV", Key::PageUp}, {"kNXT", Key::PageDown}, {"kDC", Key::Delete},
                                     {"kIC", Key::Insert}};
  std::unordered_map<int, KeyEvent> keys;
  for (const Named& named : kNames) {
    for (int modifier = 2; modifier <= 8; ++modifier) {
      std::string name = named.capability + (modifier == 2 ? std::string() : std::to_string(modifier));
      const char* sequence = capability(name.c_str());
      int code = sequence != nullptr ? key_defined(sequence) : 0;
      if (code > 0) keys[code] = withModifierNumber(named.key, modifier);
    }
  }
  return keys;
}

// ---------------------------------------------------------------------------
// Characters.

// Line and block characters as the terminal's alternate character set, for a
// locale that cannot show them as Unicode (double lines become single ones:
// the alternate set has no others).
const cchar_t* alternateCharacter(char32_t ch) {
  switch (ch) {
    case U'\u2500': return WACS_HLINE;
    case U'\u2502': return WACS_VLINE;
    case U'\u250C': return WACS_ULCORNER;
    case U'\u2510': return WACS_URCORNER;
    case U'\u2514': return WACS_LLCORNER;
    case U'\u2518': return WACS_LRCORNER;
    case U'\u251C': return WACS_LTEE;
    case U'\u2524': return WACS_RTEE;
    case U'\u252C': return WACS_TTEE;
    case U'\u2534': return WACS_BTEE;
    case U'\u253C': return WACS_PLUS;
    case U'\u2550': return WACS_HLINE;
    case U'\u2551': return WACS_VLINE;
    case U'\u2554': return WACS_ULCORNER;
    case U'\u2557': return WACS_URCORNER;
    case U'\u255A': return WACS_LLCORNER;
    case U'\u255D': return WACS_LRCORNER;
    case U'\u2560': return WACS_LTEE;
    case U'\u2563': return WACS_RTEE;
    case U'\u2566': return WACS_TTEE;
    case U'\u2569': return WACS_BTEE;
    case U'\u256C': return WACS_PLUS;
    case U'\u2591': case U'\u2592': case U'\u2593': return WACS_CKBOARD;
    case U'\u2588': case U'\u2580': case U'\u2584': case U'\u258C': case U'\u2590': case U'\u25A0':
      return WACS_BLOCK;
    case U'\u25BA': case U'\u25B6': return WACS_RARROW;
    case U'\u25C4': case U'\u25C0': return WACS_LARROW;
    case U'\u25B2': return WACS_UARROW;
    case U'\u25BC': return WACS_DARROW;
    case U'\u00B7': case U'\u2022': return WACS_BULLET;
    case U'\u00B0': return WACS_DEGREE;
    default: return nullptr;
  }
}

// A character that takes exactly one cell, or '?' for one that does not
// (controls, combining marks, double-width characters would shift the row).
wchar_t singleCellCharacter(char32_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<wchar_t>(ch);
  if (ch == U'\u221A' && MB_CUR_MAX == 1) return L'v';  // the check mark without Unicode
  auto wide = static_cast<wchar_t>(ch);
  return ch > 127 && ch <= 0x10FFFF && wcwidth(wide) == 1 ? wide : L'?';
}

bool localeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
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

// Why the terminal named by TERM cannot show the screen, or "" when it can.
// Asks the terminal database before newterm(), which leaks when it fails.
std::string unusableTerminalReason() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set";
  int databaseError = 0;
  if (setupterm(term, STDOUT_FILENO, &databaseError) != OK) {
    return std::string("the terminal type \"") + term + "\" is not known";
  }
  bool addressable = capability("cup") != nullptr;
  del_curterm(cur_term);
  if (!addressable) return std::string("the terminal type \"") + term + "\" cannot place the cursor";
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------

struct NcursesTerminal::State {
  SCREEN* cursesScreen = nullptr;
  ColourMode colourMode = ColourMode::Monochrome;
  std::array<std::optional<CellStyle>, 256> styles{};
  std::array<short, 256> pairOfColours{};  // by curses background * 16 + foreground
  short nextPair = 1;
  bool unicode = true;
  bool consoleSpeaker = false;
  int cursorShown = -1;  // as last set with curs_set; -1 not yet
  bool fullRedrawDue = false;  // the terminal's screen may not be what curses thinks
  bool hungUp = false;
  KeyDecoder decoder;
  std::deque<Event> pending;
  std::unordered_map<int, KeyEvent> cursorKeys;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::vector<cchar_t> rowCells;
  // What stdscr holds: the screen last presented, in a terminal of that size;
  // nothing when stdscr holds something else (the enlarge request).
  std::optional<CellScreen> shown;
  int shownLines = 0, shownColumns = 0;

  std::int64_t elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
        .count();
  }
  static bool tooSmall() { return COLS < kMinimumColumns || LINES < kMinimumRows; }

  void setUpColours();
  CellStyle styleOf(std::uint8_t attr);
  short pairFor(short foreground, short background);
  cchar_t cellFor(const Cell& cell);

  void writeCells(const CellScreen& screen, int row, int from, int to);
  void writeWholeScreen(const CellScreen& screen);
  void writeChangedCells(const CellScreen& screen);
  bool canWriteChangesOnly(const CellScreen& screen) const;
  void showEnlargeRequest();
  void waitForInput();
  bool pollInput(int timeoutMs);
  bool eventDue() const { return terminal_signals::terminateRequested() || hungUp || !pending.empty(); }
  void readInput();
  void acceptKeyCode(int code, std::int64_t nowMs);
  void queueKeys(const std::vector<KeyEvent>& keys);
  void queue(Event event);
  Event waitUntilLargeEnough();
};

void NcursesTerminal::State::setUpColours() {
  if (!has_colors() || start_color() == ERR) {
    colourMode = ColourMode::Monochrome;
    return;
  }
  colourMode = COLORS >= 16 ? ColourMode::Sixteen : ColourMode::Eight;
}

short NcursesTerminal::State::pairFor(short foreground, short background) {
  short& pair = pairOfColours[static_cast<std::size_t>(background * 16 + foreground)];
  if (pair == 0 && nextPair < COLOR_PAIRS && init_pair(nextPair, foreground, background) == OK) {
    pair = nextPair++;
  }
  return pair;  // 0, the terminal's default colours, once the pairs run out
}

// The curses look of a PC attribute, worked out at its first use.
CellStyle NcursesTerminal::State::styleOf(std::uint8_t attr) {
  std::optional<CellStyle>& cached = styles[attr];
  if (cached) return *cached;
  int foreground = foregroundOf(attr), background = backgroundOf(attr);
  CellStyle style;
  switch (colourMode) {
    case ColourMode::Sixteen:
      style.pair = pairFor(kCursesColour[foreground], kCursesColour[background]);
      break;
    case ColourMode::Eight:
      // Bright foregrounds as bold dark ones; bright backgrounds as their dark twins.
      style.pair = pairFor(kCursesColour[foreground & 7], kCursesColour[background & 7]);
      if (foreground >= 8) style.attrs |= A_BOLD;
      break;
    case ColourMode::Monochrome:
      if (background != kBlack) style.attrs |= A_REVERSE;
      if (foreground >= 8) style.attrs |= A_BOLD;
      break;
  }
  cached = style;
  return style;
}

cchar_t NcursesTerminal::State::cellFor(const Cell& cell) {
  CellStyle style = styleOf(cell.attr);
  cchar_t result{};
  const cchar_t* alternate = unicode ? nullptr : alternateCharacter(cell.ch);
  if (alternate != nullptr) {
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attrs = A_NORMAL;
    short ignoredPair = 0;
    getcchar(alternate, text, &attrs, &ignoredPair, nullptr);
    setcchar(&result, text, attrs | style.attrs, style.pair, nullptr);
    return result;
  }
  const wchar_t text[2] = {singleCellCharacter(cell.ch), L'\0'};
  setcchar(&result, text, style.attrs, style.pair, nullptr);
  return result;
}

// Hands curses the cells from..to (exclusive) of a row; outside the screen's
// 80 columns and rows, a larger terminal is blank.
void NcursesTerminal::State::writeCells(const CellScreen& screen, int row, int from, int to) {
  const Cell blank{};
  rowCells.resize(static_cast<std::size_t>(to - from));
  for (int column = from; column < to; ++column) {
    bool inside = row < screen.rows() && column < CellScreen::kColumns;
    rowCells[static_cast<std::size_t>(column - from)] = cellFor(inside ? screen.at(row, column) : blank);
  }
  mvadd_wchnstr(row, from, rowCells.data(), to - from);
}

void NcursesTerminal::State::writeWholeScreen(const CellScreen& screen) {
  for (int row = 0; row < LINES; ++row) writeCells(screen, row, 0, COLS);
}

// Only the runs of cells that differ from the screen shown before.
void NcursesTerminal::State::writeChangedCells(const CellScreen& screen) {
  const CellScreen& before = *shown;
  for (int row = 0; row < screen.rows(); ++row) {
    int column = 0;
    while (column < CellScreen::kColumns) {
      if (screen.at(row, column) == before.at(row, column)) {
        ++column;
        continue;
      }
      int end = column + 1;
      while (end < CellScreen::kColumns && !(screen.at(row, end) == before.at(row, end))) ++end;
      writeCells(screen, row, column, end);
      column = end;
    }
  }
}

bool NcursesTerminal::State::canWriteChangesOnly(const CellScreen& screen) const {
  return !fullRedrawDue && shown && shown->rows() == screen.rows() && shownLines == LINES &&
         shownColumns == COLS;
}

void NcursesTerminal::State::showEnlargeRequest() {
  shown.reset();
  std::string request = "Please enlarge the terminal to at least " + std::to_string(kMinimumColumns) + " x " +
                        std::to_string(kMinimumRows) + " (now " + std::to_string(COLS) + " x " +
                        std::to_string(LINES) + ")";
  erase();
  mvaddnstr(0, 0, request.c_str(), COLS);
  if (cursorShown != 0) curs_set(0);
  cursorShown = 0;
  refresh();
}

// Sleep until input arrives, a signal wakes us, or a waiting Esc is due.
void NcursesTerminal::State::waitForInput() {
  int timeout = -1;
  if (std::optional<std::int64_t> due = decoder.deadline()) {
    timeout = static_cast<int>(std::clamp<std::int64_t>(*due - elapsedMs(), 0, 60'000));
  }
  pollInput(timeout);
}

// True when input or a signal's wake-up arrived within the timeout (0: now).
bool NcursesTerminal::State::pollInput(int timeoutMs) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_signals::wakeFd(), POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) <= 0) return false;
  if (fds[1].revents & POLLIN) terminal_signals::drainWakeups();
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp = true;
  return true;
}

// Take everything curses has for us, without waiting.
void NcursesTerminal::State::readInput() {
  if (terminal_signals::takeContinued()) {
    reset_prog_mode();
    fullRedrawDue = true;
    queue(ResizeEvent{});
  }
  for (;;) {
    wint_t ch = 0;
    int result = get_wch(&ch);
    if (result == ERR) break;
    std::int64_t now = elapsedMs();
    if (result == KEY_CODE_YES) {
      acceptKeyCode(static_cast<int>(ch), now);
    } else {
      queueKeys(decoder.feed(RawInput::character(static_cast<char32_t>(ch)), now));
    }
  }
  queueKeys(decoder.expire(elapsedMs()));
}

void NcursesTerminal::State::acceptKeyCode(int code, std::int64_t nowMs) {
  if (code == KEY_RESIZE) {
    fullRedrawDue = true;
    queue(ResizeEvent{});
    return;
  }
  if (code == KEY_MOUSE) {
    MEVENT mouse{};
    if (getmouse(&mouse) == OK && (mouse.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) &&
        mouse.x < CellScreen::kColumns) {
      queue(MouseEvent{mouse.y, mouse.x});
    }
    return;
  }
  auto found = cursorKeys.find(code);
  std::optional<KeyEvent> k = found != cursorKeys.end() ? std::optional(found->second) : keyOfCursesCode(code);
  if (k) queueKeys(decoder.feed(RawInput::decodedKey(*k), nowMs));
}

void NcursesTerminal::State::queueKeys(const std::vector<KeyEvent>& keys) {
  for (const KeyEvent& k : keys) pending.emplace_back(k);
}

// A click or a resize settles a waiting Esc first; resizes in a row become one.
void NcursesTerminal::State::queue(Event event) {
  queueKeys(decoder.flush());
  bool resize = std::holds_alternative<ResizeEvent>(event);
  if (resize && !pending.empty() && std::holds_alternative<ResizeEvent>(pending.back())) return;
  pending.push_back(event);
}

// Show the enlarge request and let only a terminate request through until the
// terminal is large enough again.
Event NcursesTerminal::State::waitUntilLargeEnough() {
  for (;;) {
    pending.clear();
    decoder.flush();
    if (terminal_signals::terminateRequested() || hungUp) return TerminateEvent{};
    if (!tooSmall()) {
      fullRedrawDue = true;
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
// like arrive as keys; the keypad decoded; reads that never wait (the event
// loop waits in poll); left mouse presses reported.
void setInputModes() {
  set_escdelay(25);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED, nullptr);
  mouseinterval(0);
}

}  // namespace

NcursesTerminal::NcursesTerminal() {
  if (gInstanceActive.exchange(true)) throw Failure(error::kDeviceUnavailable, "The terminal is in use already");
  std::setlocale(LC_ALL, "");
  auto state = std::make_unique<State>();
  state->unicode = localeIsUtf8();
  terminal_signals::saveShellModes(isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO);
  try {
    terminal_signals::installBeforeStart();
  } catch (...) {
    gInstanceActive = false;
    throw;
  }

  std::string unusable = unusableTerminalReason();
  state->cursesScreen = unusable.empty() ? newterm(nullptr, stdout, stdin) : nullptr;
  if (state->cursesScreen == nullptr) {
    terminal_signals::uninstall();
    gInstanceActive = false;
    if (unusable.empty()) unusable = "curses could not set it up";
    throw Failure(error::kDeviceUnavailable, "Cannot start the terminal: " + unusable);
  }
  set_term(state->cursesScreen);
  setInputModes();
  state->setUpColours();
  state->cursorKeys = modifiedCursorKeys();
  state->consoleSpeaker = isVirtualConsole(STDIN_FILENO);
  terminal_signals::setRestoreBytes(restoreBytes());
  terminal_signals::installAfterStart();
  terminal_signals::armRestore();
  state_ = std::move(state);
}

NcursesTerminal::~NcursesTerminal() {
  terminal_signals::disarmRestore();
  mousemask(0, nullptr);
  curs_set(1);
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
  // After a resize, a stop or the enlarge request, everything anew and the
  // terminal cleared; otherwise curses gets only the cells that changed.
  if (s.canWriteChangesOnly(screen)) {
    s.writeChangedCells(screen);
  } else {
    if (s.fullRedrawDue) clearok(curscr, TRUE);
    s.fullRedrawDue = false;
    s.writeWholeScreen(screen);
    s.shownLines = LINES;
    s.shownColumns = COLS;
  }
  if (s.shown) {
    *s.shown = screen;
  } else {
    s.shown.emplace(screen);
  }
  const Cursor& cursor = screen.cursor();
  bool showCursor = cursor.visible && cursor.row >= 0 && cursor.row < std::min(screen.rows(), LINES) &&
                    cursor.column >= 0 && cursor.column < CellScreen::kColumns;
  if (s.cursorShown != (showCursor ? 1 : 0)) curs_set(showCursor ? 1 : 0);
  s.cursorShown = showCursor ? 1 : 0;
  leaveok(stdscr, showCursor ? FALSE : TRUE);
  if (showCursor) move(cursor.row, cursor.column);
  refresh();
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
  std::optional<std::int64_t> escDue = s.decoder.deadline();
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
