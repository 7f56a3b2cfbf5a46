// SPDX-License-Identifier: MIT
// How a sub-command tells a failure of the data file: named once, and a lock
// another program holds as what to do about it.
#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"
#include "commands/contact_folder.h"
#include "store/data_file_failure.h"
#include "support/case_name.h"

namespace kivoran::commands {
namespace {

// Passes one Failure at a time to namingDataFile and compares the text and number of the Failure
// it returns. A database failure either becomes the advice to try again, gets the file name put in
// front, or stays as it is because it begins with that name; a failure with another number keeps
// its text. The number is the same before and after in each case.
struct Case {
  const char* what;
  int number;
  const char* text;
  const char* told;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what << ": \"" << c.text << '"'; }

class NamingDataFile : public ::testing::TestWithParam<Case> {};

TEST_P(NamingDataFile, TellsTheFailure) {
  const Case& c = GetParam();
  const Failure told = namingDataFile(Failure(c.number, c.text));
  // Two plain character pointers would be compared by address; the std::string makes this a
  // comparison of the text.
  EXPECT_EQ(std::string(told.what()), c.told);
  EXPECT_EQ(told.number(), c.number);
}

// The rows sit on the edges of the rules. KIVORAN.MDBX starts with the name but goes on with
// another letter, so it still gets the prefix. "database table is locked" is SQLite's text for a
// conflict within a connection or a shared cache, so it does not blame another program. The last
// row has the text of a lock under another number and stays as it is: the text alone does not
// decide.
INSTANTIATE_TEST_SUITE_P(
    Failures, NamingDataFile,
    ::testing::Values(Case{"a lock held elsewhere", error::kDatabase, "database is locked",
                           "KIVORAN.MDB is in use by another program; try again in a moment"},
                      Case{"a lock named already", error::kDatabase, "KIVORAN.MDB: database is locked",
                           "KIVORAN.MDB is in use by another program; try again in a moment"},
                      Case{"an engine text", error::kDatabase, "file is not a database",
                           "KIVORAN.MDB: file is not a database"},
                      Case{"a text that names the file", error::kDatabase,
                           "KIVORAN.MDB holds a view this program did not make: v",
                           "KIVORAN.MDB holds a view this program did not make: v"},
                      Case{"a text that names the file in lower case", error::kDatabase,
                           "kivoran.mdb holds a trigger", "kivoran.mdb holds a trigger"},
                      Case{"a text that begins like the name", error::kDatabase, "KIVORAN.MDBX is odd",
                           "KIVORAN.MDB: KIVORAN.MDBX is odd"},
                      Case{"a lock of a table in use", error::kDatabase, "database table is locked",
                           "KIVORAN.MDB: database table is locked"},
                      Case{"a failure of another file", error::kDiskFull, "database is locked",
                           "database is locked"}),
    testing::CaseName());

}  // namespace
}  // namespace kivoran::commands
