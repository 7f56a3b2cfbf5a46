// SPDX-License-Identifier: MIT
#include "commands/progress_line.h"

#include <algorithm>
#include <cmath>

namespace kivoran::commands {

namespace {

// Megabytes with one decimal: "12.3".
std::string megabytes(std::uint64_t bytes) {
  // Counts in tenths of a megabyte, a half rounded up: 12350000 bytes plus 50000, divided by
  // 100000, give 124, printed as "12.4".
  const std::uint64_t tenths = (bytes + 50000) / 100000;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

// started_ is set by calling clock_, which works because the header declares clock_ first and
// members are initialized in that order.
ProgressLine::ProgressLine(std::ostream& terminal, bool onTerminal, Clock clock)
    : terminal_(terminal), onTerminal_(onTerminal), clock_(std::move(clock)), started_(clock_()) {}

std::string ProgressLine::text(std::size_t records, std::uint64_t bytesRead,
                               std::optional<std::uint64_t> totalBytes, double recordsPerSecond) {
  std::string line;
  if (totalBytes) {
    // An empty input counts as 100%, which also avoids a division by zero; reading past the stated
    // size stays at 100%.
    const std::uint64_t percent =
        *totalBytes == 0 ? 100 : std::min<std::uint64_t>(bytesRead * 100 / *totalBytes, 100);
    line = megabytes(bytesRead) + " of " + megabytes(*totalBytes) + " MB (" + std::to_string(percent) + "%)";
  } else {
    line = megabytes(bytesRead) + " MB read";
  }
  return line + ", " + std::to_string(records) + (records == 1 ? " record, " : " records, ") +
         std::to_string(std::llround(recordsPerSecond)) + " records/s";
}

void ProgressLine::update(std::size_t records, std::uint64_t bytesRead,
                          std::optional<std::uint64_t> totalBytes) {
  if (!onTerminal_) return;
  const auto now = clock_();
  // Runs before the quiet-time return, so the rate covers the records stored while nothing was
  // shown yet.
  if (!counting_) {
    counting_ = true;
    countingSince_ = now;
  }
  if (now - started_ < kQuietTime) return;
  const bool allRead = totalBytes && bytesRead >= *totalBytes;
  // Before a first line is drawn drawnAt_ means nothing, hence the width test. After a line at 500
  // ms, a call at 560 ms is dropped and one at 600 ms draws.
  if (drawnWidth_ > 0 && now - drawnAt_ < kRedrawInterval && !allRead) return;
  const double seconds = std::chrono::duration<double>(now - countingSince_).count();
  draw("Importing: " +
           text(records, bytesRead, totalBytes, seconds > 0 ? static_cast<double>(records) / seconds : 0),
       now);
}

void ProgressLine::updateCount(std::string_view what, std::size_t done, std::size_t total) {
  if (!onTerminal_) return;
  const auto now = clock_();
  if (now - started_ < kQuietTime) return;
  if (drawnWidth_ > 0 && now - drawnAt_ < kRedrawInterval && done < total) return;
  const std::size_t percent = total == 0 ? 100 : std::min<std::size_t>(done * 100 / total, 100);
  draw(std::string(what) + ": " + std::to_string(done) + " of " + std::to_string(total) + " records (" +
           std::to_string(percent) + "%)",
       now);
}

void ProgressLine::draw(const std::string& line, std::chrono::steady_clock::time_point now) {
  // Spaces cover what is left of a longer line drawn before.
  const std::size_t padding = drawnWidth_ > line.size() ? drawnWidth_ - line.size() : 0;
  terminal_ << '\r' << line << std::string(padding, ' ') << std::flush;
  // Keeps the widest line so far: after 40 characters a line of 35 gets 5 spaces and the width
  // stays 40, so finish() blanks the whole of it.
  drawnWidth_ = line.size() + padding;
  drawnAt_ = now;
}

void ProgressLine::finish() {
  if (drawnWidth_ == 0) return;
  terminal_ << '\r' << std::string(drawnWidth_, ' ') << '\r' << std::flush;
  drawnWidth_ = 0;
}

}  // namespace kivoran::commands
