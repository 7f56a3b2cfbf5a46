// SPDX-License-Identifier: MIT
#include "ui/terminal/terminal_families.h"

#include <array>

namespace kivoran::ui {

namespace {

// The longer names first, where one begins another ("xterm-kitty" before
// "xterm-"). A family matches the whole name or a name that goes on after
// a "-" ("foot-direct"), never one that merely begins alike ("football").
constexpr std::array<TerminalFamily, 9> kFamilies = {{
    {"xterm-kitty", "kitty-terminfo"},
    {"xterm-ghostty", "ncurses-term"},
    {"foot", "foot-terminfo"},
    {"alacritty", "ncurses-term"},
    {"wezterm", "ncurses-term"},
    {"contour", "ncurses-term"},
    {"vte", "ncurses-term"},
    {"gnome", "ncurses-term"},
    {"xterm", "ncurses-term"},
}};

bool inFamily(std::string_view terminalType, std::string_view family) {
  if (!terminalType.starts_with(family)) return false;
  return terminalType.size() == family.size() || terminalType[family.size()] == '-';
}

}  // namespace

std::optional<TerminalFamily> xtermLikeFamily(std::string_view terminalType) {
  for (const TerminalFamily& family : kFamilies)
    if (inFamily(terminalType, family.name)) return family;
  return std::nullopt;
}

}  // namespace kivoran::ui
