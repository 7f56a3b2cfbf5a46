// SPDX-License-Identifier: MIT
#include "commands/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/escaped_bytes.h"

namespace kivoran::commands {
namespace {

using namespace std::chrono_literals;
using testing::escapedBytes;

// A clock that moves only when told.
struct LogicalClock {
  std::chrono::steady_clock::time_point now{};
  ProgressLine::Clock function() {
    // The returned function keeps a pointer to this clock, not a copy of the time, so the clock
    // must stay where it is and outlive the ProgressLine using it. The tests declare it before the
    // line, so it is destroyed after it.
    return [this] { return now; };
  }
};

// The expected texts count decimal megabytes: 12345678 bytes show as 12.3 MB.
constexpr std::uint64_t kMegabyte = 1000000;

TEST(ProgressLine, StaysQuietForHalfASecondThenShowsTheBytesReadRecordsAndRate) {
  LogicalClock clock;
  std::ostringstream terminal;
  ProgressLine line(terminal, true, clock.function());
  const std::uint64_t size = 40 * kMegabyte;
  // The half second runs from the construction of the line, not from its first update: the line
  // appears at 500 ms, only 300 ms after this update.
  clock.now += 200ms;
  line.update(0, 0, size);  // the rate counts from here
  clock.now += 299ms;
  line.update(10000, 4 * kMegabyte, size);
  EXPECT_EQ(terminal.str(), "") << "drawn before half a second";

  clock.now += 1ms;
  // At 500 ms, 300 ms after the first update: 15000 records / 0.3 s = 50000 records/s, and 6 of 40
  // MB is 15%.
  line.update(15000, 6 * kMegabyte, size);
  EXPECT_EQ(terminal.str(), "\rImporting: 6.0 of 40.0 MB (15%), 15000 records, 50000 records/s");

  terminal.str("");
  clock.now += 50ms;
  line.update(20000, 8 * kMegabyte, size);
  EXPECT_EQ(terminal.str(), "") << "redrawn within 100 ms";
  // The clock still stands 50 ms after the last drawing, yet reading the whole size overrides the
  // 100 ms wait. The rate is 100000 / 0.35 s, cut to 285714.
  line.update(100000, size, size);
  EXPECT_EQ(escapedBytes(terminal.str()),
            escapedBytes("\rImporting: 40.0 of 40.0 MB (100%), 100000 records, 285714 records/s"))
      << "the end of the file is always drawn";

  terminal.str("");
  line.finish();
  // The last line drawn has 67 characters after its "\r". Finishing covers just those with blanks
  // and returns the cursor to the start.
  const std::string blank(67, ' ');
  EXPECT_EQ(escapedBytes(terminal.str()), escapedBytes("\r" + blank + "\r"));
}

TEST(ProgressLine, CountsTheBytesReadWhileTheSizeIsNotKnown) {
  // The edges here are "1 record" in the singular, 49999 bytes rounding down to 0.0 MB, and a size
  // of 0, which counts as 100% instead of dividing by zero.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {ProgressLine::text(51234, 12345678, std::nullopt, 48211.4),
       "12.3 MB read, 51234 records, 48211 records/s"},
      {ProgressLine::text(1, 49999, std::nullopt, 0), "0.0 MB read, 1 record, 0 records/s"},
      {ProgressLine::text(0, 7 * kMegabyte, 28 * kMegabyte, 0),
       "7.0 of 28.0 MB (25%), 0 records, 0 records/s"},
      {ProgressLine::text(0, 0, 0, 0), "0.0 of 0.0 MB (100%), 0 records, 0 records/s"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(ProgressLine, ALineShorterThanTheOneBeforeCoversIt) {
  LogicalClock clock;
  std::ostringstream terminal;
  ProgressLine line(terminal, true, clock.function());
  line.update(0, 0, std::nullopt);
  clock.now += 1s;
  line.update(1000, kMegabyte, std::nullopt);  // 1000 records/s
  clock.now += 9s;
  terminal.str("");
  // 1000 records over 10 s. The text is one character shorter, so one trailing blank must cover
  // the old last character.
  line.update(1000, kMegabyte, std::nullopt);  // 100 records/s: one digit fewer
  EXPECT_EQ(escapedBytes(terminal.str()),
            escapedBytes("\rImporting: 1.0 MB read, 1000 records, 100 records/s "));
}

// Other work of a known size: its share done, by the same rules.
TEST(ProgressLine, ShowsTheShareOfOtherWorkDone) {
  LogicalClock clock;
  std::ostringstream terminal;
  ProgressLine line(terminal, true, clock.function());
  line.updateCount("Building", 10000, 40000);
  EXPECT_EQ(terminal.str(), "") << "quiet for half a second";
  clock.now += 500ms;
  line.updateCount("Building", 20000, 40000);
  clock.now += 50ms;
  // Skipped, being only 50 ms after the last drawing; the next call is drawn at the same instant
  // because the count is complete.
  line.updateCount("Building", 30000, 40000);
  line.updateCount("Building", 40000, 40000);
  EXPECT_EQ(escapedBytes(terminal.str()), escapedBytes("\rBuilding: 20000 of 40000 records (50%)"
                                                       "\rBuilding: 40000 of 40000 records (100%)"));
}

TEST(ProgressLine, WritesNothingOffATerminalNorForAShortImport) {
  LogicalClock slow, fast;
  std::ostringstream pipe, terminal;
  ProgressLine offTerminal(pipe, false, slow.function());
  ProgressLine quick(terminal, true, fast.function());
  offTerminal.update(0, 0, 100);
  quick.update(0, 0, 100);
  slow.now += 10s;
  fast.now += 499ms;
  offTerminal.update(10, 100, 100);
  // All 100 bytes are read, but at 499 ms: completion overrides the wait between drawings, not the
  // first half second.
  quick.update(10, 100, 100);
  offTerminal.finish();
  quick.finish();
  EXPECT_EQ(pipe.str(), "");
  EXPECT_EQ(terminal.str(), "") << "finish erased a line never drawn";
}

}  // namespace
}  // namespace kivoran::commands
