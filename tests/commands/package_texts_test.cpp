// SPDX-License-Identifier: MIT
// The texts shipped with the program name every sub-command the command
// line has: the manual page's list of those that need no terminal, the
// Debian package's description and NEWS; and the manual page's ENVIRONMENT
// names each variable once.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <string_view>

#include "base/files.h"
#include "commands/subcommand.h"

namespace kivoran::commands {
namespace {

namespace fs = std::filesystem;

std::string shipped(std::string_view file) { return readWholeFile(fs::path(KIVORAN_SOURCE_DIR) / file); }

// The text from the first line that begins with `from` to the next line that
// begins with `to`.
std::string section(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t begin = text.find("\n" + std::string(from));
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find("\n" + std::string(to), begin + 1);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::size_t occurrences(const std::string& text, std::string_view word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

bool namesWord(const std::string& text, const std::string& word) {
  return std::regex_search(text, std::regex("(^|[^a-z-])" + word + "([^a-z-]|$)"));
}

TEST(PackageTexts, NameEverySubcommand) {
  const std::string manual = shipped("doc/kivoran.1");
  const std::size_t list = manual.find("\nThe subcommands\n");
  ASSERT_NE(list, std::string::npos);
  const std::string noTerminal = manual.substr(list, manual.find("need no terminal", list) - list);
  const std::string description = section(shipped("debian/control"), "Description:", "Package:");
  const std::string news = section(shipped("NEWS"), "Sub-commands", "Cards");
  for (const SubcommandEntry& entry : subcommands()) {
    const std::string name(entry.name);
    EXPECT_TRUE(namesWord(noTerminal, name)) << name << " in the manual's list";
    EXPECT_TRUE(namesWord(description, name)) << name << " in debian/control";
    EXPECT_NE(news.find("kivoran " + name), std::string::npos) << name << " in NEWS";
  }
}

TEST(PackageTexts, TheManualNamesEachVariableOnce) {
  const std::string environment = section(shipped("doc/kivoran.1"), ".SH ENVIRONMENT", ".SH ");
  ASSERT_FALSE(environment.empty());
  for (const char* variable : {"NO_COLOR", "TERM", "KIVORAN_PRINT_TIMEOUT"})
    EXPECT_EQ(occurrences(environment, std::string(".B ") + variable + "\n"), 1u) << variable;
}

}  // namespace
}  // namespace kivoran::commands
