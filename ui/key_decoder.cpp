/*
 * Turns raw characters and already decoded keys into key events, using the time of each read to
 * tell a lone Esc from the start of a longer sequence. Each read first settles what is overdue,
 * then goes by the state left behind: a paste under way, the start of an Esc [ sequence held back,
 * or an Esc waiting for what follows. Outside a paste, a held-back start that turns out to be no
 * paste marker is replayed as ordinary keys. The caller has to call expire by the time deadline
 * gives, or a lone Esc stays unreported until the next input.
 */
#include "ui/key_decoder.h"

#include <utility>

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
  // 1 to 26 are Ctrl with a letter: 3 gives 'a' + 2, Ctrl+C. The switch has already taken 8, 9, 10
  // and 13, so those never come out as Ctrl+H, I, J or M.
  if (ch >= 1 && ch <= 26) return ctrl(static_cast<char>('a' + (ch - 1)));
  // The C1 control range and anything past Unicode have no key.
  if ((ch >= 0x80 && ch < 0xA0) || ch > 0x10FFFF) return std::nullopt;
  return character(ch);
}

std::vector<KeyEvent> KeyDecoder::feed(const RawInput& input, std::int64_t nowMs) {
  // Has to run before lastReadAt_ changes, because the idle time of a paste counts from the
  // previous read.
  std::vector<KeyEvent> keys = expire(nowMs);
  lastReadAt_ = nowMs;
  if (pasting_) {
    feedPasted(input, keys);
    return keys;
  }
  const bool isChar = input.kind == RawInput::Kind::Character;
  if (!heldBack_.empty()) {
    // Esc [ and digits so far: a paste marker or a sequence of no meaning here.
    if (isChar && input.ch >= U'0' && input.ch <= U'9' && heldBack_.size() < 8) {
      heldBack_ += input.ch;
      return keys;
    }
    if (isChar && input.ch == U'~' && heldBack_ == U"[200") {
      heldBack_.clear();
      escReadAt_.reset();
      pasting_ = true;
      return keys;
    }
    // The replay also clears escReadAt_, so the input that broke the sequence is handled below as
    // a fresh one: Esc [ 5 x gives Alt+[, 5, x.
    replayHeldBack(keys);
  }
  bool isEsc = isChar && input.ch == kEscByte;
  if (escReadAt_) {
    if (isChar && input.ch == U'[') {
      heldBack_ = U"[";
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
    escReadAt_ = nowMs;
  } else if (input.kind == RawInput::Kind::DecodedKey) {
    keys.push_back(input.decoded);
  } else {
    append(keys, keyOfCharacter(input.ch));
  }
  return keys;
}

void KeyDecoder::feedPasted(const RawInput& input, std::vector<KeyEvent>& keys) {
  static constexpr std::u32string_view kEndMarker = U"\x1b[201~";
  if (input.kind == RawInput::Kind::DecodedKey) return;  // no key is typed by a paste
  const char32_t ch = input.ch;
  if (!heldBack_.empty()) {
    if (heldBack_.size() < kEndMarker.size() && ch == kEndMarker[heldBack_.size()]) {
      heldBack_ += ch;
      if (heldBack_ == kEndMarker) {
        heldBack_.clear();
        pasting_ = false;
      }
      return;
    }
    // Not the end: what was held back was pasted text (its Esc dropped).
    const std::u32string text = heldBack_.substr(1);
    // Emptied first, or the calls below would take the text for a marker still being matched. The
    // text holds no Esc, so they go one level deep.
    heldBack_.clear();
    for (char32_t pasted : text) feedPasted(RawInput::character(pasted), keys);
  }
  if (ch == kEscByte) {
    heldBack_ = ch;
    return;
  }
  std::optional<KeyEvent> k = keyOfCharacter(ch);
  // Line breaks and tabs decode to Enter and Tab, so they are dropped here, as control characters
  // are.
  if (k && k->key == Key::Char && !k->ctrl) keys.push_back(*k);
}

void KeyDecoder::replayHeldBack(std::vector<KeyEvent>& keys) {
  const std::u32string held = std::exchange(heldBack_, {});
  escReadAt_.reset();
  keys.push_back(alt('['));
  for (std::size_t i = 1; i < held.size(); ++i) append(keys, keyOfCharacter(held[i]));
}

std::vector<KeyEvent> KeyDecoder::expire(std::int64_t nowMs) {
  // A paste whose end marker does not come ends after a pause, and a half-read marker is dropped.
  if (pasting_ && nowMs - lastReadAt_ >= kPasteIdleMs) {
    pasting_ = false;
    heldBack_.clear();
  }
  if (escReadAt_ && nowMs - *escReadAt_ >= kEscDelayMs) return flush();
  return {};
}

std::vector<KeyEvent> KeyDecoder::flush() {
  std::vector<KeyEvent> keys;
  if (pasting_) return keys;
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
  // Each read puts off the end of a paste, while an Esc keeps its first deadline even as digits
  // are held back.
  if (pasting_) return lastReadAt_ + kPasteIdleMs;
  if (!escReadAt_) return std::nullopt;
  return *escReadAt_ + kEscDelayMs;
}

}  // namespace kivoran::ui
