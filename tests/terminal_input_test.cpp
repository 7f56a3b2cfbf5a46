#include "ui/terminal_input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace kivoran::ui {
namespace {

// A terminal description's keys, in the shapes that matter: xterm's keypad
// cursor keys, a sequence that begins a longer one, and a console's F1.
const std::vector<KeySequence> kSequences = {
    {"\x1bOA", key(Key::Up)},
    {"\x1bOB", key(Key::Down)},
    {"\x1b[5~", key(Key::PageUp)},
    {"\x1b[1;5A", KeyEvent{Key::Up, 0, true}},
    {"\x1b[[A", key(Key::F1)},
    {"\x1b[[", key(Key::F12)},  // begins "\x1b[[A"
    {"\x1bOB", key(Key::F2)},   // listed twice: the first one counts
    {"\x7f", key(Key::Delete)},  // no Esc: never a sequence
};

// Bytes read at a time, or (empty bytes) the wait for input running out.
struct Read {
  std::string bytes;
  std::int64_t atMs = 0;
};

std::string describe(const Event& event) {
  if (const auto* mouse = std::get_if<MouseEvent>(&event))
    return "click " + std::to_string(mouse->row) + "," + std::to_string(mouse->column);
  const auto& k = std::get<KeyEvent>(event);
  static const char* const kNames[] = {
      "Char", "Enter", "Esc", "Tab", "BackTab", "Backspace", "Delete", "Insert", "Up", "Down",
      "Left", "Right", "Home", "End", "PageUp", "PageDown", "F1", "F2", "F3", "F4", "F5",
      "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  std::string text = std::string(k.ctrl ? "Ctrl+" : "") + (k.alt ? "Alt+" : "") + (k.shift ? "Shift+" : "");
  if (k.key != Key::Char) return text + kNames[static_cast<int>(k.key)];
  if (k.ch < 128) return text + static_cast<char>(k.ch);
  return text + "U+" + std::to_string(static_cast<unsigned long>(k.ch));
}

std::string run(TerminalInput& input, const std::vector<Read>& reads) {
  std::string text;
  for (const Read& read : reads) {
    const std::vector<Event> events = read.bytes.empty() ? input.expire(read.atMs) : input.feed(read.bytes, read.atMs);
    for (const Event& event : events) text += (text.empty() ? "" : " ") + describe(event);
  }
  return text;
}

struct Case {
  std::string what;
  std::vector<Read> reads;
  std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class TerminalInputCases : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalInputCases, GiveTheirEvents) {
  TerminalInput input(kSequences);
  EXPECT_EQ(run(input, GetParam().reads), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalInputCases,
    ::testing::Values(
        Case{"TypedText", {{"ab\xc3\xa9", 0}}, "a b U+233"},
        Case{"UTF8SplitAcrossReads", {{"\xc3", 0}, {"\xa9", 1}}, "U+233"},
        Case{"ControlBytes", {{"\r\t\x01\x7f", 0}}, "Enter Tab Ctrl+a Backspace"},
        Case{"SequenceOfTheDescription", {{"\x1bOA", 0}}, "Up"},
        Case{"SequencesInOneRead", {{"\x1bOA\x1bOB\x1bOA", 0}}, "Up Down Up"},
        Case{"SequenceSplitAcrossReads", {{"\x1b", 0}, {"O", 5}, {"A", 10}}, "Up"},
        Case{"ModifiedSequence", {{"\x1b[1;5A", 0}}, "Ctrl+Up"},
        Case{"XtermSequenceTheDescriptionLacks", {{"\x1b[4~\x1b[1;3B", 0}}, "End Alt+Down"},
        Case{"LongerSequenceWins", {{"\x1b[[A", 0}}, "F1"},
        Case{"ShorterSequenceOnceTheWaitIsOver", {{"\x1b[[", 0}, {"", 25}}, "F12"},
        Case{"EscThenSequenceIsAlt", {{"\x1b\x1bOA", 0}}, "Alt+Up"},
        Case{"AltLetter", {{"\x1b" "a", 0}}, "Alt+a"},
        Case{"EscAloneAfterItsDelay", {{"\x1b", 0}, {"", 25}, {"", 49}, {"", 50}}, "Esc"},
        Case{"EscThenALateByteIsAlt", {{"\x1b", 0}, {"", 30}, {"a", 40}}, "Alt+a"},
        Case{"EscThenAByteTooLate", {{"\x1b", 0}, {"a", 60}}, "Esc a"},
        Case{"HeldBytesTakenAsTypedAfterTheWait", {{"\x1b[1;", 0}, {"", 25}, {"", 60}}, "Alt+[ 1 ;"},
        // The [ came within Esc's delay whenever the byte that shows it is no
        // sequence comes.
        Case{"HeldBytesKeepTheirTimes", {{"\x1b", 0}, {"[", 20}, {"1", 40}, {"x", 60}}, "Alt+[ 1 x"},
        Case{"KeyListedTwice", {{"\x1bOB", 0}}, "Down"},
        Case{"SgrPress", {{"\x1b[<0;10;3M", 0}}, "click 2,9"},
        Case{"SgrPressWithShift", {{"\x1b[<4;1;1M", 0}}, "click 0,0"},
        Case{"SgrReleaseAndOtherButtons", {{"\x1b[<0;10;3m\x1b[<2;4;4M\x1b[<64;4;4M\x1b[<32;4;4M", 0}}, ""},
        Case{"SgrReportSplitAcrossReads", {{"\x1b[<0;1", 0}, {"2;7M", 3}}, "click 6,11"},
        Case{"X10Press", {{"\x1b[M !#", 0}}, "click 2,0"},
        Case{"X10Release", {{"\x1b[M#!#", 0}}, ""},
        Case{"ClickSettlesAWaitingEsc", {{"\x1b", 0}, {"", 30}, {"\x1b[<0;2;2M", 35}}, "Esc click 1,1"},
        Case{"BadReportIsTyped", {{"\x1b[<0;x", 0}}, "Alt+[ < 0 ; x"},
        // A late byte that completes a sequence was waiting to be read: only
        // a wait that runs out settles what is held.
        Case{"HeldBytesReadLateStillMakeTheirKey", {{"\x1b[5", 0}, {"~", 400}}, "PageUp"},
        Case{"PasteIsTextOnly", {{"\x1b[200~a\x1bOA\r\x1b[<0;2;2Mb\x1b[201~c", 0}}, "a O A [ < 0 ; 2 ; 2 M b c"}),
    testing::CaseName());

TEST(TerminalInput, WaitsOnlyWhileBytesAreHeldOrAnEscWaits) {
  TerminalInput input(kSequences);
  EXPECT_EQ(input.deadline(), std::nullopt);
  input.feed("\x1b[", 100);
  EXPECT_EQ(input.deadline(), 100 + TerminalInput::kSequenceDelayMs);
  input.feed("5", 110);
  EXPECT_EQ(input.deadline(), 110 + TerminalInput::kSequenceDelayMs);
  input.feed("~", 111);
  EXPECT_EQ(input.deadline(), std::nullopt);
  input.feed("\x1b", 200);
  input.expire(225);
  EXPECT_EQ(input.deadline(), 200 + KeyDecoder::kEscDelayMs);
  EXPECT_EQ(input.flush().size(), 1u);
  EXPECT_EQ(input.deadline(), std::nullopt);
  // An Esc of the decoder's is due before the bytes held after it.
  TerminalInput plain;
  plain.feed("\x1b", 0);
  plain.expire(25);
  plain.feed("\x1b[", 30);
  EXPECT_EQ(plain.deadline(), KeyDecoder::kEscDelayMs);
}

}  // namespace
}  // namespace kivoran::ui
