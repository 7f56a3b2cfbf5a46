// SPDX-License-Identifier: MIT
// The card view on the headless terminal: opened by Ctrl+K and Options >
// Card over the record form, at 80 x 24 and 80 x 25; the six fields first,
// then every other value of the kept card in words; read only, scrolled by
// the keys, closed by Esc and Enter; for a record typed on the form, the
// six fields alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/contact_tables.h"
#include "support/program_harness.h"
#include "support/trimmed.h"

namespace kivoran {
namespace {

using testing::ProgramHarness;
using testing::trimmed;
using ui::ctrl;
using ui::Key;

constexpr std::string_view kForm = "frmCard";
constexpr std::string_view kBox = "txtValues";

// A phone's card of Anna: her mobile and note go into fields, the rest is
// kept in the card. The note is longer than the window.
const std::string kNote =
    "Met at the book fair in Leipzig in the spring of 2019; she reads crime novels and likes green tea";
const std::string kAnna =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//EN\r\nN:Schäfer;Anna;;;\r\nFN:Anna Schäfer\r\n"
    "TEL;TYPE=CELL:+49 171 1234567\r\nTEL;TYPE=WORK:+49 30 555 0100\r\nEMAIL;TYPE=HOME:anna@example.org\r\n"
    "BDAY:1985-04-12\r\nADR;TYPE=HOME:;;Hauptstr. 5;Berlin;;10115;Germany\r\nNOTE:" +
    kNote +
    "\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:" +
    std::string(16384, 'A') +
    "\r\nCATEGORIES:Friends,Books\r\nURL:https://anna.example.org\r\nX-SKYPE:anna.s\r\n"
    "UID:u-anna\r\nEND:VCARD\r\n";

// What the view lists for Anna, top to bottom.
const std::vector<std::string> kAnnaLines = {
    "Name (field 1): Anna Schäfer",
    "Mobile (field 2): +49 171 1234567",
    "Notes (field 3): Met at the book fair in Leipzig in",
    "F4 (field 4):",
    "F5 (field 5):",
    "F6 (field 6):",
    "",
    "In the card, not on the form:",
    "Work phone: +49 30 555 0100",
    "E-mail (home): anna@example.org",
    "Birthday 12 April 1985",
    "Address (home): Hauptstr. 5, 10115 Berlin, Germany",
    "Note: " + kNote,
    "Photo (JPEG, 12 KB)",
    "Groups: Friends, Books",
    "Web: https://anna.example.org",
    "Skype: anna.s",
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\r', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

class CardView : public ::testing::TestWithParam<int> {
 protected:
  CardView() : h(GetParam()) {}

  ui::HeadlessTerminal& t() { return h.terminal(); }

  // Anna imported from her card, beside a record that never was a card.
  ui::HeadlessTerminal& startWithAnna() {
    h.folder().write("KIVORAN.CFG", "\"Name\",\"Mobile\",\"Notes\",\"F4\",\"F5\",\"F6\",\"LPT1\"\r\n");
    testing::makeTable(h.folder().path(), {{"Zed", "1", "", "", "", ""}});
    h.folder().write("in.vcf", kAnna);
    const testing::CommandRun import = testing::runKivoran(
        {"-C", h.folder().path().string(), "import", (h.folder().path() / "in.vcf").string()});
    EXPECT_EQ(import.status, 0) << import.err;
    return h.passStartScreen(0);
  }

  bool open() { return h.ui().isVisible(kForm); }
  std::vector<std::string> listed() { return linesOf(h.ui().text(kForm, kBox)); }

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

TEST_P(CardView, CtrlKListsTheFieldsThenEveryValueOfTheCardInWords) {
  startWithAnna().press(ctrl('k'));
  check([&] {
    ASSERT_TRUE(open()) << t().dump();
    EXPECT_EQ(listed(), kAnnaLines);
    // The window and its last line fit the screen, under the menu bar.
    EXPECT_TRUE(t().shows("──── Card ────")) << t().dump();
    EXPECT_TRUE(t().shows("Esc or Enter closes.")) << t().dump();
    EXPECT_TRUE(t().shows("│Name (field 1): Anna Schäfer")) << t().dump();
    EXPECT_TRUE(t().row(22).starts_with("  └───")) << t().dump();
  });
  run();
}

TEST_P(CardView, OpensFromTheOptionsMenu) {
  startWithAnna().press(ui::alt('o'));
  check([&] { EXPECT_TRUE(t().shows("Card...           Ctrl+K")) << t().dump(); });
  t().press(Key::Down).press(Key::Down).press(Key::Enter);
  check([&] { EXPECT_TRUE(open()); });
  run();
}

// The note is wider and the lines more than the window shows: End and
// PageDown bring the rest into view.
TEST_P(CardView, ScrollsALongValueAndTheLinesBelow) {
  startWithAnna().press(ctrl('k'));
  check([&] { EXPECT_FALSE(t().shows("Skype: anna.s")) << t().dump(); });
  t().press(Key::PageDown).press(Key::PageDown);
  check([&] { EXPECT_TRUE(t().shows("Skype: anna.s")) << t().dump(); });
  // Down to the note from the top, then to its end.
  t().press(Key::Esc).press(ctrl('k'));
  for (int i = 0; i < 12; ++i) t().press(Key::Down);
  t().press(Key::End);
  check([&] { EXPECT_TRUE(t().shows("likes green tea")) << t().dump(); });
  run();
}

// Typing, Backspace, Delete and a paste change nothing; Esc and Enter close
// it and leave the record form as it was.
TEST_P(CardView, IsReadOnlyAndClosesByEscOrEnter) {
  startWithAnna().press(ctrl('k')).type("xy").press(Key::Right).press(Key::Backspace).press(Key::Delete);
  t().send("\x1b[200~pasted\x1b[201~");
  check([&] { EXPECT_EQ(listed(), kAnnaLines); });
  t().press(Key::Esc);
  check([&] {
    EXPECT_FALSE(open());
    EXPECT_EQ(trimmed(h.ui().text("Names", "Text1")), "Anna Schäfer");
  });
  t().press(ctrl('k')).press(Key::Enter);
  check([&] {
    EXPECT_FALSE(open());
    EXPECT_EQ(h.ui().focusedControl(), "Text1");
  });
  run();
}

// A record being typed after Add, and one that never came from a card,
// show their six fields as the boxes hold them, saved or not.
TEST_P(CardView, ShowsTheSixFieldsOfARecordWithoutACard) {
  startWithAnna().press(ui::alt('a')).type("Bob").press(Key::Enter).type("0170 2").press(ctrl('k'));
  check([&] {
    const std::vector<std::string> lines = listed();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Name (field 1): Bob");
    EXPECT_EQ(lines[1], "Mobile (field 2): 0170 2");
    EXPECT_EQ(lines[7], "No card is kept for this record: it holds the six fields alone.");
    EXPECT_EQ(lines.size(), 8u);
  });
  t().press(Key::Esc).press(Key::End).press(ctrl('k'));
  check([&] {
    EXPECT_EQ(listed().front(), "Name (field 1): Zed");
    EXPECT_EQ(listed().back(), "No card is kept for this record: it holds the six fields alone.");
  });
  run();
}

INSTANTIATE_TEST_SUITE_P(Rows, CardView, ::testing::Values(24, 25),
                         [](const ::testing::TestParamInfo<int>& rows) {
                           return "At80x" + std::to_string(rows.param);
                         });

}  // namespace
}  // namespace kivoran
