// SPDX-License-Identifier: MIT
#include "ui/terminal/description_keys.h"

#ifndef NCURSES_WIDECHAR
// Builds the table of key sequences from the description curses has loaded. The list by capability
// is tried first, and the walk over key codes replaces it whole when that gives up; the modified
// cursor keys are then appended to whichever was taken. Everything is read from curses' global
// state, so its screen must be set up before the first call.
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "ui/screen/key_decoder.h"
#include "ui/terminal/ncurses_keys.h"

// Last: it names every terminal capability as a macro, one of them "tone".
#include <term.h>
#undef tone

namespace kivoran::ui {

namespace {

const char* capability(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr() answers -1 for a name that is no string capability and null for an absent one;
  // callers need test only for null.
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

}  // namespace

std::vector<KeySequence> keySequencesByCode() {
  std::vector<KeySequence> sequences;
  for (int code = KEY_MIN; code <= KEY_MAX; ++code) {
    const std::optional<KeyEvent> k = keyOfCursesCode(code);
    if (!k) continue;
    for (int count = 0;; ++count) {
      char* bytes = keybound(code, count);
      if (bytes == nullptr) break;
      sequences.push_back({bytes, *k});
      // keybound() allocates each answer; the table's string has its own copy by now.
      std::free(bytes);
    }
  }
  return sequences;
}

std::optional<std::vector<KeySequence>> keySequencesByCapability() {
  std::vector<KeySequence> sequences;
  for (int n = 0; n < STRCOUNT; ++n) {
    if (strnames[n][0] != 'k') continue;
    const char* bytes = CUR Strings[n];
    if (bytes == nullptr || bytes == reinterpret_cast<const char*>(-1) || *bytes == '\0') continue;
    const int code = key_defined(bytes);
    // Negative means these bytes begin a longer sequence. The whole list is given up, not this
    // entry alone, so that the caller's fallback starts from nothing.
    if (code < 0) return std::nullopt;
    if (const std::optional<KeyEvent> k = keyOfCursesCode(code)) sequences.push_back({bytes, *k});
  }
  return sequences;
}

std::vector<KeySequence> descriptionKeySequences() {
  std::optional<std::vector<KeySequence>> byCapability = keySequencesByCapability();
  std::vector<KeySequence> sequences = byCapability ? std::move(*byCapability) : keySequencesByCode();
  struct Named {
    const char* capability;
    Key key;
  };
  static constexpr Named kNames[] = {{"kUP", Key::Up},      {"kDN", Key::Down},      {"kLFT", Key::Left},
                                     {"kRIT", Key::Right},  {"kHOM", Key::Home},     {"kEND", Key::End},
                                     {"kPRV", Key::PageUp}, {"kNXT", Key::PageDown}, {"kDC", Key::Delete},
                                     {"kIC", Key::Insert}};
  for (const Named& named : kNames) {
    // The number is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl. Shift alone, 2, has no suffix:
    // kUP is Shift+Up, kUP5 Ctrl+Up.
    for (int modifier = 2; modifier <= 8; ++modifier) {
      std::string name = named.capability + (modifier == 2 ? std::string() : std::to_string(modifier));
      if (const char* bytes = capability(name.c_str()))
        sequences.push_back({bytes, withModifierNumber(named.key, modifier)});
    }
  }
  return sequences;
}

}  // namespace kivoran::ui
