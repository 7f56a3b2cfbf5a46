// SPDX-License-Identifier: MIT
#include "crash/loop_disk.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/loop.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kivoran::testing {
namespace {

namespace fs = std::filesystem;

// Builds ext4 disks on loop devices and takes raw copies of them while they stay mounted. A disk
// goes from a sized image file through mkfs.ext4 to a loop device and a mount; a copy skips
// mkfs.ext4 and fills its image from the other disk's device. Resources that would outlive the
// process are entered in a fixed table shared with the signal handler, and destructors release the
// same things in normal runs. Teardown must run mount, then device, then image descriptor, since
// each rests on the next.
std::string described(const std::string& what, int error) { return what + ": " + std::strerror(error); }

[[noreturn]] void fail(const std::string& what, int error = errno) {
  throw std::runtime_error(described(what, error));
}

// What the signal handlers undo: fixed slots, so that the handler only
// reads memory and makes system calls. Steps are undone newest first.
struct Slot {
  bool used = false;
  UndoStep::Kind kind{};
  int fd = -1;
  // Slots are reused, so position says nothing about age. If slots 0 to 2 hold orders 1 to 3 and
  // slot 0 is freed and taken again, it gets 4 and is undone first.
  unsigned long order = 0;
  char path[PATH_MAX] = {};
};
constexpr int kSlots = 16;
Slot slots[kSlots];
unsigned long nextOrder = 1;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// Keeps the handlers out while the slots change.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  // Restores the earlier mask instead of unblocking, so a signal the caller already held stays
  // held. One that arrived meanwhile is delivered here, when the table is consistent again.
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Results are ignored: a step may already have been done by its owner, and the remaining ones must
// still be tried.
void undo(const Slot& slot) {
  switch (slot.kind) {
    // Lazily: the program on the disk may still hold its files; it dies
    // with this process.
    case UndoStep::Kind::Unmount: umount2(slot.path, MNT_DETACH); break;
    case UndoStep::Kind::Detach: ioctl(slot.fd, LOOP_CLR_FD, 0); break;
    case UndoStep::Kind::RemoveFile: unlink(slot.path); break;
    case UndoStep::Kind::RemoveFolder: rmdir(slot.path); break;
  }
}

// The signal is held while this runs and reset to its default action, so it
// ends the process when raised again on the way out.
void onSignal(int signal) {
  for (;;) {
    Slot* newest = nullptr;
    for (Slot& slot : slots)
      if (slot.used && (!newest || slot.order > newest->order)) newest = &slot;
    if (!newest) break;
    undo(*newest);
    // Cleared even if the step failed, or the loop would pick the same slot forever.
    newest->used = false;
  }
  raise(signal);
}

// Runs a program found on the PATH or in the system's sbin folders, its
// output thrown away and its errors shown; its exit status.
int runProgram(const std::string& name, std::vector<std::string> arguments) {
  std::string found;
  const char* path = std::getenv("PATH");
  std::string folders = std::string(path ? path : "") + ":/usr/sbin:/sbin";
  for (std::size_t start = 0; found.empty() && start <= folders.size();) {
    // Turns "not found" into the end of the text, so the last folder needs no case of its own.
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
    // An empty entry, as an unset PATH leaves in front, is passed over; joined with the name it
    // would mean the working directory.
    if (end > start && access(candidate.c_str(), X_OK) == 0) found = candidate;
    start = end + 1;
  }
  if (found.empty()) throw DiskUnavailable(name + " is not installed");
  arguments.insert(arguments.begin(), name);
  // Filled only once the name has been inserted, because these pointers lead into the strings and
  // the insertion can move them.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) fail("fork");
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execv(found.c_str(), argv.data());
    // Reached only if execv failed. _exit leaves the parent's buffered output and exit handlers,
    // which the child inherited, alone.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program killed by a signal gives 128 plus its number, so SIGKILL (9) becomes 137 and can't
  // pass for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A new file of that size; its name is removed by the caller.
int newImage(const fs::path& path, std::uint64_t bytes) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) fail(path.string());
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    // Kept because close and unlink may overwrite errno.
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    fail(path.string(), error);
  }
  return fd;
}

