#include "commands/progress_line.h"

#include <cmath>

namespace kivoran::commands {

ProgressLine::ProgressLine(std::ostream& terminal, bool onTerminal, Clock clock)
    : terminal_(terminal), onTerminal_(onTerminal), clock_(std::move(clock)), started_(clock_()) {}

std::string ProgressLine::text(std::size_t done, std::size_t total, double recordsPerSecond) {
  return std::to_string(done) + " of " + std::to_string(total) + " records, " +
         std::to_string(std::llround(recordsPerSecond)) + " records/s";
}

void ProgressLine::update(std::size_t done, std::size_t total) {
  if (!onTerminal_) return;
  const auto now = clock_();
  if (!counting_) {
    counting_ = true;
    countingSince_ = now;
  }
  if (now - started_ < kQuietTime) return;
  if (drawnWidth_ > 0 && now - drawnAt_ < kRedrawInterval && done < total) return;
  const double seconds = std::chrono::duration<double>(now - countingSince_).count();
  const std::string line =
      "Importing: " + text(done, total, seconds > 0 ? static_cast<double>(done) / seconds : 0);
  // Spaces cover what is left of a longer line drawn before.
  const std::size_t padding = drawnWidth_ > line.size() ? drawnWidth_ - line.size() : 0;
  terminal_ << '\r' << line << std::string(padding, ' ') << std::flush;
  drawnWidth_ = line.size() + padding;
  drawnAt_ = now;
}

void ProgressLine::finish() {
  if (drawnWidth_ == 0) return;
  terminal_ << '\r' << std::string(drawnWidth_, ' ') << '\r' << std::flush;
  drawnWidth_ = 0;
}

}  // namespace kivoran::commands
