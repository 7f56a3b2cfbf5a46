// SPDX-License-Identifier: MIT
#include "base/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <tuple>

#include "base/ascii.h"
#include "base/failure.h"

namespace kivoran {

namespace fs = std::filesystem;

namespace {

// Reads, replaces and moves files through system calls, and clears temporaries that dead processes
// left. replaceFileContents writes and syncs a TemporaryFile, closes it, renames it over the
// target and then syncs the directory; until the rename, the guard's destructor removes the
// temporary. The two cleanup functions read the process id back out of the names that
// TemporaryFile builds. System errors leave through fail, which takes errno as an argument so that
// a caller can save it across a close.
[[noreturn]] void fail(int errnoValue, const fs::path& path) {
  throw systemFailure(errnoValue, path.string());
}

// A bare name such as "a.txt" has no parent path, and an empty path cannot be opened, so "."
// stands for it.
fs::path directoryOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

}  // namespace

std::string readWholeFile(const fs::path& path) {
  bool cut = false;
  return readFileStart(path, std::string().max_size(), cut);
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // After a short write of 3 bytes out of 10, the next call starts at the fourth.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void syncPath(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno, path);
  const int result = ::fsync(fd);
  // close may overwrite errno, so the result of fsync is saved first.
  const int savedErrno = errno;
  ::close(fd);
  if (result != 0) fail(savedErrno, path);
}

void syncDirectoryOf(const fs::path& file) { syncPath(directoryOf(file)); }

bool moveWithoutReplacing(const fs::path& from, const fs::path& to) {
  // The kernel checks and renames in one step, so a file that another process creates meanwhile is
  // not overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  // Where the file system cannot rename without replacing: link and unlink.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) fail(errno, to);
  // link also fails with EEXIST when the target exists, so the fallback does not overwrite either.
  // Until the unlink, both names lead to the same file.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    fail(errno, to);
  }
  ::unlink(from.c_str());
  return true;
}

TemporaryFile::TemporaryFile(const fs::path& target, mode_t mode) : target_(target) {
  constexpr int kMaxAttempts = 100;
  const std::string stem = "." + target.filename().string() + "." + std::to_string(::getpid()) + ".";
  // For "cards.mdb" and process 42 the first name is ".cards.mdb.42.0.tmp". A name already taken
  // moves on to the next number; another error ends the loop at once.
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    path_ = directoryOf(target) / (stem + std::to_string(attempt) + ".tmp");
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) return;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  kept_ = true;  // nothing of ours to remove
  fail(error, target_);
}

// Also runs when an exception unwinds, so the descriptor may still be open here.
TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (kept_) return;
  ::unlink(path_.c_str());
  if (!companion_.empty()) ::unlink((path_.string() + companion_).c_str());
}

void TemporaryFile::close() {
  const int fd = fd_;
  // Cleared before the close, so that neither a second call nor the destructor closes the same
  // number again, which may by then belong to another file.
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) fail(errno, target_);
}

void TemporaryFile::renameOver(const fs::path& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) fail(errno, target);
  kept_ = true;
}

namespace {

// Digits, then `end`, at pos of name: moves pos past them and gives the number.
bool number(std::string_view name, std::size_t& pos, char end, long& value) {
  const std::size_t start = pos;
  value = 0;
  // Ten digits at most, which bounds the value; an eleventh is not `end`, so the name is refused.
  while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9' && pos - start < 10)
    value = value * 10 + (name[pos++] - '0');
  if (pos == start || pos >= name.size() || name[pos] != end) return false;
  ++pos;
  return true;
}

// The process id in a temporary's name after ".<target>", or 0 when the
// name is not one of ours.
long temporaryOwner(std::string_view rest) {
  // With ".42.0.tmp" the first shape reads 42 up to the second dot and 0 up to the third, and the
  // tail ".tmp" matches, which gives 42. "-42-0.new" fits the second shape in the same way.
  for (const auto& [first, second, ending] :
       {std::tuple{'.', '.', std::string_view(".tmp")}, std::tuple{'-', '-', std::string_view(".new")}}) {
    std::size_t pos = 0;
    long pid = 0, attempt = 0;
    if (rest.empty() || rest[0] != first) continue;
    ++pos;
    if (!number(rest, pos, second, pid)) continue;
    // The attempt number runs up to the ending's dot.
    if (!number(rest, pos, '.', attempt)) continue;
    // number() has moved past the dot, so one step back puts it into the tail again.
    std::string_view tail = rest.substr(pos - 1);
    if (tail == ending || tail == std::string(ending) + "-journal") return pid;
  }
  return 0;
}

}  // namespace

