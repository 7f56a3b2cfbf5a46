// SPDX-License-Identifier: MIT
#pragma once
// What to do with a TERM whose terminal description is not installed. A
// terminal of a family that speaks xterm's control sequences (foot, kitty,
// alacritty, and others that name themselves after xterm) is drawn through
// xterm-256color's description in its place, and the user told which
// package has its own; any other is refused, the message naming the package
// that holds most descriptions. Package names are Debian's.
#include <optional>
#include <string_view>

namespace kivoran::ui {

// The description that stands in for a missing one of a known family.
inline constexpr std::string_view kStandInTerminalType = "xterm-256color";
// The Debian package that holds the descriptions of most terminals.
inline constexpr std::string_view kMostTerminalsPackage = "ncurses-term";

struct TerminalFamily {
  std::string_view name;     // the start of the terminal types of the family
  std::string_view package;  // the Debian package that has their descriptions
};

// The family the terminal type belongs to, by the start of its name, or
// nothing for a terminal that may not speak xterm's sequences.
std::optional<TerminalFamily> xtermLikeFamily(std::string_view terminalType);

}  // namespace kivoran::ui
