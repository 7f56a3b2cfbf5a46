// SPDX-License-Identifier: MIT
#pragma once
// The one interface between the toolkit and a terminal: show a cell screen,
// wait for the next event, sound a tone. The real terminal (curses) and the
// headless one used by tests both implement it.
#include "ui/screen/cell_screen.h"
#include "ui/screen/event.h"

namespace kivoran::ui {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Rows of the screen the toolkit should draw (at least 24).
  virtual int rows() const = 0;
  // Show the screen, its cursor included.
  virtual void present(const CellScreen& screen) = 0;
  // Block until the next event. The toolkit has presented the screen just
  // before, unless inputPending() said an event was waiting.
  virtual Event nextEvent() = 0;
  // An event is waiting already: nextEvent() would return at once. Never
  // blocks. Lets the toolkit leave painting until the queued input is handled.
  virtual bool inputPending() { return false; }
  // Sound a tone: frequency in hertz, duration in clock ticks of 1/18.2 s.
  // A frequency of 0 is the plain bell.
  virtual void tone(int hertz, double ticks) = 0;
};

}  // namespace kivoran::ui