// LOOP_CONFIGURE, or on kernels before 5.8 the same in two steps. The device
// lets go of the image by itself once nothing holds it open.
bool configure(int device, int imageFd) {
  loop_config config{};
  config.fd = static_cast<__u32>(imageFd);
  config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
  if (ioctl(device, LOOP_CONFIGURE, &config) == 0) return true;
  // These two errors suggest that the kernel doesn't know the request; anything else, such as
  // EBUSY, goes to the caller in errno.
  if (errno != EINVAL && errno != ENOTTY) return false;
  if (ioctl(device, LOOP_SET_FD, imageFd) != 0) return false;
  if (ioctl(device, LOOP_SET_STATUS64, &config.info) == 0) return true;
  const int error = errno;
  // The image is attached by now, so it is let go before failure is reported; errno is then put
  // back because LoopDevice decides by it whether to try another device.
  ioctl(device, LOOP_CLR_FD, 0);
  errno = error;
  return false;
}

// pwrite may take fewer bytes than asked, so the loop moves on by what was written until nothing
// is left.
void writeAll(int fd, const char* bytes, std::size_t count, off_t at) {
  while (count > 0) {
    const ssize_t written = pwrite(fd, bytes, count, at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail("writing the copy");
    bytes += written;
    count -= static_cast<std::size_t>(written);
    at += written;
  }
}

// Every block of the device as the device holds it, read with O_DIRECT into
// the file; the file is left sparse where the device holds only zeros.
void copyDevice(const std::string& device, int into, std::uint64_t bytes) {
  const int fd = open(device.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  if (fd < 0) fail(device);
  // Whole blocks, into memory aligned to a block.
  constexpr std::size_t kChunk = 1 << 20, kAlignment = 4096;
  std::unique_ptr<char, decltype(&std::free)> buffer(
      static_cast<char*>(std::aligned_alloc(kAlignment, kChunk)), &std::free);
  static const std::vector<char> zeros(kChunk);
  for (std::uint64_t at = 0; at < bytes;) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, bytes - at));
    const ssize_t got = pread(fd, buffer.get(), wanted, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A read of zero means the device ended before the expected size. That sets no errno, so EIO
      // is reported in its place.
      const int error = got < 0 ? errno : EIO;
      close(fd);
      fail("reading " + device, error);
    }
    const auto count = static_cast<std::size_t>(got);
    try {
      // A chunk of zeros can be skipped only because the target is a new file of full size, whose
      // unwritten ranges read as zeros. One nonzero byte causes the whole chunk to be written.
      if (std::memcmp(buffer.get(), zeros.data(), count) != 0)
        writeAll(into, buffer.get(), count, static_cast<off_t>(at));
    } catch (...) {
      close(fd);
      throw;
    }
    at += count;
  }
  close(fd);
}

}  // namespace

void undoOnSignals() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

void usePrivateMounts() {
  if (unshare(CLONE_NEWNS) != 0) throw DiskUnavailable(described("a mount namespace of its own", errno));
  // Else a mount would show in the namespace this one came from.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    throw DiskUnavailable(described("private mounts", errno));
}

// Takes the first free slot. The length check leaves room for the terminating zero, which makes
// the strcpy below fit. If no slot is free the constructor throws, so the destructor never runs
// with an index of -1.
UndoStep::UndoStep(Kind kind, const fs::path& path, int fd) : slot_(-1) {
  if (path.string().size() >= PATH_MAX) throw std::runtime_error("path too long: " + path.string());
  SignalsHeld held;
  for (int i = 0; i < kSlots && slot_ < 0; ++i) {
    if (slots[i].used) continue;
    Slot& slot = slots[i];
    slot.kind = kind;
    slot.fd = fd;
    slot.order = nextOrder++;
    std::strcpy(slot.path, path.c_str());
    slot.used = true;
    slot_ = i;
  }
  if (slot_ < 0) throw std::runtime_error("too many steps to undo");
}

// Only withdraws the registration; the owner carries out the step itself.
UndoStep::~UndoStep() {
  SignalsHeld held;
  slots[slot_].used = false;
}

LoopDevice::LoopDevice(int imageFd) {
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) throw DiskUnavailable(described("/dev/loop-control", errno));
  // Another process may take the free device first: then the next one.
  for (int attempt = 0; attempt < 20 && fd_ < 0; ++attempt) {
    const int number = ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) {
      const int error = errno;
      close(control);
      throw DiskUnavailable(described("no free loop device", error));
    }
    path_ = "/dev/loop" + std::to_string(number);
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
      const int error = errno;
      close(control);
      throw DiskUnavailable(described(path_, error));
    }
    if (configure(fd_, imageFd)) break;
    const int error = errno;
    close(fd_);
    fd_ = -1;
    // EBUSY means the device was taken between the query and the attach, so the loop asks for
    // another number. Other errors would likely repeat and end the attempts.
    if (error != EBUSY) {
      close(control);
      throw DiskUnavailable(described("attaching " + path_, error));
    }
  }
  close(control);
  if (fd_ < 0) throw DiskUnavailable("every free loop device was taken meanwhile");
  undo_ = std::make_unique<UndoStep>(UndoStep::Kind::Detach, path_, fd_);
}

