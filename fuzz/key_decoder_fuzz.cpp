// Fuzz target of the key decoder with its timing. The input is a script of
// steps, each a command byte and its operands: a character read (one byte,
// or three for any code point up to 0xFFFFFF), an Esc read, a decoded key
// read, the wait for input running out, or a flush; each read or wait comes
// a number of milliseconds after the one before (one byte), so the script
// reaches either side of the Esc delay. Checks, step by step:
//  - a waiting Esc always has a deadline exactly one delay after it was read,
//    and nothing but an Esc read leaves one waiting;
//  - expire before the deadline gives nothing; expire at or after it, and
//    flush, give the Esc key and settle it; with no Esc waiting, both give
//    nothing;
//  - a printable ASCII character with no Esc waiting gives that character;
//    after an Esc, the same character with Alt (lower case) before the
//    deadline, the Esc key and then the character from the deadline on;
//  - no read gives more than two keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "ui/key_decoder.h"

namespace {

using namespace kivoran::ui;

// Aborts, naming the line of the invariant that does not hold.
#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

constexpr char32_t kEsc = 27;
constexpr int kKeyCount = static_cast<int>(Key::F12) + 1;

class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

bool isPrintableAscii(char32_t ch) { return ch >= 32 && ch < 127; }

// Feeds one read and checks what it gives against the Esc that was waiting.
void checkRead(KeyDecoder& decoder, const RawInput& input, std::int64_t now) {
  const std::optional<std::int64_t> deadline = decoder.deadline();
  const std::vector<KeyEvent> keys = decoder.feed(input, now);
  require(keys.size() <= 2);
  const bool isEsc = input.kind == RawInput::Kind::Character && input.ch == kEsc;
  if (isEsc) {
    require(decoder.deadline() == now + KeyDecoder::kEscDelayMs);
  } else {
    require(!decoder.deadline());
  }
  if (isEsc || input.kind != RawInput::Kind::Character || !isPrintableAscii(input.ch)) return;
  const KeyEvent plain = character(input.ch);
  if (!deadline) {
    require(keys == std::vector{plain});
  } else if (now < *deadline) {
    const KeyEvent withAlt{Key::Char, kivoran::lowerAscii(input.ch), false, true};
    require(keys == std::vector{withAlt});
  } else {
    require(keys == (std::vector{key(Key::Esc), plain}));
  }
}

void checkExpire(KeyDecoder& decoder, std::int64_t now) {
  const std::optional<std::int64_t> deadline = decoder.deadline();
  const std::vector<KeyEvent> keys = decoder.expire(now);
  if (deadline && now >= *deadline) {
    require(keys == std::vector{key(Key::Esc)});
    require(!decoder.deadline());
  } else {
    require(keys.empty());
    require(decoder.deadline() == deadline);
  }
}

void checkFlush(KeyDecoder& decoder) {
  const bool waiting = decoder.deadline().has_value();
  const std::vector<KeyEvent> keys = decoder.flush();
  require(keys == (waiting ? std::vector{key(Key::Esc)} : std::vector<KeyEvent>{}));
  require(!decoder.deadline());
}

RawInput decodedKeyOf(Script& script) {
  const std::uint8_t which = script.next();
  const std::uint8_t modifiers = script.next();
  KeyEvent k{static_cast<Key>(which % kKeyCount), which < 128 ? char32_t{'a'} : char32_t{0xE9},
             (modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0};
  return RawInput::decodedKey(k);
}

char32_t wideCharacterOf(Script& script) {
  const char32_t high = script.next();
  const char32_t middle = script.next();
  return high << 16 | middle << 8 | script.next();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Script script(data, size);
  KeyDecoder decoder;
  std::int64_t now = 0;
  while (!script.done()) {
    const std::uint8_t command = script.next();
    switch (command % 6) {
      case 0: checkRead(decoder, RawInput::character(script.next()), now += script.next()); break;
      case 1: checkRead(decoder, RawInput::character(wideCharacterOf(script)), now += script.next()); break;
      case 2: checkRead(decoder, RawInput::character(kEsc), now += script.next()); break;
      case 3: checkRead(decoder, decodedKeyOf(script), now += script.next()); break;
      case 4: checkExpire(decoder, now += script.next()); break;
      default: checkFlush(decoder); break;
    }
  }
  // The program flushes when something other than a key arrives; at the end
  // every Esc has been given out.
  checkFlush(decoder);
  return 0;
}
