// SPDX-License-Identifier: MIT
#pragma once
// Where an export's text goes while the table is walked.
//
// The walk appends each record's text to text(), and once a buffer's worth
// has gathered, handOnWhenFull hands it on: to a regular file or a stream at
// once; to anything that may make a writer wait (a pipe, a terminal, a
// socket) through a writer thread of its own, so that the walk never waits
// in a write. When that writer is still busy with the buffer before, the
// reader is not keeping up: once the walk has waited kPatience for it in
// all, the rest of the walk goes to a spool, a file without a name in the
// system's temporary folder ($TMPDIR, else /tmp), and reaches the output
// only in finish(), which the export calls after releasing the table. So a
// slow reader (a pager) never holds the data file's read lock for longer
// than that, and memory holds two buffers, not the export.
#include <chrono>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace kivoran::commands {

class ExportOutput {
 public:
  static constexpr std::size_t kBufferBytes = std::size_t{256} << 10;
  static constexpr std::chrono::milliseconds kPatience{100};

  // Writes to a file descriptor (standard output), which it neither closes
  // nor makes non-blocking.
  explicit ExportOutput(int fd, std::size_t bufferBytes = kBufferBytes);
  // Writes to a stream, which never makes a writer wait (a string's, a
  // file's).
  explicit ExportOutput(std::ostream& out, std::size_t bufferBytes = kBufferBytes);
  // What was not handed on yet, and the spool, are dropped; a writer still
  // busy is waited for.
  ~ExportOutput();
  ExportOutput(const ExportOutput&) = delete;
  ExportOutput& operator=(const ExportOutput&) = delete;

  // The text not handed on yet: formatting appends to it.
  std::string& text() { return text_; }
  void handOnWhenFull() {
    if (text_.size() >= bufferBytes_) handOn();
  }
  // Everything out, in order: the text handed on, the spool, the rest;
  // flushed. Waits as long as the reader takes.
  void finish();

  // Sends the rest to the spool as if the reader had stopped: for the tests,
  // which compare the bytes of both ways.
  void spoolFromNowOn();
  bool spooling() const { return spool_ >= 0; }

  // Each failure throws Failure with error::kDeviceIoError: the output or the
  // spool could not be written, or no spool could be made.

 private:
  class Writer;
  void handOn();
  void openSpool();
  void write(std::string_view bytes);  // to the output, waiting as long as it takes
  Writer& writer();                    // started when first needed

  std::size_t bufferBytes_;
  int fd_ = -1;
  std::ostream* out_ = nullptr;
  bool mayWait_ = false;            // a write may wait for a reader
  std::unique_ptr<Writer> writer_;  // for an output that may make a writer wait
  int spool_ = -1;
  std::chrono::steady_clock::duration waited_{};
  std::string text_;
};

}  // namespace kivoran::commands
