// SPDX-License-Identifier: MIT
#include "commands/export_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>

#include "base/failure.h"

namespace kivoran::commands {

namespace {

[[noreturn]] void failWrite(int number, std::string_view what) {
  throw Failure(error::kDeviceIoError,
                "cannot write the export: " + std::string(what) + ": " + std::strerror(number));
}

// Every byte to fd, as long as it takes: on after short writes, interrupted
// calls and, on a descriptor someone made non-blocking, a full pipe. False
// with errno set on failure.
bool writeWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd wait{fd, POLLOUT, 0};
      ::poll(&wait, 1, -1);
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Whether a write to fd can only wait for the disk, never for a reader.
bool neverWaitsForAReader(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode));
}

}  // namespace

// Writes the buffers handed to it, one at a time, in a thread of its own.
class ExportOutput::Writer {
 public:
  explicit Writer(int fd) : fd_(fd), thread_([this] { run(); }) {}
  ~Writer() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Takes text (leaving it empty, with the memory of the buffer before)
  // when the thread is done with that one within wait; false when it is
  // still busy then.
  bool handOver(std::string& text, std::chrono::steady_clock::duration wait) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, wait, [this] { return !busy_; })) return false;
    work_.swap(text);
    text.clear();
    busy_ = true;
    changed_.notify_all();
    return true;
  }
  // Waits until all it was handed is written; the error number of the first
  // write that failed, or 0.
  int drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    return error_;
  }
  int error() {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return busy_ || ending_; });
      if (!busy_) return;
      lock.unlock();
      // After a failure the rest is dropped: the export fails anyway.
      const bool written = error_ != 0 || writeWhole(fd_, work_);
      const int number = errno;
      lock.lock();
      if (!written) error_ = number;
      busy_ = false;
      changed_.notify_all();
    }
  }

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string work_;
  bool busy_ = false, ending_ = false;
  int error_ = 0;
  std::thread thread_;  // last: it starts once the rest is made
};

ExportOutput::ExportOutput(int fd, std::size_t bufferBytes)
    : bufferBytes_(bufferBytes), fd_(fd), mayWait_(!neverWaitsForAReader(fd)) {
  text_.reserve(bufferBytes_ + (bufferBytes_ >> 3));
}

ExportOutput::ExportOutput(std::ostream& out, std::size_t bufferBytes)
    : bufferBytes_(bufferBytes), out_(&out) {
  text_.reserve(bufferBytes_ + (bufferBytes_ >> 3));
}

ExportOutput::~ExportOutput() {
  writer_.reset();
  if (spool_ >= 0) ::close(spool_);
}

void ExportOutput::spoolFromNowOn() {
  if (spool_ < 0) openSpool();
}

void ExportOutput::openSpool() {
  std::error_code failed;
  std::filesystem::path folder = std::filesystem::temp_directory_path(failed);
  if (failed) folder = "/tmp";
  // Without a name from the start where the file system can, else unlinked
  // at once: nothing is left behind, whatever ends the program.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string name = (folder / ".kivoran-export-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) failWrite(errno, "no temporary file in " + folder.string());
  spool_ = fd;
}

ExportOutput::Writer& ExportOutput::writer() {
  if (!writer_) writer_ = std::make_unique<Writer>(fd_);
  return *writer_;
}

void ExportOutput::handOn() {
  if (spool_ < 0 && mayWait_) {
    const auto left = std::chrono::duration_cast<std::chrono::steady_clock::duration>(kPatience) - waited_;
    const auto start = std::chrono::steady_clock::now();
    const bool taken = writer().handOver(text_, std::max(left, std::chrono::steady_clock::duration::zero()));
    waited_ += std::chrono::steady_clock::now() - start;
    if (const int number = writer().error(); number != 0) failWrite(number, "the output");
    if (taken) return;
    openSpool();
  }
  if (spool_ >= 0) {
    if (!writeWhole(spool_, text_)) failWrite(errno, "the temporary file");
  } else {
    write(text_);
  }
  text_.clear();
}

void ExportOutput::write(std::string_view bytes) {
  if (out_ != nullptr) {
    out_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!*out_) throw Failure(error::kDeviceIoError, "cannot write the export: the output failed");
  } else if (!writeWhole(fd_, bytes)) {
    failWrite(errno, "the output");
  }
}

void ExportOutput::finish() {
  if (spool_ >= 0) {
    handOn();
  } else if (mayWait_) {
    writer().drain();
    writer().handOver(text_, std::chrono::steady_clock::duration::zero());
  } else {
    write(text_);
    text_.clear();
  }
  if (writer_) {
    if (const int number = writer_->drain(); number != 0) failWrite(number, "the output");
  }
  if (spool_ >= 0) {
    // The spool out in buffers of the walk's size, from its start.
    if (::lseek(spool_, 0, SEEK_SET) != 0) failWrite(errno, "the temporary file");
    text_.resize(bufferBytes_);
    for (;;) {
      const ssize_t got = ::read(spool_, text_.data(), text_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failWrite(errno, "the temporary file");
      if (got == 0) break;
      write(std::string_view(text_.data(), static_cast<std::size_t>(got)));
    }
    text_.clear();
    ::close(spool_);
    spool_ = -1;
  }
  if (out_ != nullptr) {
    out_->flush();
    if (!*out_) throw Failure(error::kDeviceIoError, "cannot write the export: the output failed");
  }
}

}  // namespace kivoran::commands
