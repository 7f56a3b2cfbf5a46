// SPDX-License-Identifier: MIT
#pragma once
// Turns what a terminal reads into key events. TerminalInput has already
// decoded the key sequences of the terminal's description (arrows, function
// keys) and taken out pastes; what is left here is the meaning of control
// bytes and of Esc, which starts Alt+key when another key follows within a
// short delay and is the Esc key otherwise, and the xterm sequences a
// description may lack.
// Pure: time comes in as elapsed milliseconds, so it is tested with logical time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen/event.h"

namespace kivoran::ui {

// One token as read from the terminal: a character exactly as it arrived
// (control bytes included), or a key TerminalInput decoded from an
// escape sequence, with the modifiers it reported.
struct RawInput {
  enum class Kind : std::uint8_t { Character, DecodedKey };

  Kind kind = Kind::Character;
  char32_t ch = 0;   // Kind::Character
  KeyEvent decoded;  // Kind::DecodedKey

  static RawInput character(char32_t c) { return {Kind::Character, c, {}}; }
  static RawInput decodedKey(KeyEvent k) { return {Kind::DecodedKey, 0, k}; }
};

class KeyDecoder {
 public:
  // A key that follows Esc sooner than this makes Esc its Alt modifier.
  static constexpr std::int64_t kEscDelayMs = 50;

  // One token read at nowMs; returns the keys it completes, oldest first.
  std::vector<KeyEvent> feed(const RawInput& input, std::int64_t nowMs);
  // Nothing was read until nowMs: an Esc whose delay is over becomes the Esc key.
  std::vector<KeyEvent> expire(std::int64_t nowMs);
  // Something other than a key arrived (a click, a resize): a waiting Esc is the Esc key now.
  std::vector<KeyEvent> flush();

  // While an Esc waits for a following key: the time at which expire() settles it.
  std::optional<std::int64_t> deadline() const;

 private:
  // What was held back after Esc [ turned out to be no key: Alt+[ and the
  // characters after it, as before.
  void replayHeldBack(std::vector<KeyEvent>& keys);

  std::optional<std::int64_t> escReadAt_;
  std::u32string heldBack_;  // "[" or "O" and the parameters after an Esc
};

// Characters from the bytes a terminal sends, as UTF-8, one byte at a time.
// A byte that cannot begin or continue a well-formed sequence is skipped
// alone, so what follows it is kept. Used whatever the locale, so that
// ASCII reads right in any, and UTF-8 where the terminal sends it.
class Utf8Input {
 public:
  // The characters this byte completes (none while a sequence is open).
  std::vector<char32_t> feed(unsigned char byte);
  // The same for each of these bytes, the characters added to `out`.
  void feed(std::string_view bytes, std::u32string& out);
  // Nothing more came: an unfinished sequence is dropped.
  void reset() { pending_.clear(); }
  bool waiting() const { return !pending_.empty(); }

 private:
  // Decodes what pending_ holds, as far as it is known.
  void decodePending(std::u32string& out);

  std::string pending_;
};

// The key with the modifiers of an xterm modifier number: 1 plus Shift 1,
// Alt 2 and Ctrl 4, so 2 is Shift and 8 is Ctrl+Alt+Shift. Numbers outside
// 2..8 leave the key unmodified.
KeyEvent withModifierNumber(Key key, int modifier);

// The key of an escape sequence the description did not name, as it
// follows its Esc: "[4~" End (as a terminal inside tmux sends it), "[1;5C"
// Ctrl+Right, "OH" Home; nothing for one of no key.
std::optional<KeyEvent> keyOfSequence(std::u32string_view sequence);

// The key of a single character read without Esc before it: control bytes
// become Enter, Tab, Backspace or Ctrl+letter; nothing for bytes without a key.
std::optional<KeyEvent> keyOfCharacter(char32_t ch);

// Whether a character is text as typed: one whose key is the character
// itself, not a control byte, Esc or a C1 control.
bool isTextCharacter(char32_t ch);

}  // namespace kivoran::ui
