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

std::optional<KeyEvent> keyOfSequence(std::u32string_view sequence) {
  // The substr below subtracts 2 from the size, which would wrap around for a shorter sequence.
  if (sequence.size() < 2) return std::nullopt;
  const char32_t final = sequence.back();
  // Esc O and a letter: the cursor keys and F1 to F4 in application mode.
  if (sequence[0] == U'O') {
    if (sequence.size() != 2) return std::nullopt;
    switch (final) {
      case U'A': return key(Key::Up);
      case U'B': return key(Key::Down);
      case U'C': return key(Key::Right);
      case U'D': return key(Key::Left);
      case U'H': return key(Key::Home);
      case U'F': return key(Key::End);
      case U'P': return key(Key::F1);
      case U'Q': return key(Key::F2);
      case U'R': return key(Key::F3);
      case U'S': return key(Key::F4);
      default: return std::nullopt;
    }
  }
  if (sequence[0] != U'[') return std::nullopt;
  // Esc [ number ; modifier final: the number (1 where there is none) and
  // the modifier, 1 plus Shift 1, Alt 2, Ctrl 4.
  int number = 0, modifier = 1, field = 0;
  // Tells a missing number from a written 0: "[A" and "[;5A" count as number 1, "[0A" stays 0 and
  // is no key.
  bool any = false;
  for (char32_t ch : sequence.substr(1, sequence.size() - 2)) {
    if (ch == U';') {
      if (++field > 1) return std::nullopt;
      // The default of 1 must go before digits are added, or the 5 of "[1;5C" would read as 15.
      modifier = 0;
      continue;
    }
    int& value = field == 0 ? number : modifier;
    // KeyDecoder::feed holds back only digits and semicolons, so each step here adds 0 to 9.
    value = value * 10 + static_cast<int>(ch - U'0');
    // Stopping at two digits also keeps the value from overflowing on a long run of digits.
    if (value > 99) return std::nullopt;
    any = any || field == 0;
  }
  if (!any) number = 1;
  std::optional<KeyEvent> k;
  if (final == U'~') {
    switch (number) {
      case 1:
      case 7: k = key(Key::Home); break;
      case 2: k = key(Key::Insert); break;
      case 3: k = key(Key::Delete); break;
      case 4:
      case 8: k = key(Key::End); break;
      case 5: k = key(Key::PageUp); break;
      case 6: k = key(Key::PageDown); break;
      case 11:
      case 12:
      case 13:
      case 14:
      // Relies on F1 to F5 standing in order in Key: 13 gives F1 + 2, which is F3.
      case 15: k = key(static_cast<Key>(static_cast<int>(Key::F1) + number - 11)); break;
      case 17:
      case 18:
      case 19:
      case 20:
      // The numbers skip 16 and 22, hence the new base: 17 is F6 and 21 is F10.
      case 21: k = key(static_cast<Key>(static_cast<int>(Key::F6) + number - 17)); break;
      case 23: k = key(Key::F11); break;
      case 24: k = key(Key::F12); break;
      default: return std::nullopt;
    }
  } else if (number == 1) {
    switch (final) {
      case U'A': k = key(Key::Up); break;
      case U'B': k = key(Key::Down); break;
      case U'C': k = key(Key::Right); break;
      case U'D': k = key(Key::Left); break;
      case U'H': k = key(Key::Home); break;
      case U'F': k = key(Key::End); break;
      case U'P': k = key(Key::F1); break;
      case U'Q': k = key(Key::F2); break;
      case U'R': k = key(Key::F3); break;
      case U'S': k = key(Key::F4); break;
      case U'Z': k = key(Key::BackTab); break;
      default: return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  // An empty modifier, as in "[1;C", is 0 and ends here; withModifierNumber would let it pass as a
  // plain key.
  if (modifier < 1 || modifier > 8) return std::nullopt;
  return withModifierNumber(k->key, modifier);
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
