// SPDX-License-Identifier: MIT
#include "ui/terminal/ncurses_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "ui/screen/key_decoder.h"

namespace kivoran::ui {
namespace {

// Checks how curses key codes and modifier numbers become key events, each from a table of rows.
// Both sides of a comparison pass through describe(), so a mismatch prints text such as
// "Ctrl+Shift+F1", and a missing key reads "no key" instead of needing a case of its own. with()
// and shift() build the expected events that carry modifiers. A row that fails does not stop the
// rows after it.
std::string describe(const std::optional<KeyEvent>& k) {
  // Indexed below by the numeric value of Key, so the order must be the enum's own, and a key
  // without an entry here would read past the end.
  static const char* const kNames[] = {"Char",   "Enter",    "Esc",  "Tab",  "BackTab", "Backspace", "Delete",
                                       "Insert", "Up",       "Down", "Left", "Right",   "Home",      "End",
                                       "PageUp", "PageDown", "F1",   "F2",   "F3",      "F4",        "F5",
                                       "F6",     "F7",       "F8",   "F9",   "F10",     "F11",       "F12"};
  if (!k) return "no key";
  std::string text;
  if (k->ctrl) text += "Ctrl+";
  if (k->alt) text += "Alt+";
  if (k->shift) text += "Shift+";
  text += kNames[static_cast<int>(k->key)];
  // Only a Char puts its character into the text, so for other keys a difference in ch does not
  // fail a comparison.
  if (k->key == Key::Char) text += " U+" + std::to_string(static_cast<unsigned long>(k->ch));
  return text;
}

// The flags come in the order shift, alt, ctrl, which is not the order describe() prints:
// with(Key::F1, true, false, true) reads "Ctrl+Shift+F1".
KeyEvent with(Key k, bool shift, bool alt, bool ctrlHeld) {
  KeyEvent event{k};
  event.shift = shift;
  event.alt = alt;
  event.ctrl = ctrlHeld;
  return event;
}
KeyEvent shift(Key k) { return with(k, true, false, false); }

// The function keys run in blocks of twelve: plain, Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift. For
// F63, 62 / 12 gives block 5, Alt+Shift, and 62 % 12 gives 2, the third key, F3. The rows take the
// edges of the blocks, and F0 and F64 on either side of the range.
TEST(NcursesKeysTest, MapsEachCursesCodeToItsKey) {
  struct Row {
    std::string_view name;
    int code;
    // Empty where a code must give no key, which is different from a key with no modifiers.
    std::optional<KeyEvent> expected;
  } rows[] = {
      {"cursor up", KEY_UP, key(Key::Up)},
      {"cursor down", KEY_DOWN, key(Key::Down)},
      {"cursor left", KEY_LEFT, key(Key::Left)},
      {"cursor right", KEY_RIGHT, key(Key::Right)},
      {"home", KEY_HOME, key(Key::Home)},
      {"keypad upper left is Home", KEY_A1, key(Key::Home)},
      {"end", KEY_END, key(Key::End)},
      {"keypad lower left is End", KEY_C1, key(Key::End)},
      {"page up", KEY_PPAGE, key(Key::PageUp)},
      {"keypad upper right is PageUp", KEY_A3, key(Key::PageUp)},
      {"page down", KEY_NPAGE, key(Key::PageDown)},
      {"keypad lower right is PageDown", KEY_C3, key(Key::PageDown)},
      {"delete", KEY_DC, key(Key::Delete)},
      {"insert", KEY_IC, key(Key::Insert)},
      {"backspace", KEY_BACKSPACE, key(Key::Backspace)},
      {"keypad enter", KEY_ENTER, key(Key::Enter)},
      {"back tab", KEY_BTAB, key(Key::BackTab)},
      {"scroll reverse is Shift+Up", KEY_SR, shift(Key::Up)},
      {"scroll forward is Shift+Down", KEY_SF, shift(Key::Down)},
      {"shifted left", KEY_SLEFT, shift(Key::Left)},
      {"shifted right", KEY_SRIGHT, shift(Key::Right)},
      {"shifted home", KEY_SHOME, shift(Key::Home)},
      {"shifted end", KEY_SEND, shift(Key::End)},
      {"shifted page up", KEY_SPREVIOUS, shift(Key::PageUp)},
      {"shifted page down", KEY_SNEXT, shift(Key::PageDown)},
      {"shifted delete", KEY_SDC, shift(Key::Delete)},
      {"shifted insert", KEY_SIC, shift(Key::Insert)},
      {"F1", KEY_F(1), key(Key::F1)},
      {"F12", KEY_F(12), key(Key::F12)},
      {"F13 is Shift+F1", KEY_F(13), shift(Key::F1)},
      {"F24 is Shift+F12", KEY_F(24), shift(Key::F12)},
      {"F25 is Ctrl+F1", KEY_F(25), with(Key::F1, false, false, true)},
      {"F29 is Ctrl+F5", KEY_F(29), with(Key::F5, false, false, true)},
      {"F37 is Ctrl+Shift+F1", KEY_F(37), with(Key::F1, true, false, true)},
      {"F48 is Ctrl+Shift+F12", KEY_F(48), with(Key::F12, true, false, true)},
      {"F49 is Alt+F1", KEY_F(49), with(Key::F1, false, true, false)},
      {"F60 is Alt+F12", KEY_F(60), with(Key::F12, false, true, false)},
      {"F61 is Alt+Shift+F1", KEY_F(61), with(Key::F1, true, true, false)},
      {"F63 is Alt+Shift+F3, the last", KEY_F(63), with(Key::F3, true, true, false)},
      {"F0 has no key", KEY_F(0), std::nullopt},
      {"F64 has no key", KEY_F(64), std::nullopt},
      {"mouse report has no key", KEY_MOUSE, std::nullopt},
      {"resize has no key", KEY_RESIZE, std::nullopt},
      {"a character code has no key", 'a', std::nullopt},
      {"an error code has no key", ERR, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(describe(keyOfCursesCode(row.code)), describe(row.expected))
        << row.name << " (code " << row.code << ")";
  }
}

// The number is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4. So 6 is 1 + 1 + 4, Ctrl+Shift. A 9
// would need a bit beyond these three, and the key then comes back without modifiers.
TEST(NcursesKeysTest, ModifierNumberGivesShiftAltAndCtrl) {
  struct Row {
    std::string_view name;
    int modifier;
    KeyEvent expected;
  } rows[] = {
      {"1 is no modifier", 1, key(Key::Up)},
      {"2 is Shift", 2, with(Key::Up, true, false, false)},
      {"3 is Alt", 3, with(Key::Up, false, true, false)},
      {"4 is Alt+Shift", 4, with(Key::Up, true, true, false)},
      {"5 is Ctrl", 5, with(Key::Up, false, false, true)},
      {"6 is Ctrl+Shift", 6, with(Key::Up, true, false, true)},
      {"7 is Ctrl+Alt", 7, with(Key::Up, false, true, true)},
      {"8 is Ctrl+Alt+Shift", 8, with(Key::Up, true, true, true)},
      {"9 is out of range", 9, key(Key::Up)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(describe(withModifierNumber(Key::Up, row.modifier)), describe(row.expected)) << row.name;
  }
  // The rows above all use Up; a second key shows that the key passed in is the one returned.
  EXPECT_EQ(describe(withModifierNumber(Key::Insert, 5)), describe(with(Key::Insert, false, false, true)));
}

}  // namespace
}  // namespace kivoran::ui
