// SPDX-License-Identifier: MIT
// Fuzz target of the terminal input with its timing. The first byte picks
// one of three key-sequence tables (a description's cursor and function keys
// with a sequence that begins a longer one; none; one that lists a key twice,
// takes Esc [ M for a key and has entries that are no sequences). The rest is
// a script of steps: bytes read (a length byte and that many bytes) a number
// of milliseconds after the step before (one byte), the wait for input
// running out a number of milliseconds later (one byte, or one byte times 8
// to reach the paste time-out), a flush, or the wait running out long after
// any deadline. Checks, step by step:
//  - every event is a key, a click or a paste; a click names a cell from
//    0,0 on; a paste holds text only, no control character, and some of it;
//  - bytes without Esc read while nothing waits give only the keys of their
//    characters, with no Alt and no click, and leave nothing waiting;
//    printable ASCII and control bytes give exactly their keys;
//  - bytes read during a paste that hold nothing of its end marker give its
//    text and nothing else, and the paste goes on, however long after its
//    last byte they are read;
//  - no byte gives more than one event, so the events so far never
//    outnumber the bytes read, and one read gives at most its bytes and what
//    was held before it;
//  - the same bytes read at once or one at a time, at the same moment, give
//    the same events once the wait at that moment has run out (a paste's
//    parts joined);
//  - the wait running out while nothing waits gives nothing; long after the
//    deadline, nothing waits any more;
//  - after a flush, nothing waits but a paste: a second flush gives nothing,
//    and the paste ends silently at its deadline.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/control_characters.h"
#include "ui/screen/event.h"
#include "ui/screen/key_decoder.h"
#include "ui/screen/terminal_input.h"

