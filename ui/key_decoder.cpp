#include "ui/key_decoder.h"

#include "base/ascii.h"

namespace kivoran::ui {

namespace {

constexpr char32_t kEscByte = 27;

// Esc read just before: the same key with Alt held (letters in lower case).
std::optional<KeyEvent> withAlt(const RawInput& input) {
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

std::optional<KeyEvent> keyOfCharacter(char32_t ch) {
  switch (ch) {
    case 8: case 127: return key(Key::Backspace);
    case 9: return key(Key::Tab);
    case 10: case 13: return key(Key::Enter);
    case kEscByte: return key(Key::Esc);
    case 0: return KeyEvent{Key::Char, U' ', true};  // Ctrl+Space
    case 28: return KeyEvent{Key::Char, U'\\', true};
    case 29: return KeyEvent{Key::Char, U']', true};
    case 30: return KeyEvent{Key::Char, U'^', true};
    case 31: return KeyEvent{Key::Char, U'_', true};
    default: break;
  }
  if (ch >= 1 && ch <= 26) return ctrl(static_cast<char>('a' + (ch - 1)));
  // The C1 control range and anything past Unicode have no key.
  if ((ch >= 0x80 && ch < 0xA0) || ch > 0x10FFFF) return std::nullopt;
  return character(ch);
}

std::vector<KeyEvent> KeyDecoder::feed(const RawInput& input, std::int64_t nowMs) {
  std::vector<KeyEvent> keys = expire(nowMs);
  bool isEsc = input.kind == RawInput::Kind::Character && input.ch == kEscByte;
  if (escReadAt_) {
    escReadAt_.reset();
    if (!isEsc) {
      append(keys, withAlt(input));
      return keys;
    }
    // Esc Esc: the first is the Esc key, the second waits for what follows it.
    keys.push_back(key(Key::Esc));
  }
  if (isEsc) {
    escReadAt_ = nowMs;
  } else if (input.kind == RawInput::Kind::DecodedKey) {
    keys.push_back(input.decoded);
  } else {
    append(keys, keyOfCharacter(input.ch));
  }
  return keys;
}

std::vector<KeyEvent> KeyDecoder::expire(std::int64_t nowMs) {
  if (escReadAt_ && nowMs - *escReadAt_ >= kEscDelayMs) return flush();
  return {};
}

std::vector<KeyEvent> KeyDecoder::flush() {
  if (!escReadAt_) return {};
  escReadAt_.reset();
  return {key(Key::Esc)};
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
  if (!escReadAt_) return std::nullopt;
  return *escReadAt_ + kEscDelayMs;
}

}  // namespace kivoran::ui
