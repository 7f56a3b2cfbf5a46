// SPDX-License-Identifier: MIT
#pragma once
// The input of an import: a named file or a stream, read block by block.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>

namespace kivoran::commands {

// The file to import: a named file or a stream (standard input).
class ImportInput {
 public:
  // Opens the file; Failure naming it when it cannot be opened.
  static ImportInput file(const std::filesystem::path& path);
  static ImportInput stream(std::istream& in, std::string name);
  ~ImportInput();
  ImportInput(ImportInput&& other) noexcept;
  ImportInput& operator=(ImportInput&&) = delete;

  // As it is named in messages: the path, or "standard input".
  const std::string& name() const { return name_; }
  // The size of a regular file; nothing for a pipe, a terminal or a stream.
  std::optional<std::uint64_t> size() const { return size_; }
  std::uint64_t bytesRead() const { return bytesRead_; }

  // Up to size bytes into buffer, 0 at the end. Failure naming the input
  // when it cannot be read.
  std::size_t read(char* buffer, std::size_t size);

 private:
  ImportInput(std::string name, int fd, std::istream* in, std::optional<std::uint64_t> size);

  std::string name_;
  int fd_ = -1;
  std::istream* in_ = nullptr;
  std::optional<std::uint64_t> size_;
  std::uint64_t bytesRead_ = 0;
};

// A file to import that is not text: a NUL byte in its first block, which
// no CSV or vCard file holds (UTF-16 without its byte order mark, an image,
// /dev/zero); in UTF-16 with one, a NUL character.
class NotTextError : public std::runtime_error {
 public:
  NotTextError();
};

// The bytes an import reads at a time, and in which a NUL byte refuses it.
inline constexpr std::size_t kImportBlockBytes = std::size_t{64} << 10;

}  // namespace kivoran::commands
