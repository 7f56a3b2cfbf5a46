/*
 * Checks when a progress line is drawn, what it writes and how it is erased, with time moved by
 * hand instead of by sleeping. Each line writes to a string stream and reads a LogicalClock. Tests
 * feed it counts and compare the stream's exact text, carriage returns included, clearing the
 * stream between steps to see just the newest write.
 */
#include "commands/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "support/escaped_bytes.h"

namespace kivoran::commands {
namespace {

using namespace std::chrono_literals;
using testing::escapedBytes;

// A clock that moves only when told.
struct LogicalClock {
  std::chrono::steady_clock::time_point now{};
  // The returned function reads this object through its pointer, so the clock must stay in place
  // and outlive the line using it.
  ProgressLine::Clock function() {
    return [this] { return now; };
  }
};

TEST(ProgressLine, StaysQuietForHalfASecondThenShowsCountTotalAndRate) {
  LogicalClock clock;
  std::ostringstream terminal;
  ProgressLine line(terminal, true, clock.function());
  clock.now += 200ms;
  line.update(0, 100000);  // the rate counts from here
  clock.now += 299ms;
  line.update(10000, 100000);
  EXPECT_EQ(terminal.str(), "") << "drawn before half a second";

  clock.now += 1ms;
  // The half second is up 500 ms after construction, but the rate spans the 300 ms since the first
  // update: 15000 / 0.3 s = 50000.
  line.update(15000, 100000);
  EXPECT_EQ(terminal.str(), "\rImporting: 15000 of 100000 records, 50000 records/s");

  terminal.str("");
  clock.now += 50ms;
  line.update(20000, 100000);
  EXPECT_EQ(terminal.str(), "") << "redrawn within 100 ms";
  line.update(100000, 100000);
  EXPECT_EQ(escapedBytes(terminal.str()),
            escapedBytes("\rImporting: 100000 of 100000 records, 285714 records/s"))
      << "the last count is always drawn";

  terminal.str("");
  line.finish();
  // The last line drawn has 53 characters; fewer spaces would leave its end on the terminal.
  const std::string blank(53, ' ');
  EXPECT_EQ(escapedBytes(terminal.str()), escapedBytes("\r" + blank + "\r"));
}

TEST(ProgressLine, ALineShorterThanTheOneBeforeCoversIt) {
  LogicalClock clock;
  std::ostringstream terminal;
  ProgressLine line(terminal, true, clock.function());
  line.update(0, 1000);
  clock.now += 1s;
  line.update(1000, 1000);  // 1000 records/s
  clock.now += 9s;
  terminal.str("");
  line.update(1000, 1000);  // 100 records/s: one digit fewer
  EXPECT_EQ(escapedBytes(terminal.str()), escapedBytes("\rImporting: 1000 of 1000 records, 100 records/s "));
}

TEST(ProgressLine, WritesNothingOffATerminalNorForAShortImport) {
  LogicalClock slow, fast;
  std::ostringstream pipe, terminal;
  ProgressLine offTerminal(pipe, false, slow.function());
  ProgressLine quick(terminal, true, fast.function());
  offTerminal.update(0, 10);
  quick.update(0, 10);
  slow.now += 10s;
  fast.now += 499ms;
  offTerminal.update(10, 10);
  quick.update(10, 10);
  offTerminal.finish();
  quick.finish();
  EXPECT_EQ(pipe.str(), "");
  EXPECT_EQ(terminal.str(), "") << "finish erased a line never drawn";
}

}  // namespace
}  // namespace kivoran::commands
