#include "shell/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "ui/failure.h"

namespace kivoran {

namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';

// Reads settings values one after another from the start of the bytes.
class ValueReader {
 public:
  explicit ValueReader(std::string_view bytes) : bytes_(bytes) {}

  std::string next() {
    skipSpaces();
    if (atEnd()) throw ui::Failure(ui::error::kInputPastEnd);
    return peek() == kQuote ? readQuoted() : readUnquoted();
  }

 private:
  bool atEnd() const { return pos_ >= bytes_.size(); }
  char peek() const { return bytes_[pos_]; }

  void skipSpaces() {
    while (!atEnd() && peek() == ' ') ++pos_;
  }

  // A CR ends a line; an LF right after it belongs to the same line end.
  void consumeLineEnd() {
    ++pos_;
    if (!atEnd() && peek() == kLf) ++pos_;
  }

  // Up to the next double quote, separators included. A missing closing
  // quote lets the value run to the end of the file.
  std::string readQuoted() {
    ++pos_;
    std::string value;
    while (!atEnd() && peek() != kQuote) {
      if (peek() != kNul) value += peek();
      ++pos_;
    }
    if (atEnd()) return value;
    ++pos_;
    skipSpaces();
    // Anything but a separator stays to begin the next value.
    if (!atEnd() && peek() == kComma) {
      ++pos_;
    } else if (!atEnd() && peek() == kCr) {
      consumeLineEnd();
    }
    return value;
  }

  // Up to the next comma or CR. LF and NUL are dropped before trimming, so
  // they count as absent: "\n\ta" reads as "a".
  std::string readUnquoted() {
    std::string value;
    while (!atEnd() && peek() != kComma && peek() != kCr) {
      if (peek() != kLf && peek() != kNul) value += peek();
      ++pos_;
    }
    if (!atEnd()) {
      if (peek() == kComma) {
        ++pos_;
      } else {
        consumeLineEnd();
      }
    }
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = value.find_last_not_of(' ');
    return value.substr(first, last - first + 1);
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

void appendQuoted(std::string& line, std::string_view value) {
  line += kQuote;
  line += value;
  line += kQuote;
}

[[noreturn]] void throwSystemFailure(int errnoValue, const std::filesystem::path& path) {
  throw ui::systemFailure(errnoValue, path.string());
}

// Writes every byte, going on after short writes and interrupted calls.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The file a path finally names, following symbolic links even when the last
// one dangles, so that replacing it writes through the links.
std::filesystem::path followLinks(const std::filesystem::path& path) {
  constexpr int kMaxLinkHops = 40;
  std::filesystem::path current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat link {};
    if (::lstat(current.c_str(), &link) != 0) {
      if (errno == ENOENT) return current;  // created by the replacement
      throwSystemFailure(errno, path);
    }
    if (!S_ISLNK(link.st_mode)) return current;
    std::error_code error;
    const auto target = std::filesystem::read_symlink(current, error);
    if (error) throwSystemFailure(error.value(), path);
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  throwSystemFailure(ELOOP, path);
}

// A new file beside the target, removed again unless it was renamed over it.
class TemporaryFile {
 public:
  TemporaryFile(const std::filesystem::path& target, mode_t mode) {
    constexpr int kMaxAttempts = 100;
    const auto directory = target.has_parent_path() ? target.parent_path() : ".";
    const std::string stem =
        "." + target.filename().string() + "." + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
      path_ = directory / (stem + std::to_string(attempt) + ".tmp");
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_ && fd_ != kNotCreated) ::unlink(path_.c_str());
  }

  bool created() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool close() {
    const int fd = fd_;
    fd_ = kClosed;
    return ::close(fd) == 0;
  }

  bool renameOver(const std::filesystem::path& target) {
    renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
    return renamed_;
  }

 private:
  static constexpr int kNotCreated = -1;
  static constexpr int kClosed = -2;

  std::filesystem::path path_;
  int fd_ = kNotCreated;
  bool renamed_ = false;
};

// Best effort: the rename is done, this only hastens it to disk.
void syncDirectoryOf(const std::filesystem::path& target) {
  const auto directory = target.has_parent_path() ? target.parent_path() : ".";
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

SettingsValues readSettingsValues(std::string_view bytes) {
  ValueReader reader(bytes);
  SettingsValues values;
  for (auto& value : values) value = reader.next();
  return values;
}

std::string writeSettingsLine(const FieldNames& names, std::string_view port) {
  std::string line;
  for (const auto& name : names) {
    appendQuoted(line, name);
    line += kComma;
  }
  appendQuoted(line, port);
  line += "\r\n";
  return line;
}

std::string readWholeFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwSystemFailure(errno, path);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      const int readError = errno;
      ::close(fd);
      throwSystemFailure(readError, path);
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return bytes;
}

void replaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
  const auto target = followLinks(path);
  struct stat existing {};
  const bool targetExists = ::stat(target.c_str(), &existing) == 0;
  if (!targetExists && errno != ENOENT) throwSystemFailure(errno, path);
  if (targetExists && S_ISDIR(existing.st_mode)) throwSystemFailure(EISDIR, path);
  const mode_t mode = targetExists ? (existing.st_mode & 07777) : 0666;

  TemporaryFile temporary(target, mode);
  if (!temporary.created()) throwSystemFailure(errno, path);
  // The umask may have taken bits off the old file's permissions.
  const bool written = (!targetExists || ::fchmod(temporary.fd(), mode) == 0) &&
                       writeAll(temporary.fd(), bytes) && ::fsync(temporary.fd()) == 0;
  if (!written) throwSystemFailure(errno, path);
  if (!temporary.close()) throwSystemFailure(errno, path);
  if (!temporary.renameOver(target)) throwSystemFailure(errno, path);
  syncDirectoryOf(target);
}

}  // namespace kivoran
