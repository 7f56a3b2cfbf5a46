// SPDX-License-Identifier: MIT
// The cost of a bracketed paste on a real terminal: the built program runs
// on a pseudo-terminal at 80 x 25 (TERM=xterm-256color, LANG=C.UTF-8) in a
// temporary folder holding a generated table of 1,000 records, with the
// focus in the record form's first box. For each size, a paste of lines of
// 63 characters, each ended by a CR as a terminal sends a line break, then
// Alt+F; the time runs from the paste's first byte to the Find dialog on
// the screen, which shows that every byte before it was handled. The bytes
// go in while the program's output is read, as a terminal does, so that
// neither side waits for the other. After each paste the data file must be
// as it was: a paste saves nothing.
//
// A cost that grows with the size alone shows as the same time per KiB at
// every size.
//
//   paste_bench [path-to-kivoran]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/generated_tables.h"
#include "bench/work_folder.h"
#include "support/pseudo_terminal.h"
#include "support/terminal_screen.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kSizes[] = {64 << 10, 256 << 10, 1 << 20, 4 << 20};
constexpr std::chrono::seconds kLongestPaste{120};
constexpr std::string_view kAltF = "\033f";
constexpr std::string_view kEsc = "\033";

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program on the master side of a pseudo-terminal, its output read
// into a screen.
class PtyProgram {
 public:
  PtyProgram(const fs::path& program, const fs::path& folder) {
    const kivoran::testing::PseudoTerminalChild child =
        kivoran::testing::startOnPseudoTerminal(program, folder, 25, 80);
    pid_ = child.pid;
    master_ = child.master;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyProgram() {
    kill(pid_, SIGTERM);
    for (int waited = 0; waited < 200; ++waited) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        close(master_);
        return;
      }
      pump({}, 10);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Writes all the bytes, reading the output meanwhile.
  void send(std::string_view bytes) {
    const Clock::time_point deadline = Clock::now() + kLongestPaste;
    while (!bytes.empty()) {
      if (Clock::now() > deadline) throw std::runtime_error("the program stopped reading its input");
      bytes.remove_prefix(pump(bytes, 100));
    }
  }

  // Reads the output until the screen shows the text; false after `timeout`.
  bool waitFor(std::string_view text, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!screen_.shows(text)) {
      if (Clock::now() > deadline) return false;
      pump({}, 50);
    }
    return true;
  }

  const kivoran::testing::TerminalScreen& screen() const { return screen_; }

 private:
  // One wait for the terminal: output read into the screen, and as many of
  // the bytes written as it takes; returns how many it took.
  std::size_t pump(std::string_view bytes, int timeoutMs) {
    pollfd fd{master_, static_cast<short>(POLLIN | (bytes.empty() ? 0 : POLLOUT)), 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return 0;
    if (fd.revents & POLLIN) {
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) screen_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    if (!(fd.revents & POLLOUT)) return 0;
    const ssize_t n = write(master_, bytes.data(), std::min<std::size_t>(bytes.size(), 4096));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    if (n < 0) throw std::runtime_error("cannot write to the pseudo-terminal");
    return static_cast<std::size_t>(n);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  kivoran::testing::TerminalScreen screen_{25, 80};
};

std::string pasteOf(std::size_t size) {
  constexpr std::string_view kLine = "Pasted text, with spaces and digits 0123456789, from a file ...";
  static_assert(kLine.size() == 63);
  std::string text;
  text.reserve(size);
  while (text.size() + kLine.size() + 1 <= size) (text += kLine) += '\r';
  text.resize(size, 'x');
  return "\033[200~" + text + "\033[201~";
}

struct Figures {
  std::size_t bytes = 0;
  double ms = -1;  // below 0: the program did not answer in time
  bool fileUnchanged = false;
};

Figures measure(const fs::path& program, std::size_t size) {
  kivoran::bench::WorkFolder folder(kivoran::bench::cachedTable(KIVORAN_BENCH_DATA_DIR, 1000), "paste",
                                    "\"Name\",\"Phone\",\"\",\"\",\"\",\"\",\"LPT1\"\r\n");
  const std::string before = fileBytes(folder.path() / "KIVORAN.MDB");
  Figures figures;
  figures.bytes = size;
  {
    PtyProgram pty(program, folder.path());
    if (!pty.waitFor("Press Enter", std::chrono::seconds(10)))
      throw std::runtime_error("no start screen:\n" + pty.screen().dump());
    pty.send("\r");
    if (!pty.waitFor("Search/Edit", std::chrono::seconds(10)))
      throw std::runtime_error("no record form:\n" + pty.screen().dump());
    const std::string paste = pasteOf(size);
    const Clock::time_point start = Clock::now();
    pty.send(paste);
    pty.send(kAltF);
    if (pty.waitFor("Record Search", kLongestPaste)) {
      figures.ms = milliseconds(Clock::now() - start);
      pty.send(kEsc);
    }
  }
  figures.fileUnchanged = fileBytes(folder.path() / "KIVORAN.MDB") == before;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path program = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::path(KIVORAN_PROGRAM));
  if (!fs::exists(program)) {
    std::cerr << "No program at " << program << "\n";
    return 1;
  }
  std::printf(
      "\nA bracketed paste into the record form's first box, on a pseudo-terminal, 80 x 25;\n"
      "lines of 63 characters and a CR, then Alt+F: time to the Find dialog.\n\n");
  std::printf("%10s %10s %12s  %s\n", "KiB", "ms", "ms per MiB", "data file");
  bool allUnchanged = true;
  try {
    for (std::size_t size : kSizes) {
      const Figures f = measure(program, size);
      allUnchanged = allUnchanged && f.fileUnchanged;
      const double kib = static_cast<double>(f.bytes) / 1024;
      if (f.ms < 0) {
        std::printf("%10.0f %10s %12s  %s\n", kib, "-", "-", f.fileUnchanged ? "unchanged" : "CHANGED");
        std::printf("  (no answer within %lld s)\n", static_cast<long long>(kLongestPaste.count()));
      } else {
        std::printf("%10.0f %10.1f %12.1f  %s\n", kib, f.ms, f.ms / (kib / 1024),
                    f.fileUnchanged ? "unchanged" : "CHANGED");
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "paste_bench: " << e.what() << "\n";
    return 1;
  }
  return allUnchanged ? 0 : 1;
}
