// SPDX-License-Identifier: MIT
#include "commands/command_line.h"

#include <fcntl.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"
#include "commands/subcommand.h"
#include "formats/card_search_values.h"

namespace kivoran::commands {

namespace {

constexpr const char* kFooter =
    "Without a subcommand, kivoran starts the card file on the terminal. Every file is\n"
    "that of the current folder, or of DIR: KIVORAN.MDB (the records), KIVORAN.CFG\n"
    "(the field names), KIVORAN.HLP (the help). 'kivoran SUBCOMMAND --help' tells\n"
    "more; so does kivoran(1).";

// The usage after a bad argument: the card file, then a line per
// sub-command of the table.
std::string usage() {
  std::string text = "Usage: kivoran [-C DIR]                       start the card file on this terminal\n";
  for (const SubcommandEntry& entry : subcommands())
    text += "       kivoran [-C DIR] " + std::string(entry.name) + (entry.usage.empty() ? "" : " ") +
            std::string(entry.usage) + "\n";
  return text + "       kivoran --help | --version\n";
}

bool isSubcommand(std::string_view word) {
  const auto all = subcommands();
  return std::any_of(all.begin(), all.end(),
                     [&](const SubcommandEntry& entry) { return entry.name == word; });
}

int badArgument(std::string_view error, const CommandStreams& streams) {
  streams.err << "kivoran: " << error << "\n" << usage();
  return kBadArgument;
}

// What the parser would let through but the program takes no part of:
// words after --version, and words after a -- that comes before the
// sub-command (which would run it as if -- were not there). Empty when the
// arguments are well placed.
std::string misplacedArgument(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version" && argc > 2) return "--version takes no other argument";
    if (arg == "-C")
      ++i;  // its folder, whatever it is called
    else if (isSubcommand(arg))
      break;  // the rest is the sub-command's
    else if (arg == "--" && i + 1 < argc)
      return "The following argument was not expected: " + std::string(argv[i + 1]);
  }
  return {};
}

// The arguments with each word after the sub-command's name that is none
// of its options (nor -C) moved behind a "--", for a sub-command whose
// words are all text. An option's value stays with it; a "--" of the
// user's own keeps what follows it as text already.
std::vector<std::string> textWordsLast(int argc, const char* const* argv, int at, CLI::App& command) {
  std::vector<std::string> options(argv, argv + at + 1), words;
  for (int i = at + 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      words.insert(words.end(), argv + i + 1, argv + argc);
      break;
    }
    const std::string name = arg.substr(0, arg.find('='));
    const CLI::Option* option = arg.size() > 1 && arg[0] == '-' ? command.get_option_no_throw(name) : nullptr;
    if (arg == "-C" || option) {
      options.push_back(arg);
      const bool takesValue = arg == "-C" || (option->get_expected_min() > 0 && name == arg);
      if (takesValue && i + 1 < argc) options.emplace_back(argv[++i]);
    } else if (arg == "-h" || arg == "--help") {
      options.push_back(arg);
    } else {
      words.push_back(arg);
    }
  }
  options.emplace_back("--");
  options.insert(options.end(), words.begin(), words.end());
  return options;
}

// Where the sub-command's name is, or 0 when there is none.
int subcommandAt(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "-C")
      ++i;
    else if (isSubcommand(argv[i]))
      return i;
  }
  return 0;
}

// A leading "~/" of a folder as the shell would make it, for a mail
// program that runs the command line without one.
std::string expandedHome(std::string folder) {
  const char* home = std::getenv("HOME");
  if (home && *home && (folder == "~" || folder.starts_with("~/"))) folder.replace(0, 1, home);
  return folder;
}

// The folder must be one the user may list and enter: looking for the data
// file in it would otherwise say there is none.
void requireEnterableFolder(const std::string& folder) {
  if (::faccessat(AT_FDCWD, folder.c_str(), R_OK | X_OK, AT_EACCESS) != 0) throw systemFailure(errno, folder);
}

}  // namespace

int CommandContext::badArgument(std::string_view error) const {
  streams.err << "kivoran: " << error << "\n" << usage;
  return kBadArgument;
}

namespace {

// A sub-command of the table, made and described on the command line.
struct Described {
  CLI::App* app;
  std::unique_ptr<Subcommand> command;
};

}  // namespace

int runCommandLine(int argc, const char* const* argv, const CommandStreams& streams, std::string_view version,
                   const StartForm& startForm) {
  records::installCardSearch();
  CLI::App app("", "kivoran");
  std::string folder = ".";
  app.set_version_flag("--version", "kivoran " + std::string(version));
  app.add_option("-C", folder, "Work on the files of DIR, as if started there")
      ->type_name("DIR")
      ->transform([](std::string dir) { return expandedHome(std::move(dir)); })
      ->check(CLI::ExistingDirectory.description(""));
  app.require_subcommand(0, 1);
  app.fallthrough();  // -C after the sub-command's name too
  std::vector<Described> described;
  for (const SubcommandEntry& entry : subcommands()) {
    Described& one = described.emplace_back(
        Described{app.add_subcommand(std::string(entry.name), std::string(entry.summary)), entry.make()});
    one.command->describe(*one.app);
  }
  // Set last: sub-commands made after it would repeat it under their help.
  app.footer(kFooter);

  if (const std::string misplaced = misplacedArgument(argc, argv); !misplaced.empty())
    return badArgument(misplaced, streams);
  std::vector<std::string> arguments(argv, argv + argc);
  if (const int at = subcommandAt(argc, argv); at > 0) {
    for (const Described& one : described)
      if (one.command->wordsAreText() && one.app->get_name() == argv[at])
        arguments = textWordsLast(argc, argv, at, *one.app);
  }
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& error) {
    // --help and --version come this way too, with status 0.
    if (error.get_exit_code() != 0) return badArgument(error.what(), streams);
    return app.exit(error, streams.out, streams.err);
  }
  for (Described& one : described) {
    if (!one.app->parsed()) continue;
    try {
      requireEnterableFolder(folder);
      return one.command->run({folder, streams, usage()});
    } catch (const std::exception& failure) {
      streams.out.flush();
      streams.err << "kivoran: " << failure.what() << "\n";
      return kFailed;
    }
  }
  return startForm(folder);
}

}  // namespace kivoran::commands
