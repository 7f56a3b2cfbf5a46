// SPDX-License-Identifier: MIT
#include "services/help_topic.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/control_characters.h"
#include "base/failure.h"

namespace kivoran {

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr char kStartMark = '<';
constexpr char kEndMark = '>';

// An open file descriptor, closed when it goes out of scope.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path)
      : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw systemFailure(errno, path_.string());
  }
  ~ReadOnlyFile() { ::close(fd_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  void rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) throw systemFailure(errno, path_.string());
  }

  // Up to buffer.size() bytes; an empty view at the end of the file.
  std::string_view read(std::string& buffer) {
    for (;;) {
      const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
      if (count >= 0) return {buffer.data(), static_cast<std::size_t>(count)};
      if (errno != EINTR) throw systemFailure(errno, path_.string());
    }
  }

 private:
  std::filesystem::path path_;
  int fd_;
};

}  // namespace

HelpLineEnd helpLineEndOf(std::string_view fileBytes) {
  const std::string_view read = fileBytes.substr(0, fileBytes.find(kEndOfFile));
  return read.find(kCr) == std::string_view::npos ? HelpLineEnd::kAtLf : HelpLineEnd::kAtCr;
}

HelpTopicReader::HelpTopicReader(int topic, TopicLineSink sink, HelpLineEnd lineEnd)
    : topic_(topic), sink_(std::move(sink)), lineEnd_(lineEnd) {}

bool HelpTopicReader::feed(std::string_view bytes) {
  for (const char byte : bytes) {
    if (stopped_) break;
    if (byte == kEndOfFile) {
      stopped_ = true;
      break;
    }
    if (byte == kNul) continue;
    if (lineEnd_ == HelpLineEnd::kAtLf) {
      if (byte == kLf) {
        endLine();
      } else {
        takeTextByte(byte);
      }
      continue;
    }
    if (afterLineEndCr_) {
      afterLineEndCr_ = false;
      if (byte == kLf) continue;
    }
    if (byte == kCr && !afterTextLf_) {
      endLine();
      afterLineEndCr_ = true;
      continue;
    }
    takeTextByte(byte);
  }
  return wantsMore();
}

void HelpTopicReader::takeTextByte(char byte) {
  afterTextLf_ = byte == kLf;
  lineHasBytes_ = true;
  if (firstNonBlank_ == 0 && byte != ' ') firstNonBlank_ = byte;
  if (reading_) line_ += byte;
}

void HelpTopicReader::endLine() {
  if (reading_) {
    if (firstNonBlank_ == kEndMark) {
      complete_ = true;
      stopped_ = true;
    } else {
      sink_(line_);
    }
  } else if (firstNonBlank_ == kStartMark && ++startLinesSeen_ == topic_) {
    reading_ = true;
  }
  line_.clear();
  lineHasBytes_ = false;
  firstNonBlank_ = 0;
  afterTextLf_ = false;
}

TopicEnd HelpTopicReader::finish() {
  if (!complete_ && lineHasBytes_) endLine();
  stopped_ = true;
  if (complete_) return TopicEnd::complete;
  return reading_ ? TopicEnd::noEndLine : TopicEnd::notFound;
}

TopicEnd readHelpTopic(std::string_view fileBytes, int topic, const TopicLineSink& sink) {
  HelpTopicReader reader(topic, sink, helpLineEndOf(fileBytes));
  reader.feed(fileBytes);
  return reader.finish();
}

TopicEnd readHelpTopicFile(const std::filesystem::path& path, int topic, const TopicLineSink& sink) {
  constexpr std::size_t kPieceSize = 64 * 1024;
  ReadOnlyFile file(path);
  std::string buffer(kPieceSize, '\0');
  // A first pass looks for a CR before the end of the text.
  HelpLineEnd lineEnd = HelpLineEnd::kAtLf;
  for (std::string_view piece = file.read(buffer); !piece.empty(); piece = file.read(buffer)) {
    const std::size_t end = piece.find(kEndOfFile);
    if (piece.substr(0, end).find(kCr) != std::string_view::npos) {
      lineEnd = HelpLineEnd::kAtCr;
      break;
    }
    if (end != std::string_view::npos) break;
  }
  file.rewind();
  HelpTopicReader reader(topic, sink, lineEnd);
  while (reader.wantsMore()) {
    const auto piece = file.read(buffer);
    if (piece.empty()) break;
    reader.feed(piece);
  }
  return reader.finish();
}

}  // namespace kivoran
