// SPDX-License-Identifier: MIT
// A data file the engine refuses ends the program at start, with the
// engine's own text, and leaves the file as it was.
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/program_harness.h"

namespace kivoran {
namespace {

using testing::ProgramHarness;
using ui::Key;

struct BadFile {
  const char* what;
  std::string name;
  std::string bytes;
  std::string message;
};
void PrintTo(const BadFile& c, std::ostream* out) { *out << c.what; }

class DataFileFailure : public ::testing::TestWithParam<BadFile> {};

TEST_P(DataFileFailure, ShowsTheErrorAndEndsWithNonZeroStatus) {
  const BadFile& c = GetParam();
  ProgramHarness h;
  h.folder().write(c.name, c.bytes);
  auto& t = h.terminal();
  // The record form loads at the first caption the settings load sets,
  // before the settings notice: the error is the first box.
  bool shown = false;
  t.then([&] { shown = t.shows(c.message); }).press(Key::Enter);
  testing::RunResult r = h.run();
  EXPECT_TRUE(shown) << t.dump();
  EXPECT_FALSE(r.scriptRanOut) << t.dump();
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(h.ui().isLoaded("Names"));
  EXPECT_EQ(h.folder().read(c.name), c.bytes) << "the file is left exactly as it was";
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFileFailure,
                         ::testing::Values(BadFile{"not a database", "KIVORAN.MDB", std::string(4096, 'x'),
                                                   "Error: file is not a database"},
                                           BadFile{"lower-case name", "kivoran.mdb", "plain text\r\n",
                                                   "Error: file is not a database"}),
                         testing::CaseName());

}  // namespace
}  // namespace kivoran
