// SPDX-License-Identifier: MIT
#include "ui/screen/key_decoder.h"

#include <utility>

#include "base/ascii.h"
#include "base/control_characters.h"
#include "base/utf8.h"

namespace kivoran::ui {

namespace {

// Esc read just before: the same key with Alt held (letters in lower case).
std::optional<KeyEvent> withAlt(const RawInput& input) {
  // A decoded key keeps the modifiers it came with; a character is first given its plain meaning,
  // so Esc then CR is Alt+Enter.
  std::optional<KeyEvent> key =
      input.kind == RawInput::Kind::DecodedKey ? std::optional(input.decoded) : keyOfCharacter(input.ch);
  if (!key) return std::nullopt;
  if (key->key == Key::Char) key->ch = lowerAscii(key->ch);
  key->alt = true;
  return key;
}

void append(std::vector<KeyEvent>& keys, std::optional<KeyEvent> key) {
  if (key) keys.push_back(*key);
}

}  // namespace

std::vector<char32_t> Utf8Input::feed(unsigned char byte) {
  std::u32string out;
  feed(std::string_view(reinterpret_cast<const char*>(&byte), 1), out);
  return {out.begin(), out.end()};
}

void Utf8Input::feed(std::string_view bytes, std::u32string& out) {
  for (char byte : bytes) {
    // ASCII with nothing open is its own character: the common case, kept short.
    if (pending_.empty() && static_cast<unsigned char>(byte) < 0x80) {
      out += static_cast<char32_t>(byte);
    } else {
      // Once a sequence is open even ASCII goes through here, so that it can show the open
      // sequence to be broken.
      pending_ += byte;
      decodePending(out);
    }
  }
}

void Utf8Input::decodePending(std::u32string& out) {
  // Decode what is there; a sequence not yet complete waits for its bytes.
  while (!pending_.empty()) {
    const auto lead = static_cast<unsigned char>(pending_[0]);
    // The length the lead byte promises: 0xE2 wants 3 bytes. Continuation bytes get 2 here, but
    // the lead range tested below keeps them from waiting.
    const std::size_t wanted = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const Utf8Character c = decodeCharacter(pending_, 0);
    if (!isUndecodedByte(c.codePoint)) {
      out += c.codePoint;
      pending_.erase(0, c.length);
      continue;
    }
    // Not yet known to be wrong: the bytes so far begin a sequence, as the
    // smallest bytes that could follow would show.
    if (pending_.size() < wanted && lead >= 0xC2 && lead <= 0xF4) {
      // E2 82 is padded to E2 82 80, which decodes, so it waits for its third byte. E2 41 becomes
      // E2 41 80, which does not, so E2 is dropped and the A is kept.
      std::string completed = pending_;
      while (completed.size() < wanted) {
        const bool second = completed.size() == 1;
        // After E0 or F0 a second byte of 80 would make an overlong form, and a good beginning
        // would be taken for a bad one.
        completed += second && lead == 0xE0 ? '\xA0' : second && lead == 0xF0 ? '\x90' : '\x80';
      }
      if (decodeCharacter(completed, 0).length == wanted) break;
    }
    pending_.erase(0, 1);  // the bad byte alone
  }
}

namespace {

// The keys of Esc O and a letter (application mode) and of Esc [ and a
// letter; Shift+Tab only after "[".
struct LetterKey {
  char32_t final;
  Key key;
  bool bracketOnly = false;
};
constexpr LetterKey kLetterKeys[] = {
    {U'A', Key::Up},
    {U'B', Key::Down},
    {U'C', Key::Right},
    {U'D', Key::Left},
    {U'H', Key::Home},
    {U'F', Key::End},
    {U'P', Key::F1},
    {U'Q', Key::F2},
    {U'R', Key::F3},
    {U'S', Key::F4},
    {U'Z', Key::BackTab, true},
};

// The keys of Esc [ number ~.
struct NumberKey {
  int number;
  Key key;
};
constexpr NumberKey kNumberKeys[] = {
    {1, Key::Home}, {7, Key::Home},   {2, Key::Insert},   {3, Key::Delete}, {4, Key::End},
    {8, Key::End},  {5, Key::PageUp}, {6, Key::PageDown}, {11, Key::F1},    {12, Key::F2},
    {13, Key::F3},  {14, Key::F4},    {15, Key::F5},      {17, Key::F6},    {18, Key::F7},
    {19, Key::F8},  {20, Key::F9},    {21, Key::F10},     {23, Key::F11},   {24, Key::F12},
};

std::optional<Key> letterKey(char32_t final, bool afterBracket) {
  for (const LetterKey& k : kLetterKeys)
    if (k.final == final && (afterBracket || !k.bracketOnly)) return k.key;
  return std::nullopt;
}

std::optional<Key> numberKey(int number) {
  for (const NumberKey& k : kNumberKeys)
    if (k.number == number) return k.key;
  return std::nullopt;
}

struct Parameters {
  int number = 0, modifier = 1;
};

// The parameters between Esc [ and the final character: the number (1
// where there is none) and the modifier, 1 plus Shift 1, Alt 2, Ctrl 4.
std::optional<Parameters> parametersOf(std::u32string_view between) {
  Parameters p;
  int field = 0;
  bool any = false;
  for (char32_t ch : between) {
    if (ch == U';') {
      if (++field > 1) return std::nullopt;
      p.modifier = 0;
      continue;
    }
    int& value = field == 0 ? p.number : p.modifier;
    value = value * 10 + static_cast<int>(ch - U'0');
    if (value > 99) return std::nullopt;
    any = any || field == 0;
  }
  if (!any) p.number = 1;
  return p;
}

}  // namespace

std::optional<KeyEvent> keyOfSequence(std::u32string_view sequence) {
  if (sequence.size() < 2) return std::nullopt;
  const char32_t final = sequence.back();
  // Esc O and a letter: the cursor keys and F1 to F4 in application mode.
  if (sequence[0] == U'O') {
    if (sequence.size() != 2) return std::nullopt;
    const std::optional<Key> k = letterKey(final, false);
    return k ? std::optional(key(*k)) : std::nullopt;
  }
  if (sequence[0] != U'[') return std::nullopt;
  const std::optional<Parameters> p = parametersOf(sequence.substr(1, sequence.size() - 2));
  if (!p) return std::nullopt;
  std::optional<Key> k;
  if (final == U'~') {
    k = numberKey(p->number);
  } else if (p->number == 1) {
    k = letterKey(final, true);
  }
  if (!k || p->modifier < 1 || p->modifier > 8) return std::nullopt;
  return withModifierNumber(*k, p->modifier);
}

KeyEvent withModifierNumber(Key k, int modifier) {
  if (modifier < 2 || modifier > 8) return key(k);
  // The modifiers are bits once the 1 is taken off: 6 leaves 5, which is Shift and Ctrl.
  const int bits = modifier - 1;
  KeyEvent event{k};
  event.shift = (bits & 1) != 0;
  event.alt = (bits & 2) != 0;
  event.ctrl = (bits & 4) != 0;
  return event;
}

std::optional<KeyEvent> keyOfCharacter(char32_t ch) {
  switch (ch) {
    case kBackspace:
    case kDel: return key(Key::Backspace);
    case kTab: return key(Key::Tab);
    case kLf:
    case kCr: return key(Key::Enter);
    case kEsc: return key(Key::Esc);
    case kNul: return KeyEvent{Key::Char, U' ', true};  // Ctrl+Space
    case 28: return KeyEvent{Key::Char, U'\\', true};
    case 29: return KeyEvent{Key::Char, U']', true};
    case 30: return KeyEvent{Key::Char, U'^', true};
    case 31: return KeyEvent{Key::Char, U'_', true};
    default: break;
  }
  // Byte 3 becomes 'a' + 2, so Ctrl+C. Backspace, Tab, LF and CR lie in this range too but have
  // already returned from the switch.
  if (ch >= 1 && ch <= 26) return ctrl(static_cast<char>('a' + (ch - 1)));
  // The C1 control range and anything past Unicode have no key.
  if ((ch >= 0x80 && ch < 0xA0) || ch > 0x10FFFF) return std::nullopt;
  return character(ch);
}

bool isTextCharacter(char32_t ch) {
  const std::optional<KeyEvent> k = keyOfCharacter(ch);
  return k && k->key == Key::Char && !k->ctrl;
}

// Two fields hold the state between calls: escReadAt_ alone means an Esc is waiting, and with
// heldBack_ filled, a sequence is open after it. heldBack_ is never filled without escReadAt_.
// Each token first settles what is open, and only then is read for itself.
std::vector<KeyEvent> KeyDecoder::feed(const RawInput& input, std::int64_t nowMs) {
  // Runs before the token is looked at, so a key that comes too late finds no Esc to join: Esc,
  // then x 60 ms later, gives Esc and x, not Alt+x.
  std::vector<KeyEvent> keys = expire(nowMs);
  const bool isChar = input.kind == RawInput::Kind::Character;
  if (!heldBack_.empty()) {
    // Esc [ or Esc O and what followed: a key the description did not
    // know, or nothing of meaning here.
    const bool parameter = (input.ch >= U'0' && input.ch <= U'9') || input.ch == U';';
    // At most seven parameters are held after the "["; "O" takes none, so the next character
    // decides it.
    if (isChar && heldBack_[0] == U'[' && parameter && heldBack_.size() < 8) {
      heldBack_ += input.ch;
      return keys;
    }
    if (isChar) {
      if (std::optional<KeyEvent> k = keyOfSequence(heldBack_ + input.ch)) {
        heldBack_.clear();
        escReadAt_.reset();
        keys.push_back(*k);
        return keys;
      }
    }
    // Clears the waiting Esc as well, so the token at hand is then read as if nothing came before
    // it. Esc [ 5 x gives Alt+[, 5 and x.
    replayHeldBack(keys);
  }
  bool isEsc = isChar && input.ch == kEsc;
  if (escReadAt_) {
    if (isChar && (input.ch == U'[' || input.ch == U'O')) {
      // escReadAt_ stays set and is not renewed: the whole sequence has to arrive within the delay
      // counted from its Esc.
      heldBack_ = input.ch;
      return keys;
    }
    escReadAt_.reset();
    if (!isEsc) {
      append(keys, withAlt(input));
      return keys;
    }
    // Esc Esc: the first is the Esc key, the second waits for what follows it.
    keys.push_back(key(Key::Esc));
  }
  if (isEsc) {
    // No key is returned yet; the caller has to come back by deadline(), or the Esc stays open
    // until the next token.
    escReadAt_ = nowMs;
  } else if (input.kind == RawInput::Kind::DecodedKey) {
    keys.push_back(input.decoded);
  } else {
    append(keys, keyOfCharacter(input.ch));
  }
  return keys;
}

void KeyDecoder::replayHeldBack(std::vector<KeyEvent>& keys) {
  // Takes the text out and empties the field in one step, so no later call can replay it again.
  const std::u32string held = std::exchange(heldBack_, {});
  escReadAt_.reset();
  append(keys, withAlt(RawInput::character(held[0])));
  for (std::size_t i = 1; i < held.size(); ++i) append(keys, keyOfCharacter(held[i]));
}

std::vector<KeyEvent> KeyDecoder::expire(std::int64_t nowMs) {
  // An Esc read at 100 still waits at 149 and is settled at 150, the very time deadline() gives.
  if (escReadAt_ && nowMs - *escReadAt_ >= kEscDelayMs) return flush();
  return {};
}

std::vector<KeyEvent> KeyDecoder::flush() {
  std::vector<KeyEvent> keys;
  // Has to be tested before the lone Esc: escReadAt_ is set in both cases, and an Esc key alone
  // would leave the held characters behind.
  if (!heldBack_.empty()) {
    replayHeldBack(keys);
    return keys;
  }
  if (!escReadAt_) return keys;
  escReadAt_.reset();
  keys.push_back(key(Key::Esc));
  return keys;
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
  if (!escReadAt_) return std::nullopt;
  return *escReadAt_ + kEscDelayMs;
}

}  // namespace kivoran::ui
