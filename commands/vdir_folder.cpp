// SPDX-License-Identifier: MIT
#include "commands/vdir_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/failure.h"
#include "formats/card_digest.h"
#include "store/sync_state.h"

namespace kivoran::commands {

namespace fs = std::filesystem;

namespace {

// Names, lists, reads and changes the card files of one folder. Changes go in two steps: write and
// remove only queue them, with new content already in temporaries, and commit flushes those,
// compares each target with what the caller expected, then renames or unlinks. A change that is
// left keeps its reason in the queue, where its ticket, an index into that queue, finds it.
// Failures of the system are thrown, while a target that is not as expected only leaves its own
// change undone.
constexpr std::string_view kCardExtension = ".vcf";
// The most of a file a writer reads to tell whether it is as expected: more
// than any card this program takes.
constexpr std::size_t kLargestFileLookedAt = std::size_t{64} << 20;

bool isCardName(std::string_view name) {
  // The length test asks for at least one byte before the extension.
  return name.size() > kCardExtension.size() && name[0] != '.' && name.ends_with(kCardExtension);
}

}  // namespace

std::string vdirFileName(std::string_view uid) {
  std::string name;
  for (const char c : uid) {
    // Taken as unsigned, since a negative char would widen to an int that %02X prints as eight
    // digits: byte C3 must give %C3, not a cut-off FFFFFFC3.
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
  // Measured after escaping, where one byte of the UID may have become three.
  if (name.size() + kCardExtension.size() > kLongestFileName) {
    // The first part, cut before an escape it would split, and the digest
    // that tells this UID from others that begin alike.
    const std::string digest = "-" + records::contentDigest(uid);
    // The digest and the extension have fixed room at the end. If the cut falls just after "%2" of
    // "%2F", the '%' stands at keep - 2 and both bytes go; a '%' at keep - 3 heads a whole escape,
    // which stays.
    std::size_t keep = kLongestFileName - kCardExtension.size() - digest.size();
    for (std::size_t back = 1; back <= 2 && keep >= back; ++back)
      if (name[keep - back] == '%') keep -= back;
    name = name.substr(0, keep) + digest;
  }
  return name + std::string(kCardExtension);
}

void forEachVdirEntry(const fs::path& dir, const std::function<void(const VdirEntry&)>& visit) {
  DIR* folder = ::opendir(dir.c_str());
  if (folder == nullptr) throw systemFailure(errno, dir.string());
  // Closes the folder on each way out, also when visit throws.
  struct Closer {
    DIR* folder;
    ~Closer() { ::closedir(folder); }
  } closer{folder};
  // This descriptor belongs to the open folder and goes with closedir, so it is not closed by
  // itself.
  const int fd = ::dirfd(folder);
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      if (errno != 0) throw systemFailure(errno, dir.string());
      return;
    }
    const std::string_view name = entry->d_name;
    if (!isCardName(name)) continue;
    bool regular = entry->d_type == DT_REG;
    // Some file systems give no type with the entry, so it is asked for here, without following a
    // link, which must not count as the file it points to.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat status {};
      if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
      regular = S_ISREG(status.st_mode);
    }
    visit({std::string(name), regular});
  }
}

std::vector<std::string> vdirCardFiles(const fs::path& dir) {
  std::vector<std::string> names;
  forEachVdirEntry(dir, [&](const VdirEntry& entry) {
    if (entry.regular) names.push_back(entry.name);
  });
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> readCardFile(const fs::path& file, std::size_t limit) {
  // O_NOFOLLOW makes open fail on a link, and O_NONBLOCK keeps it from waiting for a writer when
  // the name is a pipe.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw systemFailure(errno, file.string());
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  // Asks the open descriptor, not the path, so that the file tested is the one read even if the
  // name is replaced meanwhile.
  if (::fstat(fd, &status) != 0) throw systemFailure(errno, file.string());
  if (!S_ISREG(status.st_mode)) throw systemFailure(EINVAL, file.string() + ": not a regular file");
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw systemFailure(errno, file.string());
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // With a limit of 10, a file of 10 bytes comes back whole and any longer one as 11 bytes,
    // however much the last read brought.
    if (bytes.size() > limit) {
      bytes.resize(limit + 1);
      break;
    }
  }
  return bytes;
}

VdirWriter::VdirWriter(fs::path dir) : dir_(std::move(dir)) { removeStaleTemporariesEndingIn(dir_, ".vcf"); }

VdirWriter::~VdirWriter() = default;

