// SPDX-License-Identifier: MIT
#include "ui/screen/terminal_input.h"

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
    {"\x1bOA", key(Key::Up)},      {"\x1bOB", key(Key::Down)},
    {"\x1b[5~", key(Key::PageUp)}, {"\x1b[1;5A", KeyEvent{Key::Up, 0, true}},
    {"\x1b[[A", key(Key::F1)},     {"\x1b[[", key(Key::F12)},  // begins "\x1b[[A"
    {"\x1bOB", key(Key::F2)},                                  // listed twice: the first one counts
    {"\x7f", key(Key::Delete)},                                // no Esc: never a sequence
};

// Bytes read at a time, or (empty bytes) the wait for input running out.
struct Read {
  std::string bytes;
  std::int64_t atMs = 0;
};

std::string describe(char32_t ch) {
  if (ch < 128) return std::string(1, static_cast<char>(ch));
  return "U+" + std::to_string(static_cast<unsigned long>(ch));
}

std::string describe(const Event& event) {
  if (const auto* mouse = std::get_if<MouseEvent>(&event))
    return "click " + std::to_string(mouse->row) + "," + std::to_string(mouse->column);
  if (const auto* wheel = std::get_if<WheelEvent>(&event))
    return std::string(wheel->notches < 0 ? "wheel-up " : "wheel-down ") + std::to_string(wheel->row) + "," +
           std::to_string(wheel->column);
  // A part after the first of a paste is "+paste[...]".
  if (const auto* paste = std::get_if<PasteEvent>(&event)) {
    std::string text = paste->continued ? "+paste[" : "paste[";
    for (char32_t ch : paste->text) text += describe(ch);
    return text + "]";
  }
  const auto& k = std::get<KeyEvent>(event);
  static const char* const kNames[] = {"Char",   "Enter",    "Esc",  "Tab",  "BackTab", "Backspace", "Delete",
                                       "Insert", "Up",       "Down", "Left", "Right",   "Home",      "End",
                                       "PageUp", "PageDown", "F1",   "F2",   "F3",      "F4",        "F5",
                                       "F6",     "F7",       "F8",   "F9",   "F10",     "F11",       "F12"};
  std::string text = std::string(k.ctrl ? "Ctrl+" : "") + (k.alt ? "Alt+" : "") + (k.shift ? "Shift+" : "");
  if (k.key != Key::Char) return text + kNames[static_cast<int>(k.key)];
  return text + describe(k.ch);
}

std::string run(TerminalInput& input, const std::vector<Read>& reads) {
  std::string text;
  for (const Read& read : reads) {
    const std::vector<Event> events =
        read.bytes.empty() ? input.expire(read.atMs) : input.feed(read.bytes, read.atMs);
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
        Case{"AltLetter",
             {{"\x1b"
               "a",
               0}},
             "Alt+a"},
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
        Case{"SgrReleaseAndOtherButtons", {{"\x1b[<0;10;3m\x1b[<2;4;4M\x1b[<66;4;4M\x1b[<32;4;4M", 0}}, ""},
        Case{"SgrWheel",
             {{"\x1b[<64;4;2M\x1b[<65;5;3M\x1b[<81;1;1M\x1b[<64;1;1m", 0}},
             "wheel-up 1,3 wheel-down 2,4 wheel-down 0,0"},
        Case{"X10Wheel", {{"\x1b[M`!#\x1b[Ma!#", 0}}, "wheel-up 2,0 wheel-down 2,0"},
        Case{"SgrReportSplitAcrossReads", {{"\x1b[<0;1", 0}, {"2;7M", 3}}, "click 6,11"},
        Case{"X10Press", {{"\x1b[M !#", 0}}, "click 2,0"}, Case{"X10Release", {{"\x1b[M#!#", 0}}, ""},
        Case{"ClickSettlesAWaitingEsc", {{"\x1b", 0}, {"", 30}, {"\x1b[<0;2;2M", 35}}, "Esc click 1,1"},
        Case{"BadReportIsTyped", {{"\x1b[<0;x", 0}}, "Alt+[ < 0 ; x"},
        // A late byte that completes a sequence was waiting to be read: only
        // a wait that runs out settles what is held.
        Case{"HeldBytesReadLateStillMakeTheirKey", {{"\x1b[5", 0}, {"~", 400}}, "PageUp"}),
    testing::CaseName());

