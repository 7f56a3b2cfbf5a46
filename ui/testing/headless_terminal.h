// SPDX-License-Identifier: MIT
#pragma once
// A terminal without a terminal, for tests: a test scripts keys, clicks and
// checks; the program sees them one at a time whenever it waits for input,
// inside modal loops too. When the script runs dry, nextEvent() throws
// ScriptExhausted, which unwinds the program (it is no Failure, so no
// handler catches it) and leaves every form as it was for inspection.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/screen/terminal.h"
#include "ui/screen/terminal_input.h"

namespace kivoran::ui {

struct ScriptExhausted {};

struct Tone {
  int hertz = 0;
  double ticks = 0;
  int atWait = 0;  // how many times the program had waited for input before it
};

class HeadlessTerminal : public Terminal {
 public:
  explicit HeadlessTerminal(int rows = 25) : screen_(rows), rows_(rows) {}

  // The script.
  HeadlessTerminal& press(KeyEvent key);
  HeadlessTerminal& press(Key key) { return press(KeyEvent{key}); }
  HeadlessTerminal& type(std::string_view utf8);  // one key per character
  HeadlessTerminal& click(int row, int column);
  HeadlessTerminal& wheel(int row, int column, int notches);  // notches < 0: up
  HeadlessTerminal& resize(int rows);
  HeadlessTerminal& terminate();
  // Bytes as a terminal sends them, all there at once (a paste, say): the
  // program reads them as the curses terminal does, up to kReadBytes at a
  // time whenever it waits with nothing left of the read before, through a
  // TerminalInput on the terminal's clock. Each event the program takes
  // costs it kMsPerEvent of that clock, as handling takes time; once all is
  // read, the wait for more runs out at the input's deadline.
  HeadlessTerminal& send(std::string bytes);
  static constexpr std::size_t kReadBytes = 4096;
  static constexpr std::int64_t kMsPerEvent = 1;
  // Runs `check` when the program next waits for input, before the next key.
  HeadlessTerminal& then(std::function<void()> check);
  bool scriptDone() const { return script_.empty(); }

  // What the program showed last.
  const CellScreen& screen() const { return screen_; }
  std::string row(int r) const;  // without trailing blanks
  std::uint8_t attrAt(int r, int c) const { return screen_.at(r, c).attr; }
  const Cursor& cursor() const { return screen_.cursor(); }
  bool shows(std::string_view text) const;  // some row holds the text
  std::string dump() const;                 // every row, for failure messages
  // How a terminal without colours shows a row (monochrome_look.h), a
  // digit a cell: the sum of 1 reverse, 2 bold and 4 underline; 0 plain.
  std::string monochromeRow(int r) const;
  const std::vector<Tone>& tones() const { return tones_; }
  int waits() const { return waits_; }

  int rows() const override { return rows_; }
  void present(const CellScreen& screen) override {
    screen_ = screen;
    if (onPresent_) onPresent_();
  }
  // Runs `watch` after each screen the program shows, from inside a
  // handler too (what a long piece of work shows with Toolkit::refresh).
  void watchPresents(std::function<void()> watch) { onPresent_ = std::move(watch); }
  Event nextEvent() override;
  void tone(int hertz, double ticks) override { tones_.push_back({hertz, ticks, waits_}); }

 private:
  struct Bytes {
    std::string bytes;
    std::size_t read = 0;
  };
  using Step = std::variant<Event, std::function<void()>, Bytes>;
  // The events of sent bytes as the program reads them; false when the step is done.
  bool readSent(Bytes& sent);

  std::deque<Step> script_;
  TerminalInput input_;
  std::deque<Event> read_;  // made of sent bytes, not yet taken
  std::int64_t clockMs_ = 0;
  CellScreen screen_;
  int rows_;
  std::vector<Tone> tones_;
  int waits_ = 0;
  std::function<void()> onPresent_;
};

}  // namespace kivoran::ui
