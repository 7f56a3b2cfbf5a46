// SPDX-License-Identifier: MIT
#include "ui/testing/headless_terminal.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "ui/screen/monochrome_look.h"

namespace kivoran::ui {

// Plays a scripted session in place of a real terminal: the builder calls queue steps, and
// nextEvent() works from the front until it has an event to return, running checks on the way.
// Sent bytes are parsed into a second queue, which is emptied before the script moves on, so steps
// keep their order. Both paths advance one simulated clock, against which input deadlines are
// measured. The remaining methods read the screen last presented.
HeadlessTerminal& HeadlessTerminal::press(KeyEvent key) {
  script_.emplace_back(std::in_place_type<Event>, key);
  return *this;
}

HeadlessTerminal& HeadlessTerminal::type(std::string_view utf8) {
  for (char32_t ch : toUtf32(utf8)) press(character(ch));
  return *this;
}

HeadlessTerminal& HeadlessTerminal::click(int row, int column) {
  script_.emplace_back(std::in_place_type<Event>, MouseEvent{row, column});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::wheel(int row, int column, int notches) {
  script_.emplace_back(std::in_place_type<Event>, WheelEvent{row, column, notches});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::resize(int rows) {
  script_.emplace_back(std::in_place_type<Event>, ResizeEvent{rows});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::terminate() {
  script_.emplace_back(std::in_place_type<Event>, TerminateEvent{});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::send(std::string bytes) {
  script_.emplace_back(Bytes{std::move(bytes)});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::then(std::function<void()> check) {
  script_.emplace_back(std::move(check));
  return *this;
}

bool HeadlessTerminal::readSent(Bytes& sent) {
  std::vector<Event> events;
  if (sent.read < sent.bytes.size()) {
    // substr() clamps at the end: 5000 bytes are read as 4096, then 904.
    const std::string_view bytes = std::string_view(sent.bytes).substr(sent.read, kReadBytes);
    sent.read += bytes.size();
    events = input_.feed(bytes, clockMs_);
  } else if (const std::optional<std::int64_t> due = input_.deadline()) {
    // Events taken since the read may have moved the clock past the deadline already; max() keeps
    // it from running backwards.
    clockMs_ = std::max(clockMs_, *due);
    events = input_.expire(clockMs_);
  } else {
    return false;
  }
  read_.insert(read_.end(), events.begin(), events.end());
  return true;
}

Event HeadlessTerminal::nextEvent() {
  ++waits_;
  for (;;) {
    if (!read_.empty()) {
      Event event = std::move(read_.front());
      read_.pop_front();
      clockMs_ += kMsPerEvent;
      return event;
    }
    if (script_.empty()) throw ScriptExhausted{};
    if (auto* sent = std::get_if<Bytes>(&script_.front())) {
      // The step stays in front until neither bytes nor a deadline remain; a read that yields no
      // event just loops again.
      if (!readSent(*sent)) script_.pop_front();
      continue;
    }
    // Taken off the queue before it runs, so a check may itself add steps or wait for input.
    Step step = std::move(script_.front());
    script_.pop_front();
    if (auto* check = std::get_if<std::function<void()>>(&step)) {
      (*check)();
      continue;
    }
    Event event = std::get<Event>(step);
    // rows() reports the new height only once the program takes the event.
    if (auto* r = std::get_if<ResizeEvent>(&event)) rows_ = r->rows;
    clockMs_ += kMsPerEvent;
    return event;
  }
}

std::string HeadlessTerminal::row(int r) const {
  std::string text = screen_.rowText(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool HeadlessTerminal::shows(std::string_view text) const {
  for (int r = 0; r < screen_.rows(); ++r)
    if (screen_.rowText(r).find(text) != std::string::npos) return true;
  return false;
}

std::string HeadlessTerminal::dump() const {
  std::string out;
  for (int r = 0; r < screen_.rows(); ++r) out += screen_.rowText(r) + "\n";
  return out;
}

std::string HeadlessTerminal::monochromeRow(int r) const {
  std::string row;
  for (int c = 0; c < screen_.columns(); ++c) {
    const MonochromeLook look = monochromeLook(screen_.at(r, c));
    // Reverse with underline gives 1 + 4, the digit '5'; the highest sum, 7, still fits one digit.
    row += static_cast<char>('0' + (look.reverse ? 1 : 0) + (look.bold ? 2 : 0) + (look.underline ? 4 : 0));
  }
  return row;
}

}  // namespace kivoran::ui
