// SPDX-License-Identifier: MIT
#pragma once
// What a sync did, or would do: the counts its summary gives and the lines
// it names.
#include <cstddef>
#include <string>
#include <vector>

namespace kivoran::commands {

// The first lines of a list a summary names, and how many there were.
struct NamedLines {
  static constexpr std::size_t kKept = 20;
  std::vector<std::string> first;
  std::size_t count = 0;
  void add(std::string line) {
    if (first.size() < kKept) first.push_back(std::move(line));
    ++count;
  }
  bool empty() const { return count == 0; }
};

struct SyncOutcome {
  std::size_t toFolder = 0;         // cards written: new or changed records
  std::size_t fromFolder = 0;       // records added or updated from cards
  std::size_t merged = 0;           // of those, cards and records changed on both sides, merged
  std::size_t removedInFolder = 0;  // files removed: records deleted here
  std::size_t deletedHere = 0;      // records deleted: files deleted there
  std::size_t unchanged = 0;
  std::size_t heldBack = 0;         // records not deleted while a file of the folder could not be read
  NamedLines conflicts;             // "<uid> (<name>): <what each side did>"
  NamedLines skipped;               // "<file>: <why>"
  NamedLines left;                  // changed by another program while sync ran: "<what>: <why>"
  NamedLines dropped;               // lines of kept cards no reader could take: "<uid>: <property>"
  std::size_t unsafeStateRows = 0;  // rows of the state naming no card file of the folder, left out

  // Whether something was left as it was for the user to look at.
  bool leftSomething() const { return !skipped.empty() || !left.empty() || heldBack > 0; }
};

}  // namespace kivoran::commands
