// SPDX-License-Identifier: MIT
#pragma once
// Runs part of a test as a user without special rights: a file's permission
// bits mean nothing to root, who runs the tests in CI. The body runs in a
// child process, as user and group "nobody" when the test runs as root and
// as the test's own user otherwise; what it returns is its exit status.
// Only plain values cross back: the body reports through its status and
// through files in a folder both may reach (see openToEveryone).
#include <filesystem>
#include <functional>
#include <string>

namespace kivoran::testing {

struct ChildOutcome {
  int status = -1;  // the body's return value, or -1 when it died
  std::string out;  // what it wrote to a string it was given
};

// The body gets a string to fill; it is handed back in out.
ChildOutcome runUnprivileged(const std::function<int(std::string& out)>& body);

// Lets every user enter the folder and read its files (and the folders above
// it in the temporary directory are so already), so that the body can reach
// a test's temporary folder.
void openToEveryone(const std::filesystem::path& folder);

}  // namespace kivoran::testing
