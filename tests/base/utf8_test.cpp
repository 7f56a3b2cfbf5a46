// SPDX-License-Identifier: MIT
// Text that is not well-formed UTF-8 shows as U+FFFD and is kept byte for
// byte: read into a box and saved again, the record is unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "store/people_table.h"
#include "support/program_harness.h"

namespace kivoran {
namespace {

TEST(Utf8, BytesThatAreNotUtf8ComeBackUnchanged) {
  const std::vector<std::string> texts = {
      "plain",
      "caf\xC3\xA9",
      "A\xC0\xAF"
      "B",
      "\xE0\x80\x80",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xFF\xFE",
      "cut \xE2\x82",
      "\x80\x80\xC3\xA9\x80",
  };
  for (const std::string& text : texts)
    EXPECT_EQ(toUtf8(toUtf32(text)), text) << ::testing::PrintToString(text);
  EXPECT_EQ(toUtf32("A\xC0\xAF"
                    "B"),
            (std::u32string{U'A', 0xDCC0, 0xDCAF, U'B'}))
      << "overlong is not '/'";
}

TEST(Utf8, TheRecordFormShowsBadBytesAsReplacementsAndSavesThemAsTheyWere) {
  testing::ProgramHarness h;
  const std::string name =
      "A\xC0\xAF"
      "B";
  {
    records::PeopleTable people;
    people.create(h.folder().path() / "KIVORAN.MDB");
    people.selectIndex("NamIndex");
    people.first();
    records::PeopleRecord record;
    record.setField(1, name);
    people.updateCurrent(record);
  }
  h.passStartScreen(1)
      .then([&] { EXPECT_TRUE(h.terminal().shows("A\uFFFD\uFFFDB")) << h.terminal().dump(); })
      .press(ui::alt('s'));
  EXPECT_TRUE(h.run().scriptRanOut);
  h.start();  // closes the program's table
  records::PeopleTable people;
  people.open(h.folder().path() / "KIVORAN.MDB");
  people.selectIndex("NamIndex");
  ASSERT_TRUE(people.first());
  records::PeopleRecord record;
  people.read(record);
  EXPECT_EQ(record.storedField(1), name);
}

}  // namespace
}  // namespace kivoran
