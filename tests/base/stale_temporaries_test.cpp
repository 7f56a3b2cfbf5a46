// SPDX-License-Identifier: MIT
// At start the program removes the hidden temporaries that a killed run of
// its own left, and nothing else.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/files.h"
#include "support/program_harness.h"

namespace kivoran {
namespace {

// A process id that no process has now: a child that has ended.
pid_t endedProcess() {
  const pid_t child = fork();
  // _exit leaves at once, without running the exit handlers or flushing the buffers that the child
  // copied from the test.
  if (child == 0) _exit(0);
  // An ended child keeps its process id until it is waited for, and would still look like a
  // process until then.
  waitpid(child, nullptr, 0);
  return child;
}

TEST(StaleTemporaries, OnlyThoseOfOurNamingWhoseProcessEndedAreRemoved) {
  testing::TempFolder folder;
  const std::string dead = std::to_string(endedProcess());
  // The parent's id belongs to a process that runs and is not this one.
  const std::string alive = std::to_string(getppid());
  // Two patterns count: .NAME.pid.number.tmp and .NAME-pid-number.new, each also with -journal at
  // its end. The case of NAME does not matter, as .kivoran.cfg shows.
  const std::vector<std::string> stale = {
      ".KIVORAN.MDB." + dead + ".0.tmp", ".KIVORAN.MDB." + dead + ".0.tmp-journal",
      ".KIVORAN.CFG." + dead + ".3.tmp", ".kivoran.cfg." + dead + ".0.tmp",
      ".KIVORAN.MDB-" + dead + "-0.new", ".KIVORAN.MDB-" + dead + "-0.new-journal",
  };
  // Each name misses the pattern in one point: a live process, a letter before the id, an ending
  // after .tmp, a name not asked for, no leading dot, no number, or the data file itself.
  const std::vector<std::string> kept = {
      ".KIVORAN.MDB." + alive + ".0.tmp",  // its process still runs
      ".KIVORAN.MDB.x" + dead + ".0.tmp", ".KIVORAN.MDB." + dead + ".0.tmp.old",
      ".OTHER.TXT." + dead + ".0.tmp",    "KIVORAN.MDB." + dead + ".0.tmp",
      ".KIVORAN.MDB." + dead + ".tmp",    "KIVORAN.MDB",
  };
  for (const auto& name : stale) folder.write(name, "x");
  for (const auto& name : kept) folder.write(name, "x");
  // The link's name fits the pattern and its process has ended, so being a link is all that keeps
  // it.
  std::filesystem::create_symlink("KIVORAN.MDB", folder / (".KIVORAN.CFG." + dead + ".1.tmp"));

  auto removed = removeStaleTemporaries(folder.path(), {"KIVORAN.MDB", "KIVORAN.CFG"});
  // Both lists are sorted, so the order in which the removals are reported does not matter.
  std::sort(removed.begin(), removed.end());
  auto expected = stale;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  for (const auto& name : kept) EXPECT_TRUE(folder.has(name)) << name;
  // is_symlink looks at the link itself and does not follow it to KIVORAN.MDB.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / (".KIVORAN.CFG." + dead + ".1.tmp"))) << "a link is left";
}

TEST(StaleTemporaries, TheProgramClearsThemAtStart) {
  testing::ProgramHarness h;
  const std::string name = ".KIVORAN.CFG." + std::to_string(endedProcess()) + ".0.tmp";
  h.folder().write(name, "half");
  // This step runs while the program is up, so it sees the folder after the start. The check of
  // scriptRanOut below makes sure that the step was reached.
  h.terminal().then([&] { EXPECT_FALSE(h.folder().has(name)); });
  EXPECT_TRUE(h.run().scriptRanOut);
}

}  // namespace
}  // namespace kivoran