std::vector<std::string> removeStaleTemporaries(const fs::path& dir,
                                                std::initializer_list<std::string_view> names) {
  std::vector<std::string> removed;
  std::error_code error;
  for (fs::directory_iterator entries(dir, error), end; !error && entries != end; entries.increment(error)) {
    const std::string entry = entries->path().filename().string();
    for (std::string_view name : names) {
      // The length test guarantees at least one character after the name, so the substr calls stay
      // inside the entry.
      if (entry.size() <= name.size() + 1 || entry[0] != '.' ||
          !equalsIgnoringCase(std::string_view(entry).substr(1, name.size()), name))
        continue;
      const long pid = temporaryOwner(std::string_view(entry).substr(name.size() + 1));
      // Signal 0 sends nothing and only probes. ESRCH alone means that the process is gone; EPERM
      // means that it runs under another user, so its file stays. Ids of 0 or less are dropped
      // first, because kill would take them for process groups.
      if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
        continue;
      struct stat file {};
      if (::lstat(entries->path().c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
          ::unlink(entries->path().c_str()) == 0)
        removed.push_back(entry);
    }
  }
  return removed;
}

std::vector<std::string> removeStaleTemporariesEndingIn(const fs::path& dir, std::string_view ending) {
  std::vector<std::string> removed;
  std::error_code error;
  for (fs::directory_iterator entries(dir, error), end; !error && entries != end; entries.increment(error)) {
    const std::string entry = entries->path().filename().string();
    if (entry.size() < 2 || entry[0] != '.') continue;
    // Searching from 1 skips the leading dot. For ".vcf", the entry ".ann.vcf.42.0.tmp" matches at
    // 4, and ".42.0.tmp" goes to temporaryOwner.
    const std::size_t target = entry.find(std::string(ending) + ".", 1);
    if (target == std::string::npos) continue;
    const long pid = temporaryOwner(std::string_view(entry).substr(target + ending.size()));
    if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat file {};
    if (::lstat(entries->path().c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
        ::unlink(entries->path().c_str()) == 0)
      removed.push_back(entry);
  }
  return removed;
}

void replaceFileContents(const fs::path& path, std::string_view bytes) {
  struct stat existing {};
  const bool exists = ::lstat(path.c_str(), &existing) == 0;
  // ENOENT is the one lstat error that means a new file; after another error nothing is known
  // about the target, so nothing is written.
  if (!exists && errno != ENOENT) fail(errno, path);
  // A link, a folder, a device: left as they are, whatever they point to.
  if (exists && !S_ISREG(existing.st_mode))
    throw Failure(error::kPathFileAccess, path.string() + ": not a regular file", "not a regular file");
  // The rename below would replace a file the user may not write: refused
  // as the write would be, for root too when no one may write it.
  if (exists && (::access(path.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0)) fail(EACCES, path);
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. A new
  // file asks for 0666, less the umask.
  const mode_t mode = exists ? (existing.st_mode & 07777) : 0666;

  // Made in the target's directory because rename cannot cross file systems.
  TemporaryFile temporary(path, mode);
  // The umask may have taken bits off the old file's permissions.
  const bool written = (!exists || ::fchmod(temporary.fd(), mode) == 0) && writeAll(temporary.fd(), bytes) &&
                       ::fsync(temporary.fd()) == 0;
  // The chain stops at the first call that fails, so errno still belongs to that call.
  if (!written) fail(errno, path);
  // close can report a late write error, so it comes before the rename, while the old file is
  // still in place.
  temporary.close();
  temporary.renameOver(path);
  // Best effort: the rename is done, this only hastens it to disk.
  try {
    syncDirectoryOf(path);
  } catch (const Failure&) {
  }
}

std::string readFileStart(const fs::path& path, std::size_t limit, bool& cut) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno, path);
  std::string bytes;
  char buffer[65536];
  cut = false;
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      const int readError = errno;
      ::close(fd);
      fail(readError, path);
    }
    // bytes never grows past limit, so this cannot wrap. With a limit of 100000 and full reads of
    // 65536, the second has room for 34464 bytes; the rest is dropped and cut becomes true.
    const std::size_t room = limit - bytes.size();
    bytes.append(buffer, std::min(static_cast<std::size_t>(count), room));
    // A read that fits exactly does not set cut: the next read tells the end of the file from
    // further bytes.
    if (static_cast<std::size_t>(count) > room) {
      cut = true;
      break;
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace kivoran