LoopDevice::~LoopDevice() {
  // Detached before the registration goes, so a signal in between at worst repeats the step. The
  // descriptor is closed last: the handler must not use a number that may since belong to another
  // file.
  ioctl(fd_, LOOP_CLR_FD, 0);
  undo_.reset();
  close(fd_);
}

Mount::Mount(const std::string& device, fs::path where) : path_(std::move(where)) {
  if (mkdir(path_.c_str(), 0755) != 0) fail(path_.string());
  removeFolder_ = std::make_unique<UndoStep>(UndoStep::Kind::RemoveFolder, path_);
  if (mount(device.c_str(), path_.c_str(), "ext4", 0, nullptr) != 0) {
    const int error = errno;
    removeFolder_.reset();
    rmdir(path_.c_str());
    const std::string what = "mounting " + device + " as ext4";
    // No ext4 in the kernel or no permission to mount counts as an unavailable disk; other errors,
    // such as a damaged file system, are real failures.
    if (error == ENODEV || error == EPERM || error == EACCES) throw DiskUnavailable(described(what, error));
    fail(what, error);
  }
  unmount_ = std::make_unique<UndoStep>(UndoStep::Kind::Unmount, path_);
}

Mount::~Mount() {
  // The plain unmount comes first because it finishes writing before it returns; the lazy one is
  // for a mount still in use.
  if (umount2(path_.c_str(), 0) != 0) umount2(path_.c_str(), MNT_DETACH);
  unmount_.reset();
  rmdir(path_.c_str());
  removeFolder_.reset();
}

LoopDisk::LoopDisk(const fs::path& folder, std::uint64_t bytes) : bytes_(bytes) {
  const fs::path image = folder / "disk.img";
  image_ = newImage(image, bytes);
  try {
    // Covers the time in which the image has a name. It ends with the try block, before the catch
    // block runs, which is why that block unlinks too.
    UndoStep removeImage(UndoStep::Kind::RemoveFile, image);
    const int status = runProgram("mkfs.ext4", {"-q", "-F", "-b", "4096", "-E",
                                                "lazy_itable_init=0,lazy_journal_init=0", image.string()});
    if (status != 0) throw DiskUnavailable("mkfs.ext4 ended with status " + std::to_string(status));
    loop_ = std::make_unique<LoopDevice>(image_);
    // mkfs.ext4 needed the name, but the attached device keeps the file alive without it.
    unlink(image.c_str());
    mount_ = std::make_unique<Mount>(loop_->path(), folder / "disk");
  } catch (...) {
    unlink(image.c_str());
    // A throwing constructor gets no destructor call, so the descriptor must be closed by hand,
    // after the device that uses it. The mount is made last and so can't exist here.
    loop_.reset();
    close(image_);
    throw;
  }
}

LoopDisk::~LoopDisk() {
  mount_.reset();
  loop_.reset();
  close(image_);
}

void LoopDisk::settle() const {
  const int fd = open(root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail(root().string());
  // Acts on the whole file system that holds the descriptor, so opening its root is enough.
  const int result = syncfs(fd);
  const int error = errno;
  close(fd);
  if (result != 0) fail("syncfs", error);
}

PowerCutCopy::PowerCutCopy(const LoopDisk& disk, const fs::path& folder) {
  const fs::path name = folder / "copy.img";
  image_ = newImage(name, disk.bytes());
  // Unlinked at once, unlike the disk's image, since everything from here on works through the
  // descriptor.
  unlink(name.c_str());
  try {
    // Must finish before the mount below, whose journal replay writes to the copy.
    copyDevice(disk.device(), image_, disk.bytes());
    loop_ = std::make_unique<LoopDevice>(image_);
    mount_ = std::make_unique<Mount>(loop_->path(), folder / "copy");
  } catch (...) {
    loop_.reset();
    close(image_);
    throw;
  }
}

PowerCutCopy::~PowerCutCopy() {
  mount_.reset();
  loop_.reset();
  close(image_);
}

}  // namespace kivoran::testing
