#pragma once
// The progress line of a long import: records done, the total and the rate,
// redrawn in place on a terminal. It appears only on a terminal and only once
// the command has run for half a second, so that short imports and imports
// into a pipe or a log print nothing but their summary.
#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace kivoran::commands {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::milliseconds kQuietTime{500};
  static constexpr std::chrono::milliseconds kRedrawInterval{100};

  // The command's time counts from here. Nothing is ever written unless
  // onTerminal.
  ProgressLine(std::ostream& terminal, bool onTerminal, Clock clock = std::chrono::steady_clock::now);

  // The count so far; the rate counts from the first call.
  void update(std::size_t done, std::size_t total);
  // Clears the line, if one was drawn, so that what follows starts on it.
  void finish();

  // "51234 of 100000 records, 48211 records/s".
  static std::string text(std::size_t done, std::size_t total, double recordsPerSecond);

 private:
  std::ostream& terminal_;
  bool onTerminal_;
  Clock clock_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point countingSince_{};
  std::chrono::steady_clock::time_point drawnAt_{};
  bool counting_ = false;
  std::size_t drawnWidth_ = 0;  // 0 while nothing is drawn
};

}  // namespace kivoran::commands
