/*
 * Stands in for a real terminal by playing a script of events and checks that a test queues up
 * beforehand. The queuing methods return the terminal so that calls can be chained, and
 * nextEvent() takes the steps in order. Checks read the screen through row(), shows() and dump().
 */
#include "ui/headless_terminal.h"

namespace kivoran::ui {

HeadlessTerminal& HeadlessTerminal::press(KeyEvent key) {
  script_.emplace_back(Event{key});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::type(std::string_view utf8) {
  // One key press per code point, so a combining accent arrives as a press of its own after its
  // letter.
  for (char32_t ch : toUtf32(utf8)) press(character(ch));
  return *this;
}

HeadlessTerminal& HeadlessTerminal::click(int row, int column) {
  script_.emplace_back(Event{MouseEvent{row, column}});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::resize(int rows) {
  script_.emplace_back(Event{ResizeEvent{rows}});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::terminate() {
  script_.emplace_back(Event{TerminateEvent{}});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::then(std::function<void()> check) {
  script_.emplace_back(std::move(check));
  return *this;
}

Event HeadlessTerminal::nextEvent() {
  ++waits_;
  while (!script_.empty()) {
    Step step = std::move(script_.front());
    script_.pop_front();
    // A check runs when the program asks for its next event, after it has dealt with the earlier
    // ones. It yields no event, so the loop goes on.
    if (auto* check = std::get_if<std::function<void()>>(&step)) {
      (*check)();
      continue;
    }
    Event event = std::get<Event>(step);
    // Updated before the event is handed over, so the new height is already in place when the
    // program reacts.
    if (auto* r = std::get_if<ResizeEvent>(&event)) rows_ = r->rows;
    return event;
  }
  // An empty script ends the program's event loop by exception; otherwise it would wait forever.
  throw ScriptExhausted{};
}

std::string HeadlessTerminal::row(int r) const {
  std::string text = screen_.rowText(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool HeadlessTerminal::shows(std::string_view text) const {
  // Rows are searched one by one, so text wrapped over two rows is not found.
  for (int r = 0; r < screen_.rows(); ++r)
    if (screen_.rowText(r).find(text) != std::string::npos) return true;
  return false;
}

std::string HeadlessTerminal::dump() const {
  std::string out;
  for (int r = 0; r < screen_.rows(); ++r) out += screen_.rowText(r) + "\n";
  return out;
}

}  // namespace kivoran::ui
