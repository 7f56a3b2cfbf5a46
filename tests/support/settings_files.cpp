// SPDX-License-Identifier: MIT
#include "support/settings_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace kivoran::testing {

// Builds the settings line the tests expect and checks the message and the folder after a failed
// write; settingsEntries finds the files for the last of these.
std::string settingsLine(const NameList& names, std::string_view port) {
  std::string line;
  // Each name brings its own comma, so the port can follow directly. Quotes within a name are not
  // escaped.
  for (const std::string& name : names) line += "\"" + name + "\",";
  return line + "\"" + std::string(port) + "\"\r\n";
}

std::vector<std::string> settingsEntries(const TempFolder& folder) {
  std::vector<std::string> found;
  for (const std::string& name : folder.names()) {
    // Only the copy is lowered for the search; the result keeps the spelling found in the folder.
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("cfg") != std::string::npos) found.push_back(name);
  }
  return found;
}

void expectTheFailedWriteReported(const ui::HeadlessTerminal& t) {
  // strerror gives the text on the system that runs the test, so no wording is fixed here.
  EXPECT_TRUE(t.shows(std::string("KIVORAN.CFG: ") + std::strerror(EFBIG))) << t.dump();
  EXPECT_FALSE(t.shows("./")) << t.dump();
}

void expectTheSettingsFileLeftAsItWas(const TempFolder& folder, const std::optional<std::string>& before) {
  if (before) {
    EXPECT_EQ(folder.read("KIVORAN.CFG"), *before);
    // Comparing the whole list also catches a second spelling of the file.
    EXPECT_EQ(settingsEntries(folder), std::vector<std::string>{"KIVORAN.CFG"})
        << "no temporary file is left";
  } else {
    EXPECT_TRUE(settingsEntries(folder).empty()) << "no file is created";
  }
}

}  // namespace kivoran::testing
