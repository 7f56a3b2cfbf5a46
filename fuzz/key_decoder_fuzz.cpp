// SPDX-License-Identifier: MIT
// Fuzz target of the key decoder with its timing. The input is a script of
// steps, each a command byte and its operands: a character read (one byte,
// or three for any code point up to 0xFFFFFF), an Esc read, a decoded key
// read, the wait for input running out, or a flush; each read or wait comes
// a number of milliseconds after the one before (one byte), so the script
// reaches either side of the Esc delay. Checks, step by step:
//  - the decoder waits for nothing (no deadline) exactly when no Esc and no
//    held-back sequence is under way; an Esc read then waits one delay;
//  - a printable ASCII character read while nothing waits gives that
//    character; read right after an Esc, before the delay, it gives the
//    character with Alt (lower case), unless it may begin a sequence ("["
//    or "O"), which waits; from the deadline on, the Esc key and then it;
//  - expire from the deadline on, and flush, leave nothing waiting;
//  - no read gives more than a held-back sequence and one key;
//  - the same bytes read as UTF-8 give only code points, and every ASCII
//    byte among them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/control_characters.h"
#include "ui/screen/key_decoder.h"

namespace {

using namespace kivoran::ui;

// Aborts, naming the line of the invariant that does not hold.
#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

using kivoran::kEsc;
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

// Feeds one read and checks what it gives against what was waiting. An Esc
// read while nothing waited is `escAlone`: the next read finds it alone.
void checkRead(KeyDecoder& decoder, const RawInput& input, std::int64_t now, bool& escAlone) {
  const std::optional<std::int64_t> deadline = decoder.deadline();
  const bool afterEscAlone = std::exchange(escAlone, false);
  const std::vector<KeyEvent> keys = decoder.feed(input, now);
  require(keys.size() <= 12);
  const bool isEsc = input.kind == RawInput::Kind::Character && input.ch == kEsc;
  if (isEsc && (!deadline || afterEscAlone || now >= *deadline)) {
    require(decoder.deadline() == now + KeyDecoder::kEscDelayMs);
    escAlone = true;
  }
  if (isEsc || input.kind != RawInput::Kind::Character || !isPrintableAscii(input.ch)) return;
  const KeyEvent plain = character(input.ch);
  if (!deadline) {
    require(keys == std::vector{plain});
    require(!decoder.deadline());
  } else if (afterEscAlone && now < *deadline) {
    if (input.ch == U'[' || input.ch == U'O') {
      require(keys.empty());
      require(decoder.deadline() == deadline);
    } else {
      const KeyEvent withAlt{Key::Char, kivoran::lowerAscii(input.ch), false, true};
      require(keys == std::vector{withAlt});
      require(!decoder.deadline());
    }
  } else if (afterEscAlone) {
    require(keys == (std::vector{key(Key::Esc), plain}));
    require(!decoder.deadline());
  }
}

void checkExpire(KeyDecoder& decoder, std::int64_t now) {
  const std::optional<std::int64_t> deadline = decoder.deadline();
  const std::vector<KeyEvent> keys = decoder.expire(now);
  require(keys.size() <= 10);
  if (!deadline) require(keys.empty());
  if (!deadline || now < *deadline) require(decoder.deadline() == deadline);
  // From the deadline on, nothing waits any more.
  if (deadline && now >= *deadline) require(!decoder.deadline());
}

void checkFlush(KeyDecoder& decoder) {
  const bool waiting = decoder.deadline().has_value();
  const std::vector<KeyEvent> keys = decoder.flush();
  if (!waiting) require(keys.empty());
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
  bool escAlone = false;
  while (!script.done()) {
    const std::uint8_t command = script.next();
    switch (command % 7) {
      case 0: checkRead(decoder, RawInput::character(script.next()), now += script.next(), escAlone); break;
      case 1:
        checkRead(decoder, RawInput::character(wideCharacterOf(script)), now += script.next(), escAlone);
        break;
      case 2: checkRead(decoder, RawInput::character(kEsc), now += script.next(), escAlone); break;
      case 3: checkRead(decoder, decodedKeyOf(script), now += script.next(), escAlone); break;
      case 4: escAlone = false, checkExpire(decoder, now += script.next()); break;
      case 5: escAlone = false, checkExpire(decoder, now += 4 * script.next() + 1000); break;
      default: escAlone = false, checkFlush(decoder); break;
    }
  }
  // Once the input has long stopped, nothing is left waiting.
  checkExpire(decoder, now + KeyDecoder::kEscDelayMs);
  require(!decoder.deadline());

  // The same bytes as a terminal's UTF-8: only code points come out, and
  // every ASCII byte comes out, in order, whatever surrounds it.
  Utf8Input utf8;
  std::u32string out;
  std::u32string ascii;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] < 0x80) ascii += data[i];
    for (char32_t ch : utf8.feed(data[i])) {
      require(ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF));
      out += ch;
    }
  }
  std::u32string outAscii;
  for (char32_t ch : out)
    if (ch < 0x80) outAscii += ch;
  require(outAscii == ascii);
  return 0;
}