VdirWriter::Ticket VdirWriter::write(const std::string& name, std::string_view bytes,
                                     const ExpectedFile& expected) {
  Change change{name, expected, nullptr, false, ""};
  const fs::path target = dir_ / name;
  std::optional<std::string> now;
  try {
    // The new size is limit enough: a longer file comes back one byte longer and so compares
    // unequal.
    now = readCardFile(target, bytes.size());
  } catch (const Failure&) {
    // Not a file that can be read (a link, a folder): commit says so.
  }
  if (!now || *now != bytes) {
    change.temporary = std::make_unique<TemporaryFile>(target, 0644);
    if (!writeAll(change.temporary->fd(), bytes)) throw systemFailure(errno, target.string());
    change.temporary->close();
  }
  // Queued only once its temporary is fully written, so a throw above leaves no half-made change
  // for commit.
  changes_.push_back(std::move(change));
  return changes_.size() - 1;
}

VdirWriter::Ticket VdirWriter::remove(const std::string& name, const ExpectedFile& expected) {
  changes_.push_back({name, expected, nullptr, true, ""});
  return changes_.size() - 1;
}

// Returns an empty string when the change may go ahead, else the reason commit stores in why.
std::string VdirWriter::whyNotAsExpected(const Change& change) const {
  const fs::path target = dir_ / change.name;
  struct stat status {};
  // lstat looks at the link itself, where stat would report on its target.
  if (::lstat(target.c_str(), &status) != 0) {
    if (errno != ENOENT) return std::string("cannot be looked at: ") + std::strerror(errno);
    return change.expected.absent || change.removal ? "" : "gone since it was read";
  }
  if (S_ISLNK(status.st_mode)) return "a link, not a card file: left alone";
  if (!S_ISREG(status.st_mode)) return "not a regular file: left alone";
  std::optional<std::string> bytes;
  try {
    bytes = readCardFile(target, kLargestFileLookedAt);
  } catch (const Failure& failure) {
    return std::string("cannot be read: ") + failure.reason();
  }
  // The file can vanish between lstat and the read, so absence is judged again by the same rule.
  if (!bytes) return change.expected.absent || change.removal ? "" : "gone since it was read";
  // One matching digest is enough. The exact bytes are tried first, then the card, which lets a
  // file through that was only rewritten in another form.
  if (!change.expected.bytesDigest.empty() && records::contentDigest(*bytes) == change.expected.bytesDigest)
    return "";
  if (!change.expected.cardDigest.empty() && records::cardDigestOf(*bytes) == change.expected.cardDigest)
    return "";
  return change.expected.absent && change.expected.bytesDigest.empty() && change.expected.cardDigest.empty()
             ? "appeared while this program worked: left alone"
             : "changed since it was read: left alone";
}

void VdirWriter::commit() {
  const bool anyStaged = std::any_of(changes_.begin(), changes_.end(),
                                     [](const Change& change) { return change.temporary != nullptr; });
  if (anyStaged) {
    // One flush of the file system for every temporary, not one each.
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw systemFailure(errno, dir_.string());
    // The contents must be on disk before any rename, or a crash could leave a card's name on a
    // file whose data never arrived.
    const int synced = ::syncfs(fd);
    // Kept before close, which may set errno itself.
    const int error = errno;
    ::close(fd);
    if (synced != 0) throw systemFailure(error, dir_.string());
  }
  bool anyChange = false;
  for (Change& change : changes_) {
    // Its why stays empty, so done() reports it as made, though it adds nothing to written_.
    if (!change.removal && !change.temporary) continue;  // holds its bytes already
    // Looked at only now, after the flush and just before its own rename or unlink, so that edits
    // made since write or remove was called are noticed.
    change.why = whyNotAsExpected(change);
    if (!change.why.empty()) {
      change.temporary.reset();
      continue;
    }
    if (change.removal) {
      // A file already gone meets the request, but is not counted in removed_.
      if (::unlink((dir_ / change.name).c_str()) == 0) {
        ++removed_;
        anyChange = true;
      } else if (errno != ENOENT) {
        throw systemFailure(errno, (dir_ / change.name).string());
      }
      continue;
    }
    change.temporary->renameOver(dir_ / change.name);
    change.temporary.reset();
    ++written_;
    anyChange = true;
  }
  // Renames and unlinks live in the folder, so it needs a flush of its own to keep them through a
  // crash.
  if (anyChange) syncPath(dir_);
}

}  // namespace kivoran::commands
