// SPDX-License-Identifier: MIT
// Where the record list opens and what its rows show beside the fields:
// it opens on the record the form shows, scrolled into view, and Enter
// there keeps the form as it was; its scroll bar shows only while the
// records do not fit; a + ends the row of a record whose card holds more
// than the six fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "support/contact_tables.h"
#include "support/program_harness.h"
#include "support/trimmed.h"

namespace kivoran {
namespace {

using testing::ProgramHarness;
using testing::trimmed;
using ui::ctrl;
using ui::Key;

// The list's rows on the screen, where a row's text starts, the cell of
// its mark and the scroll bar's column.
constexpr int kFirstRow = 8;
constexpr int kShownRows = 12;
constexpr int kTextColumn = 6;
constexpr int kMarkColumn = 73;
constexpr int kScrollBarColumn = 74;

testing::Records numbered(int count) {
  testing::Records records;
  for (int n = 1; n <= count; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Person %03d", n);
    records.push_back({name, std::to_string(1000 + n), "", "", "", ""});
  }
  return records;
}

class RecordListPlace : public ::testing::Test {
 protected:
  ui::HeadlessTerminal& t() { return h.terminal(); }

  ui::HeadlessTerminal& startWith(const testing::Records& records) {
    h.folder().write("KIVORAN.CFG", "\"Name\",\"Phone\",\"Notes\",\"F4\",\"F5\",\"F6\",\"LPT1\"\r\n");
    testing::makeTable(h.folder().path(), records);
    return h.passStartScreen(0);
  }

  std::string shown(int box) { return trimmed(h.ui().text("Names", "Text" + std::to_string(box))); }
  std::u32string cell(int row, int column) { return std::u32string(1, t().screen().at(row, column).ch); }
  std::string rowText(int row) {
    std::u32string text;
    for (int c = kTextColumn; c < kTextColumn + 23; ++c) text += t().screen().at(row, c).ch;
    return trimmed(toUtf8(text));
  }
  // The screen row of a name among the list's rows; -1 when not shown.
  int rowOf(const std::string& name) {
    for (int r = kFirstRow; r < kFirstRow + kShownRows; ++r)
      if (rowText(r) == name) return r;
    return -1;
  }
  bool scrollBarShown() {
    for (int r = kFirstRow; r < kFirstRow + kShownRows; ++r)
      if (cell(r, kScrollBarColumn) != U" ") return true;
    return false;
  }
  std::size_t selected() { return h.ui().listIndex("frmList", "lstRecords").value_or(999); }

  void check(std::function<void()> f) {
    ++queued;
    t().then([this, f] {
      ++checks;
      f();
    });
  }
  void run() {
    EXPECT_TRUE(h.run().scriptRanOut) << t().dump();
    EXPECT_EQ(checks, queued) << "the script stopped early";
  }

  ProgramHarness h;
  int queued = 0, checks = 0;
};

// Up steps to the next record: 29 of them show the 30th.
TEST_F(RecordListPlace, OpensOnTheShownRecordAndEnterKeepsIt) {
  startWith(numbered(40));
  for (int i = 0; i < 29; ++i) t().press(Key::Up);
  t().press(ctrl('l'));
  check([&] {
    EXPECT_EQ(selected(), 29u);
    ASSERT_NE(rowOf("Person 030"), -1) << t().dump();
    ASSERT_NE(rowOf("Person 029"), -1) << t().dump();
    EXPECT_NE(t().attrAt(rowOf("Person 030"), kTextColumn), t().attrAt(rowOf("Person 029"), kTextColumn))
        << "the shown record is highlighted";
  });
  t().press(Key::Enter).press(Key::Up);
  check([&] { EXPECT_EQ(shown(1), "Person 031"); });
  // Moved in the list, Esc changes nothing and the list opens again where
  // the form is.
  t().press(ctrl('l')).press(Key::Down).press(Key::Down).press(Key::Esc).press(ctrl('l'));
  check([&] { EXPECT_EQ(selected(), 30u); });
  run();
}

// What was typed over the shown record, or after Add, stays on the form.
TEST_F(RecordListPlace, EnterOnTheShownRecordKeepsWhatWasTyped) {
  startWith(numbered(3)).press(Key::Tab).type("typed ");
  t().press(ctrl('l')).press(Key::Enter);
  check([&] {
    EXPECT_FALSE(h.ui().isVisible("frmList"));
    EXPECT_EQ(shown(2), "typed 1001");
    EXPECT_EQ(shown(1), "Person 001");
  });
  run();
}

TEST_F(RecordListPlace, ShowsTheScrollBarOnlyWhileTheRecordsDoNotFit) {
  startWith(numbered(kShownRows)).press(ctrl('l'));
  check([&] { EXPECT_FALSE(scrollBarShown()) << t().dump(); });
  run();
}

TEST_F(RecordListPlace, ShowsTheScrollBarForMoreRecordsThanRowsUntilFilteredToFewer) {
  startWith(numbered(kShownRows + 1)).press(ctrl('l'));
  check([&] { EXPECT_TRUE(scrollBarShown()) << t().dump(); });
  t().type("person 01");
  check([&] { EXPECT_FALSE(scrollBarShown()) << t().dump(); });
  run();
}

// Anna's card holds a birthday beside her name and phone; Ben's holds
// nothing more than his fields; Zed never was a card.
TEST_F(RecordListPlace, MarksTheRecordsWhoseCardHoldsMoreThanTheFields) {
  h.folder().write("KIVORAN.CFG", "\"Name\",\"Phone\",\"Notes\",\"F4\",\"F5\",\"F6\",\"LPT1\"\r\n");
  testing::makeTable(h.folder().path(), {{"Zed", "1", "", "", "", ""}});
  h.folder().write(
      "in.vcf",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nTEL:2\r\nBDAY:1985-04-12\r\nUID:a\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ben\r\nN:;Ben;;;\r\nTEL:3\r\nUID:b\r\nEND:VCARD\r\n");
  ASSERT_EQ(testing::runKivoran(
                {"-C", h.folder().path().string(), "import", (h.folder().path() / "in.vcf").string()})
                .status,
            0);
  h.passStartScreen(0).press(ctrl('l'));
  check([&] {
    EXPECT_EQ(rowText(kFirstRow), "Anna") << t().dump();
    EXPECT_EQ(cell(kFirstRow, kMarkColumn), U"+") << t().dump();
    EXPECT_EQ(cell(kFirstRow + 1, kMarkColumn), U" ");
    EXPECT_EQ(cell(kFirstRow + 2, kMarkColumn), U" ");
  });
  run();
}

}  // namespace
}  // namespace kivoran
