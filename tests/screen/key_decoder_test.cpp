// SPDX-License-Identifier: MIT
#include "ui/screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivoran::ui {
namespace {

// One step of a case: a character or a decoded key read at a time, or the
// wait for input running out at a time.
struct Step {
  enum class Kind { Character, DecodedKey, Expire } kind;
  char32_t ch = 0;
  KeyEvent decoded;
  std::int64_t atMs = 0;
};

Step readChar(char32_t ch, std::int64_t atMs) { return {Step::Kind::Character, ch, {}, atMs}; }
Step readKey(KeyEvent k, std::int64_t atMs) { return {Step::Kind::DecodedKey, 0, k, atMs}; }
Step expireAt(std::int64_t atMs) { return {Step::Kind::Expire, 0, {}, atMs}; }

std::string describe(const KeyEvent& k) {
  static const char* const kNames[] = {"Char",   "Enter",    "Esc",  "Tab",  "BackTab", "Backspace", "Delete",
                                       "Insert", "Up",       "Down", "Left", "Right",   "Home",      "End",
                                       "PageUp", "PageDown", "F1",   "F2",   "F3",      "F4",        "F5",
                                       "F6",     "F7",       "F8",   "F9",   "F10",     "F11",       "F12"};
  std::string text;
  if (k.ctrl) text += "Ctrl+";
  if (k.alt) text += "Alt+";
  if (k.shift) text += "Shift+";
  if (k.key != Key::Char) return text + kNames[static_cast<int>(k.key)];
  if (k.ch >= 32 && k.ch < 127) return text + "'" + static_cast<char>(k.ch) + "'";
  return text + "U+" + std::to_string(static_cast<unsigned long>(k.ch));
}

std::string describe(const std::vector<KeyEvent>& keys) {
  std::string text;
  for (const KeyEvent& k : keys) text += (text.empty() ? "" : ", ") + describe(k);
  return "[" + text + "]";
}

std::string describe(const std::vector<Step>& steps) {
  std::string text;
  for (const Step& s : steps) {
    if (!text.empty()) text += "; ";
    if (s.kind == Step::Kind::Character) text += "char " + std::to_string(static_cast<unsigned long>(s.ch));
    if (s.kind == Step::Kind::DecodedKey) text += "key " + describe(s.decoded);
    if (s.kind == Step::Kind::Expire) text += "expire";
    text += " @" + std::to_string(s.atMs);
  }
  return text;
}

std::vector<KeyEvent> run(KeyDecoder& decoder, const std::vector<Step>& steps) {
  std::vector<KeyEvent> out;
  for (const Step& s : steps) {
    std::vector<KeyEvent> keys =
        s.kind == Step::Kind::Character    ? decoder.feed(RawInput::character(s.ch), s.atMs)
        : s.kind == Step::Kind::DecodedKey ? decoder.feed(RawInput::decodedKey(s.decoded), s.atMs)
                                           : decoder.expire(s.atMs);
    out.insert(out.end(), keys.begin(), keys.end());
  }
  return out;
}

KeyEvent ctrlAlt(char letter) { return KeyEvent{Key::Char, static_cast<char32_t>(letter), true, true}; }
KeyEvent withAlt(KeyEvent k) {
  k.alt = true;
  return k;
}

TEST(KeyDecoderTest, DecodesSequencesOfRawInput) {
  const KeyEvent ctrlF5{Key::F5, 0, true};
  struct Case {
    std::vector<Step> steps;
    std::vector<KeyEvent> expected;
  } cases[] = {
      // Plain characters, any Unicode, and upper case kept without Alt.
      {{readChar(U'a', 0), readChar(U'Q', 1), readChar(U'\u00e9', 2), readChar(U'\u2591', 3)},
       {character(U'a'), character(U'Q'), character(U'\u00e9'), character(U'\u2591')}},
      // Control bytes.
      {{readChar(13, 0), readChar(10, 0), readChar(9, 0), readChar(8, 0), readChar(127, 0)},
       {key(Key::Enter), key(Key::Enter), key(Key::Tab), key(Key::Backspace), key(Key::Backspace)}},
      {{readChar(16, 0), readChar(1, 0), readChar(3, 0), readChar(26, 0), readChar(12, 0)},
       {ctrl('p'), ctrl('a'), ctrl('c'), ctrl('z'), ctrl('l')}},
      {{readChar(0x85, 0), readChar(U'x', 1)}, {character(U'x')}},
      // Esc then a key within the delay is Alt+key; at or past the delay, Esc then the key.
      {{readChar(27, 0), readChar(U'x', 49)}, {alt('x')}},
      {{readChar(27, 0), readChar(U'x', 50)}, {key(Key::Esc), character(U'x')}},
      {{readChar(27, 0), readChar(U'x', 51)}, {key(Key::Esc), character(U'x')}},
      {{readChar(27, 100), readChar(U'X', 110)}, {alt('x')}},
      {{readChar(27, 0), readChar(U' ', 5)}, {KeyEvent{Key::Char, U' ', false, true}}},
      {{readChar(27, 0), readChar(16, 5)}, {ctrlAlt('p')}},
      {{readChar(27, 0), readChar(13, 5)}, {withAlt(key(Key::Enter))}},
      {{readChar(27, 0), readKey(key(Key::Up), 5)}, {withAlt(key(Key::Up))}},
      // A lone Esc waits until its delay is over.
      {{readChar(27, 0), expireAt(49)}, {}},
      {{readChar(27, 0), expireAt(49), expireAt(50)}, {key(Key::Esc)}},
      {{readChar(27, 0), expireAt(50), readChar(U'x', 51)}, {key(Key::Esc), character(U'x')}},
      // Esc Esc: the first is the key, the second waits for its own follower.
      {{readChar(27, 0), readChar(27, 10)}, {key(Key::Esc)}},
      {{readChar(27, 0), readChar(27, 10), readChar(U'p', 20)}, {key(Key::Esc), alt('p')}},
      {{readChar(27, 0), readChar(27, 10), expireAt(60)}, {key(Key::Esc), key(Key::Esc)}},
      // Keys the terminal decoded pass through with their modifiers.
      {{readKey(ctrlF5, 0), readKey(key(Key::BackTab), 1)}, {ctrlF5, key(Key::BackTab)}},
      {{readChar(27, 0), readKey(key(Key::F10), 80)}, {key(Key::Esc), key(Key::F10)}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(describe(run(decoder, c.steps)), describe(c.expected)) << "input: " << describe(c.steps);
  }
}

std::vector<Step> chars(std::u32string_view text, std::int64_t atMs) {
  std::vector<Step> steps;
  for (char32_t ch : text) steps.push_back(readChar(ch, atMs));
  return steps;
}

// Keys whose sequences the terminal library did not know (a terminal inside
// tmux sends End as Esc [ 4 ~ where the description says Esc O F).
TEST(KeyDecoderTest, UndecodedEscapeSequencesAreTheirKeys) {
  const KeyEvent shiftTab{Key::BackTab};
  struct Case {
    std::u32string after;  // what follows the Esc
    std::vector<KeyEvent> expected;
  } cases[] = {
      {U"[4~", {key(Key::End)}},
      {U"[1~", {key(Key::Home)}},
      {U"[7~", {key(Key::Home)}},
      {U"[8~", {key(Key::End)}},
      {U"[3~", {key(Key::Delete)}},
      {U"[2~", {key(Key::Insert)}},
      {U"[5~", {key(Key::PageUp)}},
      {U"[6~", {key(Key::PageDown)}},
      {U"[15~", {key(Key::F5)}},
      {U"[24~", {key(Key::F12)}},
      {U"[H", {key(Key::Home)}},
      {U"[F", {key(Key::End)}},
      {U"[A", {key(Key::Up)}},
      {U"[Z", {shiftTab}},
      {U"OH", {key(Key::Home)}},
      {U"OF", {key(Key::End)}},
      {U"OP", {key(Key::F1)}},
      {U"[1;5C", {KeyEvent{Key::Right, 0, true}}},
      {U"[1;3A", {KeyEvent{Key::Up, 0, false, true}}},
      {U"[3;2~", {KeyEvent{Key::Delete, 0, false, false, true}}},
      {U"[15;5~", {KeyEvent{Key::F5, 0, true}}},
      // Alt with [ or Shift+O, and what is no key, come out as before.
      {U"Ox", {alt('o'), character('x')}},
      {U"[1;9A", {alt('['), character('1'), character(';'), character('9'), character('A')}},
      {U"[x", {alt('['), character('x')}},
      {U"[99~", {alt('['), character('9'), character('9'), character('~')}},
      {U"[", {alt('[')}},  // once its delay is over
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    std::vector<Step> steps = chars(U"\x1b" + c.after, 0);
    steps.push_back(expireAt(100));
    EXPECT_EQ(describe(run(decoder, steps)), describe(c.expected)) << describe(steps);
  }
}

// Bytes from the terminal as characters: a bad byte is skipped alone.
TEST(Utf8InputTest, KeepsWhatFollowsABadByte) {
  struct Case {
    std::string bytes;
    std::u32string expected;
  } cases[] = {
      {"A\xFF"
       "123",
       U"A123"},
      {"A\xC3\xBC"
       "123",
       U"A\u00FC123"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x98\x80!", U"\U0001F600!"},
      {"\xC0\xAF"
       "x",
       U"x"},  // overlong: both bytes bad
      {"\xE2"
       "A",
       U"A"},                   // a sequence cut short by a letter
      {"\xE0\x80\x80y", U"y"},  // overlong three-byte form
      {"\xED\xA0\x80z", U"z"},  // a surrogate
      {"\x80\xBF"
       "q",
       U"q"},  // lone continuation bytes
  };
  for (const Case& c : cases) {
    Utf8Input input;
    std::u32string out;
    for (char byte : c.bytes)
      for (char32_t ch : input.feed(static_cast<unsigned char>(byte))) out += ch;
    EXPECT_EQ(out, c.expected) << ::testing::PrintToString(c.bytes);
    EXPECT_FALSE(input.waiting());
    // All the bytes in one call, as a paste's are taken.
    Utf8Input bulk;
    std::u32string bulkOut = U"<";
    bulk.feed(c.bytes, bulkOut);
    EXPECT_EQ(bulkOut, U"<" + c.expected) << ::testing::PrintToString(c.bytes);
  }
  Utf8Input input;
  EXPECT_TRUE(input.feed(0xE2).empty());
  EXPECT_TRUE(input.waiting()) << "the first byte of a sequence waits for the rest";
}

TEST(KeyDecoderTest, DeadlineAndFlushSettleAWaitingEsc) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.deadline().has_value());
  EXPECT_TRUE(decoder.feed(RawInput::character(27), 1000).empty());
  EXPECT_EQ(decoder.deadline(), 1000 + KeyDecoder::kEscDelayMs);
  EXPECT_EQ(describe(decoder.flush()), describe(std::vector{key(Key::Esc)}));
  EXPECT_FALSE(decoder.deadline().has_value());
  EXPECT_TRUE(decoder.flush().empty());
}

}  // namespace
}  // namespace kivoran::ui