// Pastes: text only, never keys, clicks or commands.
INSTANTIATE_TEST_SUITE_P(
    Pastes, TerminalInputCases,
    ::testing::Values(
        Case{"SequencesAndReportsInsideAreText",
             {{"\x1b[200~a\x1bOA\r\x1b[<0;2;2Mb\x1b[201~c", 0}},
             "paste[aOA [<0;2;2Mb] c"},
        Case{"AnEscInsideIsNoAlt", {{"\x1b[200~abc\x1bxdef\x1b[201~\x1bx", 0}}, "paste[abcxdef] Alt+x"},
        Case{"ControlCharactersAreLeftOut",
             {{"\x1b[200~d\te\x10\x7f\xc2\x85"
               "f\x1b[201~",
               0}},
             "paste[def]"},
        // Pasted lines keep a space between them, never an Enter.
        Case{"ALineBreakIsOneSpace", {{"\x1b[200~a\rb\nc\r\nd\x1b[201~", 0}}, "paste[a b c d]"},
        Case{"ARunOfLineBreaksIsOneSpace", {{"\x1b[200~ab\r\n\r\n\n\tcd\x1b[201~", 0}}, "paste[ab cd]"},
        Case{"LineBreaksAtItsEndsAreNothing", {{"\x1b[200~\r\nab\r\n\x1b[201~x", 0}}, "paste[ab] x"},
        Case{"ALineBreakBetweenReadsIsOneSpace",
             {{"\x1b[200~ab\r", 0}, {"\ncd\x1b[201~", 10}},
             "paste[ab] +paste[ cd]"},
        Case{"ALineBreakEndingOnePasteIsNothingInTheNext",
             {{"\x1b[200~ab\r\x1b[201~\x1b[200~cd\x1b[201~", 0}},
             "paste[ab] paste[cd]"},
        Case{"AnEscBracketThatIsNoEndMarkerIsText",
             {{"\x1b[200~\x1b[20x\x1b[2\x1b[201~", 0}},
             "paste[[20x[2]"},
        Case{"EachReadIsAPart",
             {{"\x1b[200~ab", 0}, {"cd", 10}, {"e\x1b[201~f", 20}},
             "paste[ab] +paste[cd] +paste[e] f"},
        Case{"MarkersSplitOverReads",
             {{"\x1b[2", 0}, {"00~ab\x1b[20", 1}, {"1", 2}, {"~c", 3}},
             "paste[ab] c"},
        // As a pseudo-terminal delivers a marker typed out slowly.
        Case{"MarkerBytes15MsApart",
             {{"\x1b", 0},
              {"[", 15},
              {"2", 30},
              {"0", 45},
              {"0", 60},
              {"~", 75},
              {"abc", 90},
              {"\x1b", 105},
              {"[", 120},
              {"2", 135},
              {"0", 150},
              {"1", 165},
              {"~", 180},
              {"x", 195}},
             "paste[abc] x"},
        Case{"Utf8SplitInside", {{"\x1b[200~\xc3", 0}, {"\xa9\x1b[201~", 1}}, "paste[U+233]"},
        Case{"AnEscJustBeforeIsTheEscKey",
             {{"\x1b", 0}, {"", 25}, {"\x1b[200~a\x1b[201~", 30}},
             "Esc paste[a]"},
        // Bytes read long after the last were waiting while the program was
        // busy: they go on with the paste, line breaks and all.
        Case{"BytesReadLateContinueIt",
             {{"\x1b[200~ab", 0}, {"c\rd", 5000}, {"\x1b[201~x", 9000}},
             "paste[ab] +paste[c d] x"},
        // The limit counts from the last byte, and only a wait runs it out.
        Case{"EndsASecondAfterItsLastByte",
             {{"\x1b[200~a", 0}, {"b", 900}, {"", 1899}, {"", 1900}, {"c\r", 1901}},
             "paste[a] +paste[b] c Enter"},
        Case{"ItsEndMarkerAfterTheLimitIsDropped",
             {{"\x1b[200~ab", 0}, {"", 1000}, {"\x1b[201~x", 1500}},
             "paste[ab] x"},
        Case{"APieceOfTheEndMarkerAtTheLimitIsDropped",
             {{"\x1b[200~ab\x1b[20", 0}, {"", 1000}, {"x", 1001}},
             "paste[ab] x"}),
    testing::CaseName());

// A mebibyte pasted with a line break every 64 characters, read 4 KiB at a
// time as the backend reads it, some reads late as behind a busy program:
// all of it text, none of it a key, each line break one space.
TEST(TerminalInput, AMebibytePasteIsTextOnly) {
  std::string lines;
  std::u32string text;
  for (int line = 0; lines.size() < (1u << 20); ++line) {
    if (line > 0) text += U' ';
    for (int i = 0; i < 63; ++i) {
      const char c = static_cast<char>('a' + (line + i) % 26);
      lines += c;
      text += static_cast<char32_t>(c);
    }
    lines += line % 2 == 0 ? "\n" : "\r";
  }
  const std::string bytes = "\x1b[200~" + lines + "\x1b[201~";
  TerminalInput input;
  std::u32string pasted;
  std::size_t keys = 0, parts = 0;
  std::int64_t now = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 4096) {
    now += at % (64 * 4096) == 0 ? 3000 : 1;
    for (const Event& event : input.feed(std::string_view(bytes).substr(at, 4096), now)) {
      const auto* part = std::get_if<PasteEvent>(&event);
      if (part == nullptr) {
        ++keys;
        continue;
      }
      EXPECT_EQ(part->continued, parts++ > 0);
      pasted += part->text;
    }
  }
  EXPECT_EQ(keys, 0u);
  EXPECT_EQ(pasted.size(), text.size());
  EXPECT_TRUE(pasted == text);
  EXPECT_FALSE(input.pasting());
  EXPECT_EQ(input.deadline(), std::nullopt);
}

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

TEST(TerminalInput, APasteWaitsASecondFromItsLastByteAndOutlastsAFlush) {
  TerminalInput input;
  input.feed("\x1b[200~a", 100);
  EXPECT_EQ(input.deadline(), 100 + TerminalInput::kPasteIdleMs);
  input.feed("b", 700);
  EXPECT_EQ(input.deadline(), 700 + TerminalInput::kPasteIdleMs);
  EXPECT_TRUE(input.flush().empty()) << "a resize leaves the paste going on";
  EXPECT_TRUE(input.pasting());
  EXPECT_TRUE(input.expire(1699).empty());
  EXPECT_TRUE(input.pasting());
  EXPECT_TRUE(input.expire(1700).empty());
  EXPECT_FALSE(input.pasting());
  EXPECT_EQ(input.deadline(), std::nullopt);
}

}  // namespace
}  // namespace kivoran::ui
