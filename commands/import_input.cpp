// SPDX-License-Identifier: MIT
#include "commands/import_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/failure.h"

namespace kivoran::commands {

// Gives the import one way to read bytes, from a descriptor it owns and closes or from a stream it
// only borrows, which must outlive it. A null in_ means that fd_ is the source. read adds up the
// bytes it returns, to be set against the size where there is one.
ImportInput::ImportInput(std::string name, int fd, std::istream* in, std::optional<std::uint64_t> size)
    : name_(std::move(name)), fd_(fd), in_(in), size_(size) {}

// The source gives up its descriptor, or both destructors would close it.
ImportInput::ImportInput(ImportInput&& other) noexcept
    : name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      in_(other.in_),
      size_(other.size_),
      bytesRead_(other.bytesRead_) {}

ImportInput::~ImportInput() {
  if (fd_ >= 0) ::close(fd_);
}

ImportInput ImportInput::file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw systemFailure(errno, path.string());
  struct stat status {};
  std::optional<std::uint64_t> size;
  // Only a regular file has a total; a pipe leaves it empty.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) size = static_cast<std::uint64_t>(status.st_size);
  return ImportInput(path.string(), fd, nullptr, size);
}

ImportInput ImportInput::stream(std::istream& in, std::string name) {
  return ImportInput(std::move(name), -1, &in, std::nullopt);
}

std::size_t ImportInput::read(char* buffer, std::size_t size) {
  std::size_t count = 0;
  if (in_ != nullptr) {
    in_->read(buffer, static_cast<std::streamsize>(size));
    count = static_cast<std::size_t>(in_->gcount());
    // Reaching the end sets eof and fail but not bad, so a short last block is returned normally
    // and the next call gives 0.
    if (in_->bad()) throw Failure(error::kDeviceIoError, name_ + ": cannot be read");
  } else {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) {
        count = static_cast<std::size_t>(got);
        break;
      }
      // A call interrupted by a signal before reading anything is repeated.
      if (errno != EINTR) throw systemFailure(errno, name_);
    }
  }
  bytesRead_ += count;
  return count;
}

NotTextError::NotTextError()
    : std::runtime_error("not text: a NUL byte in its first " + std::to_string(kImportBlockBytes >> 10) +
                         " KiB, which no CSV or vCard file holds; nothing was imported") {}

}  // namespace kivoran::commands
