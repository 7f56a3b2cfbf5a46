// SPDX-License-Identifier: MIT
// A message box shows every line of its message, however the words wrap.
#include <gtest/gtest.h>

#include <string>

#include "ui/testing/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace kivoran::ui {
namespace {

TEST(MessageBox, ALongPathThatWrapsAtBlanksKeepsTheLastLine) {
  HeadlessTerminal t;
  Toolkit ui(t);
  // A folder of 156 characters with spaces: wrapped at its blanks it takes
  // four rows, where 76-character pieces would take three.
  std::string folder;
  for (int i = 0; i < 4; ++i) folder += "/" + std::string(37, static_cast<char>('a' + i)) + " ";
  folder.pop_back();
  ASSERT_EQ(folder.size(), 155u);
  const std::string message = "'KIVORAN.MDB' data file not found\r\rCreating new file:\r" + folder +
                              "/KIVORAN.MDB.\r\r  This will take a moment. . .";
  const FormDesign hidden{"Hidden", "",     0, 0, 1, 1, BorderStyle::None, WindowState::Normal,
                          kBlack,   kBlack, 0};
  ui.declare(hidden, {{"", EventKind::Load,
                       [&](EventArgs&) { ui.messageBox(message, MessageBoxStyle::OkOnly, "Creating"); }}});
  bool checked = false;
  t.then([&] {
    checked = true;
    EXPECT_TRUE(t.shows("  This will take a moment. . .")) << t.dump();
    EXPECT_TRUE(t.shows("KIVORAN.MDB.")) << t.dump();
  });
  try {
    ui.run("Hidden");
  } catch (const ScriptExhausted&) {
  }
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace kivoran::ui
