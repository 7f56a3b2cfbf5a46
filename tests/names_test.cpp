/*
 * Prints the screen and the focused control with the record form up, and again after Alt+D, for
 * reading by eye.
 */
#include <gtest/gtest.h>
#include <iostream>
#include "support/program_harness.h"
namespace kivoran {
namespace {
using testing::ProgramHarness;
using ui::Key;
TEST(Explore, Dump) {
  ProgramHarness h;
  auto& t = h.terminal();
  h.passStartScreen(2).then([&] { std::cout << t.dump() << h.ui().focusedControl() << "\n"; })
   .press(ui::alt('d')).then([&] { std::cout << t.dump() << h.ui().focusedControl() << "\n"; });
  h.run();
}
}
}
