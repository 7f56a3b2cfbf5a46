// SPDX-License-Identifier: MIT
#pragma once
// How a cell shows on a terminal without colours (or under NO_COLOR), where
// colour cannot tell a window from what is behind it, nor an access
// character from the rest of its caption:
//  - a background other than black is reverse video, a bright foreground
//    bold, as the colours would be told apart;
//  - the access character of a caption is underlined as well;
//  - the frame of a window (a form or an open menu) is never reverse, so
//    that a grey window on the blue main form has a plain band around it;
//    an active frame's bright title stays bold.
// The screen writer draws it so, and tests read it from a headless screen.
#include "ui/screen/cell_screen.h"

namespace kivoran::ui {

struct MonochromeLook {
  bool reverse = false, bold = false, underline = false;
  bool operator==(const MonochromeLook&) const = default;
};

MonochromeLook monochromeLook(const Cell& cell);

}  // namespace kivoran::ui
