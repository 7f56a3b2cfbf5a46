// SPDX-License-Identifier: MIT
// The key sequences of a terminal description, taken capability by
// capability, against keybound()'s answer code by code, on a curses screen
// set up as the program sets it up, for every description of the table that
// the machine has.
#include "ui/terminal/description_keys.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include <term.h>
#undef tone

namespace kivoran::ui {
namespace {

// A curses screen of a terminal description on a pseudo-terminal of its
// own, keypad and mouse on as in the program; nothing when the machine has
// no such description.
class DescriptionScreen {
 public:
  explicit DescriptionScreen(const char* type) {
    int error = 0;
    if (setupterm(type, STDOUT_FILENO, &error) != OK) return;
    del_curterm(cur_term);
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    out_ = fdopen(dup(slave_), "w");
    in_ = fdopen(dup(slave_), "r");
    screen_ = newterm(type, out_, in_);
    if (screen_ == nullptr) return;
    set_term(screen_);
    keypad(stdscr, TRUE);
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED, nullptr);
  }
  ~DescriptionScreen() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    for (std::FILE* file : {out_, in_})
      if (file != nullptr) std::fclose(file);
    for (int fd : {master_, slave_})
      if (fd >= 0) close(fd);
  }
  DescriptionScreen(const DescriptionScreen&) = delete;
  DescriptionScreen& operator=(const DescriptionScreen&) = delete;

  bool ready() const { return screen_ != nullptr; }

 private:
  int master_ = -1, slave_ = -1;
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
};

// Sequence to key, as TerminalInput keeps them: one key for each sequence.
std::map<std::string, KeyEvent> table(const std::vector<KeySequence>& sequences) {
  std::map<std::string, KeyEvent> keys;
  for (const KeySequence& sequence : sequences) {
    const auto [at, added] = keys.emplace(sequence.bytes, sequence.key);
    EXPECT_TRUE(added || at->second == sequence.key) << "two keys for one sequence";
  }
  return keys;
}

TEST(DescriptionKeysTest, ByCapabilityAgreesWithKeyboundForEachDescription) {
  int compared = 0;
  for (const char* type : {"xterm-256color", "xterm", "xterm-vt220", "xterm-r6", "linux", "screen-256color",
                           "tmux-256color", "rxvt-unicode-256color", "rxvt", "vt100", "vt220", "vt52", "ansi",
                           "Eterm", "cons25", "putty", "st-256color", "konsole"}) {
    SCOPED_TRACE(type);
    DescriptionScreen screen(type);
    if (!screen.ready()) continue;
    const std::optional<std::vector<KeySequence>> byCapability = keySequencesByCapability();
    if (!byCapability) continue;  // the program asks keybound() there
    const std::vector<KeySequence> byCode = keySequencesByCode();
    EXPECT_FALSE(byCode.empty());
    const std::map<std::string, KeyEvent> expected = table(byCode);
    const std::map<std::string, KeyEvent> actual = table(*byCapability);
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [bytes, key] : expected) {
      const auto found = actual.find(bytes);
      EXPECT_TRUE(found != actual.end() && found->second == key) << "the sequence of " << bytes.substr(1);
    }
    ++compared;
  }
  EXPECT_GT(compared, 0) << "no terminal description to compare on";
}

TEST(DescriptionKeysTest, TheCommonDescriptionsAreReadByCapability) {
  for (const char* type : {"xterm-256color", "linux", "screen-256color"}) {
    SCOPED_TRACE(type);
    DescriptionScreen screen(type);
    if (!screen.ready()) GTEST_SKIP() << "no terminal description " << type;
    EXPECT_TRUE(keySequencesByCapability().has_value());
  }
}

}  // namespace
}  // namespace kivoran::ui
