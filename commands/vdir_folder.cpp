// SPDX-License-Identifier: MIT
#include "commands/vdir_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/failure.h"

namespace kivoran::commands {

namespace fs = std::filesystem;

// Maps UIDs to card file names, lists and reads the cards of a folder, and stages changes to them.
// VdirWriter::write compares through readCardFile and puts only differing bytes in a temporary;
// remove just notes a name. Neither touches a card in place: commit does that, so the order is any
// number of writes and removes, then one commit.
std::string vdirFileName(std::string_view uid) {
  std::string name;
  for (const char c : uid) {
    // As a signed char, 0xC3 would be negative and %02X would print FFFFFFC3, cut short by the
    // four-byte buffer.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || c == '.' || c == '_' || c == '-' || c == '@' ||
                       c == '+';
    if (plain) {
      name += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      name += escaped;
    }
  }
  // A name of dots alone would be the folder or its parent, one beginning
  // with a dot a hidden file.
  if (!name.empty() && name[0] == '.') name.replace(0, 1, "%2E");
  // For example, "a/b" gives "a%2Fb.vcf" and ".x" gives "%2Ex.vcf".
  return name + ".vcf";
}

std::vector<std::string> vdirCardFiles(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entries(dir, error);
  if (error) throw systemFailure(error.value(), dir.string());
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.' || !name.ends_with(".vcf")) continue;
    std::error_code ignored;
    // is_regular_file follows links, so a link to a regular file needs the second test;
    // readCardFile would refuse to open it (O_NOFOLLOW).
    if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> readCardFile(const fs::path& file, std::size_t limit) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw systemFailure(errno, file.string());
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close may overwrite errno, so it is saved first.
      const int error = errno;
      ::close(fd);
      throw systemFailure(error, file.string());
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > limit) {
      // A read can overshoot by almost a whole buffer; the one byte kept past limit marks the file
      // as too large.
      bytes.resize(limit + 1);
      break;
    }
  }
  ::close(fd);
  return bytes;
}

VdirWriter::VdirWriter(fs::path dir) : dir_(std::move(dir)) { removeStaleTemporariesEndingIn(dir_, ".vcf"); }

VdirWriter::~VdirWriter() = default;

bool VdirWriter::write(const std::string& name, std::string_view bytes) {
  const fs::path target = dir_ / name;
  // The new size serves as the limit: for 10 new bytes, a 5000-byte file comes back as 11 and
  // compares unequal without being read whole.
  if (const std::optional<std::string> now = readCardFile(target, bytes.size()); now && *now == bytes)
    return false;
  auto temporary = std::make_unique<TemporaryFile>(target, 0644);
  if (!writeAll(temporary->fd(), bytes)) throw systemFailure(errno, target.string());
  // Closed now, so that many staged cards don't each hold a descriptor until commit.
  temporary->close();
  staged_.push_back({name, std::move(temporary)});
  return true;
}

void VdirWriter::remove(const std::string& name) { toRemove_.push_back(name); }

void VdirWriter::commit() {
  if (!staged_.empty()) {
    // One flush of the file system for every temporary, not one each.
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw systemFailure(errno, dir_.string());
    // Must come before the renames, or a crash could leave a card's name on contents not yet on
    // disk.
    const int synced = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0) throw systemFailure(error, dir_.string());
  }
  for (Staged& staged : staged_) {
    staged.temporary->renameOver(dir_ / staged.name);
    ++written_;
  }
  staged_.clear();
  for (const std::string& name : toRemove_) {
    // A file already gone is no error, but isn't counted in removed_.
    if (::unlink((dir_ / name).c_str()) == 0) {
      ++removed_;
    } else if (errno != ENOENT) {
      throw systemFailure(errno, (dir_ / name).string());
    }
  }
  toRemove_.clear();
  syncPath(dir_);
}

}  // namespace kivoran::commands
