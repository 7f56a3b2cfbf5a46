// SPDX-License-Identifier: MIT
#pragma once
// A folder of cards, one .vcf file per card (a vdir), as khard and
// vdirsyncer keep them: read, and written so that a reader never sees half a
// card and a run with nothing changed writes nothing.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"

namespace kivoran::commands {

// The name of a card's file: its UID with every byte outside letters,
// digits and "._-@+" written as %XX (and "%" itself too), so that two UIDs
// never share a name and none leaves the folder, then ".vcf". Pure.
std::string vdirFileName(std::string_view uid);

// The .vcf files of the folder (regular files whose names do not begin with
// a dot), sorted. Throws Failure when the folder cannot be read.
std::vector<std::string> vdirCardFiles(const std::filesystem::path& dir);

// A file's bytes, or nothing when it is gone; a file larger than limit is
// read as its first limit + 1 bytes, so that the caller can tell.
std::optional<std::string> readCardFile(const std::filesystem::path& file, std::size_t limit);

// Changes to the files of a folder, made together at commit: each new file
// is written to a hidden temporary of its own at once, then all are flushed
// to disk in one go, renamed into place, the files to go removed, and the
// folder flushed. A kill before the renames leaves only temporaries, which
// the next writer on the folder removes; after them, whole files.
class VdirWriter {
 public:
  explicit VdirWriter(std::filesystem::path dir);
  ~VdirWriter();  // the temporaries of an uncommitted writer go
  VdirWriter(const VdirWriter&) = delete;
  VdirWriter& operator=(const VdirWriter&) = delete;

  // The file gets these bytes; nothing is written when it holds them
  // already. Returns whether it will be written.
  bool write(const std::string& name, std::string_view bytes);
  // The file goes; nothing when it is gone already.
  void remove(const std::string& name);
  void commit();

  std::size_t written() const { return written_; }
  std::size_t removed() const { return removed_; }

 private:
  struct Staged {
    std::string name;
    std::unique_ptr<TemporaryFile> temporary;
  };
  std::filesystem::path dir_;
  std::vector<Staged> staged_;
  std::vector<std::string> toRemove_;
  std::size_t written_ = 0, removed_ = 0;
};

}  // namespace kivoran::commands
