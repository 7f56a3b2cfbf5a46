// SPDX-License-Identifier: MIT
// Which missing terminal descriptions xterm-256color's stands in for, and
// the package named for each.
#include <gtest/gtest.h>

#include <string_view>

#include "ui/terminal/terminal_families.h"

namespace kivoran::ui {
namespace {

struct Case {
  std::string_view type;
  std::string_view package;  // empty: no family, refused
};

TEST(TerminalFamilies, KnowsTheTerminalsThatSpeakXtermsSequences) {
  const Case cases[] = {
      {"foot", "foot-terminfo"},
      {"foot-direct", "foot-terminfo"},
      {"xterm-kitty", "kitty-terminfo"},
      {"xterm-ghostty", "ncurses-term"},
      {"alacritty", "ncurses-term"},
      {"wezterm", "ncurses-term"},
      {"xterm-direct", "ncurses-term"},
      {"xterm", "ncurses-term"},
      {"vte-256color", "ncurses-term"},
      {"football", ""},
      {"xtermish", ""},
      {"rxvt-unicode-256color", ""},
      {"linux", ""},
      {"vt52", ""},
      {"", ""},
      {"FOOT", ""},
  };
  for (const Case& c : cases) {
    const auto family = xtermLikeFamily(c.type);
    EXPECT_EQ(family ? family->package : std::string_view(), c.package) << '"' << c.type << '"';
  }
}

}  // namespace
}  // namespace kivoran::ui