namespace {

using namespace kivoran::ui;

// Aborts, naming the line of the invariant that does not hold.
#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

using kivoran::kEsc;
// The decoder holds back at most "[" and seven parameter characters after an
// Esc; with a held mouse report, that is what a read may settle besides its
// own bytes.
constexpr std::size_t kDecoderHeldBack = 8;
constexpr std::size_t kMostHeldEvents = TerminalInput::kLongestReport + kDecoderHeldBack;
// Long enough after any deadline for held bytes, an Esc and a paste to settle.
constexpr std::int64_t kLongAfter = 2 * TerminalInput::kPasteIdleMs + TerminalInput::kSequenceDelayMs;

// clang-format off
std::vector<KeySequence> tableOf(std::uint8_t choice) {
  switch (choice % 3) {
    case 0:
      return {
          {"\x1bOA", key(Key::Up)},
          {"\x1bOB", key(Key::Down)},
          {"\x1b[5~", key(Key::PageUp)},
          {"\x1b[1;5A", KeyEvent{Key::Up, 0, true}},
          {"\x1b[[A", key(Key::F1)},
          {"\x1b[[", key(Key::F12)},  // begins "\x1b[[A"
      };
    case 1: return {};
    default:
      return {
          {"\x1b[2~", key(Key::Insert)},  // begins the paste marker
          {"\x1b[3~", key(Key::Delete)},
          {"\x1b[3;2~", KeyEvent{Key::Delete, 0, false, false, true}},
          {"\x1b[4~", key(Key::End)},
          {"\x1b[4~", key(Key::F4)},    // the same bytes for a second key
          {"\x1b[M", key(Key::F5)},     // where an older mouse report begins
          {"\x1b", key(Key::Esc)},      // too short to be a sequence
          {"\x7f", key(Key::Delete)},   // no Esc: never a sequence
      };
  }
}
// clang-format on

class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Up to `count` bytes, fewer at the end of the script.
  std::string_view take(std::size_t count) {
    count = std::min(count, size_ - pos_);
    const std::string_view bytes(reinterpret_cast<const char*>(data_ + pos_), count);
    pos_ += count;
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void append(std::vector<Event>& to, const std::vector<Event>& events) {
  to.insert(to.end(), events.begin(), events.end());
}

// The events with each paste's parts joined into one.
std::vector<Event> joined(const std::vector<Event>& events) {
  std::vector<Event> out;
  for (const Event& event : events) {
    const auto* part = std::get_if<PasteEvent>(&event);
    auto* before = out.empty() ? nullptr : std::get_if<PasteEvent>(&out.back());
    if (part && part->continued && before) {
      before->text += part->text;
    } else {
      out.push_back(event);
    }
  }
  return out;
}

// The input under test, the logical clock, and what it was given and gave.
struct Run {
  TerminalInput input;
  std::int64_t now = 0;
  std::size_t bytesRead = 0;
  std::size_t eventsGiven = 0;

  void count(const std::vector<Event>& events) {
    for (const Event& event : events) {
      require(std::holds_alternative<KeyEvent>(event) || std::holds_alternative<MouseEvent>(event) ||
              std::holds_alternative<WheelEvent>(event) || std::holds_alternative<PasteEvent>(event));
      if (const auto* click = std::get_if<MouseEvent>(&event)) require(click->row >= 0 && click->column >= 0);
      if (const auto* wheel = std::get_if<WheelEvent>(&event))
        require(wheel->row >= 0 && wheel->column >= 0 && (wheel->notches == -1 || wheel->notches == 1));
      if (const auto* k = std::get_if<KeyEvent>(&event)) require(k->key <= Key::F12 && k->ch <= 0x10FFFF);
      if (const auto* paste = std::get_if<PasteEvent>(&event))
        require(!paste->text.empty() && std::ranges::all_of(paste->text, isTextCharacter));
    }
    eventsGiven += events.size();
    require(eventsGiven <= bytesRead);
  }
};

// Bytes without Esc read while nothing waited: the keys of their characters.
void checkPlainRead(std::string_view bytes, const std::vector<Event>& events, const TerminalInput& input) {
  require(!input.deadline());
  require(events.size() <= bytes.size());
  for (const Event& event : events) {
    const auto* k = std::get_if<KeyEvent>(&event);
    require(k != nullptr && !k->alt);
  }
  if (!std::ranges::all_of(bytes, [](char b) { return static_cast<unsigned char>(b) < 0x80; })) return;
  // ASCII also ends any unfinished UTF-8 character before it.
  std::vector<Event> expected;
  for (char b : bytes) expected.emplace_back(*keyOfCharacter(static_cast<unsigned char>(b)));
  require(events == expected);
}

// Bytes read during a paste that hold nothing of its end marker: its text,
// all of it, after at most what was held of an end marker ("[201"), and the
// paste goes on.
void checkPastedRead(std::string_view bytes, const std::vector<Event>& events, const TerminalInput& input) {
  require(input.pasting());
  require(events.size() <= 1);
  for (const Event& event : events) require(std::holds_alternative<PasteEvent>(event));
  if (!std::ranges::all_of(bytes, [](char b) { return static_cast<unsigned char>(b) < 0x80; })) return;
  // Line breaks become spaces, one a run, so spaces are left out of the comparison.
  auto withoutSpaces = [](std::u32string s) {
    std::erase(s, U' ');
    return s;
  };
  std::u32string text;
  for (char b : bytes)
    if (isTextCharacter(static_cast<unsigned char>(b))) text += static_cast<char32_t>(b);
  const std::u32string pasted = events.empty() ? U"" : std::get<PasteEvent>(events[0]).text;
  require(withoutSpaces(pasted).ends_with(withoutSpaces(text)) && pasted.size() <= bytes.size() + 5);
}

void checkRead(Run& run, std::string_view bytes) {
  const bool waited = run.input.deadline().has_value();
  const bool pasting = run.input.pasting();
  TerminalInput oneByteAtATime = run.input;
  const std::vector<Event> events = run.input.feed(bytes, run.now);
  run.bytesRead += bytes.size();
  run.count(events);
  require(events.size() <= bytes.size() + kMostHeldEvents);
  if (pasting && !bytes.empty() && bytes.find_first_of("\x1b[201~") == std::string_view::npos)
    checkPastedRead(bytes, events, run.input);
  if (!waited && bytes.find(kEsc) == std::string_view::npos) checkPlainRead(bytes, events, run.input);
  if (const std::optional<std::int64_t> deadline = run.input.deadline())
    require(*deadline <= run.now + TerminalInput::kPasteIdleMs);

  // Held bytes that a later byte breaks may leave the decoder an Esc whose
  // delay is already over: read at once, it is settled by the next step; read
  // one byte at a time, by the wait before the next byte. So both sides run
  // out the wait at this moment before they are compared.
  TerminalInput atOnce = run.input;
  std::vector<Event> atOnceEvents = events;
  append(atOnceEvents, atOnce.expire(run.now));
  std::vector<Event> oneByteEvents;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    append(oneByteEvents, oneByteAtATime.feed(bytes.substr(i, 1), run.now));
  append(oneByteEvents, oneByteAtATime.expire(run.now));
  require(joined(oneByteEvents) == joined(atOnceEvents));
  require(oneByteAtATime.deadline() == atOnce.deadline());
}

void checkExpire(Run& run) {
  const bool waited = run.input.deadline().has_value();
  const std::vector<Event> events = run.input.expire(run.now);
  run.count(events);
  if (!waited) require(events.empty() && !run.input.deadline());
}

void checkExpireLongAfter(Run& run) {
  run.now = std::max(run.now, run.input.deadline().value_or(run.now)) + kLongAfter;
  checkExpire(run);
  require(!run.input.deadline());
}

void checkFlush(Run& run) {
  run.count(run.input.flush());
  const std::optional<std::int64_t> deadline = run.input.deadline();
  if (!deadline) return;
  // Only a paste still waits: for its next byte at most its idle time.
  require(run.input.pasting());
  require(*deadline > run.now && *deadline <= run.now + TerminalInput::kPasteIdleMs);
  TerminalInput after = run.input;
  require(after.flush().empty() && after.deadline() == deadline);
  require(after.expire(*deadline - 1).empty() && after.deadline() == deadline);
  require(after.expire(*deadline).empty() && !after.deadline());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Script script(data, size);
  Run run{TerminalInput(tableOf(script.next()))};
  while (!script.done()) {
    switch (script.next() % 5) {
      case 0: {
        run.now += script.next();
        const std::size_t length = script.next();
        checkRead(run, script.take(length));
        break;
      }
      case 1: run.now += script.next(), checkExpire(run); break;
      case 2: run.now += 8 * script.next(), checkExpire(run); break;
      case 3: checkFlush(run); break;
      default: checkExpireLongAfter(run); break;
    }
  }
  checkExpireLongAfter(run);
  checkFlush(run);
  require(!run.input.deadline());
  return 0;
}
