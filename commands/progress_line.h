// SPDX-License-Identifier: MIT
#pragma once
// The progress line of a long import: the bytes read (of how many, when
// the input has a size), the records stored and their rate, redrawn in
// place on a terminal; or of other long work, the records done of how
// many (the search index built for a query). It appears only on a terminal
// and only once the command has run for half a second, so that short
// imports and imports into a pipe or a log print nothing but their
// summary.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace kivoran::commands {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::milliseconds kQuietTime{500};
  static constexpr std::chrono::milliseconds kRedrawInterval{100};

  // The command's time counts from here. Nothing is ever written unless
  // onTerminal.
  ProgressLine(std::ostream& terminal, bool onTerminal, Clock clock = std::chrono::steady_clock::now);

  // The count so far: records stored, bytes read and the input's size when
  // known. The rate counts from the first call; the line is drawn at most
  // every kRedrawInterval, except once all of a known size is read.
  void update(std::size_t records, std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes);
  // Work of a known size: "what: 120000 of 1000000 records (12%)", drawn
  // by the same rules, the end always.
  void updateCount(std::string_view what, std::size_t done, std::size_t total);
  // Clears the line, if one was drawn, so that what follows starts on it.
  void finish();

  // "12.3 of 45.6 MB (27%), 51234 records, 48211 records/s", or while the
  // size is not known "12.3 MB read, 51234 records, 48211 records/s".
  static std::string text(std::size_t records, std::uint64_t bytesRead,
                          std::optional<std::uint64_t> totalBytes, double recordsPerSecond);

 private:
  void draw(const std::string& line, std::chrono::steady_clock::time_point now);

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
