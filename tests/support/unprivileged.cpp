// SPDX-License-Identifier: MIT
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace kivoran::testing {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// Groups go before the user: once setuid has given root up, setgroups and setgid would be refused.
// A failure exits with 120, so the body never runs with root's rights.
void dropRights() {
  if (geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(120);
}

}  // namespace

ChildOutcome runUnprivileged(const std::function<int(std::string& out)>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  // Output still buffered here would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    close(pipeFds[0]);
    dropRights();
    std::string out;
    const int status = body(out);
    for (std::size_t written = 0; written < out.size();) {
      const ssize_t n = write(pipeFds[1], out.data() + written, out.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    // Skips the exit handlers and static destructors copied from the parent. Only the low eight
    // bits arrive: 256 reads as 0.
    _exit(status);
  }
  close(pipeFds[1]);
  ChildOutcome outcome;
  char buffer[4096];
  // Reading comes before waitpid, since a child that fills the pipe blocks until someone empties
  // it.
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    outcome.out.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int wait = 0;
  waitpid(child, &wait, 0);
  outcome.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return outcome;
}

void openToEveryone(const fs::path& folder) {
  fs::permissions(folder, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file())
      fs::permissions(entry.path(), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  }
}

}  // namespace kivoran::testing
