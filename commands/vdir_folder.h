// SPDX-License-Identifier: MIT
#pragma once
// A folder of cards, one .vcf file per card (a vdir), as khard and
// vdirsyncer keep them: read, and written so that a reader never sees half a
// card, a run with nothing changed writes nothing, and a file changed by
// someone else since it was read is never written over.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"

namespace kivoran::commands {

// The longest name a card file is given: the file system takes 255 bytes,
// and the hidden temporary a card is written to first adds its dot, the
// process number, a count and ".tmp" to it.
inline constexpr std::size_t kLongestFileName = 200;

// The name of a card's file: its UID with every byte outside letters,
// digits and "._-@+" written as %XX (and "%" itself too), so that two UIDs
// never share a name and none leaves the folder, then ".vcf". A UID whose
// name would pass kLongestFileName keeps its first part and a digest of the
// whole UID instead (the UID stays whole inside the card). Pure.
std::string vdirFileName(std::string_view uid);

// The .vcf files of the folder (regular files whose names do not begin with
// a dot), sorted. Throws Failure when the folder cannot be read.
std::vector<std::string> vdirCardFiles(const std::filesystem::path& dir);

// An entry of the folder that may be a card: a name ending in ".vcf" that
// does not begin with a dot, and whether it is a regular file (not a link,
// a folder or a device).
struct VdirEntry {
  std::string name;
  bool regular = false;
};
// Calls visit with each such entry, in the order the folder lists them,
// holding no list. Throws Failure when the folder cannot be read.
void forEachVdirEntry(const std::filesystem::path& dir, const std::function<void(const VdirEntry&)>& visit);

// A file's bytes, or nothing when it is gone; a file larger than limit is
// read as its first limit + 1 bytes, so that the caller can tell. Never
// follows a link and never waits on a device or a pipe: either fails.
std::optional<std::string> readCardFile(const std::filesystem::path& file, std::size_t limit);

// What a file must be now for a writer to replace or remove it: absent, or
// holding the bytes of this digest (contentDigest), or a card of this card
// digest (cardDigest), the same card written in other bytes.
struct ExpectedFile {
  bool absent = true;
  std::string bytesDigest;
  std::string cardDigest;
};

// Changes to the files of a folder, made together at commit: each new file
// is written to a hidden temporary of its own at once, then all are flushed
// to disk in one go; each file to replace or remove is looked at again, and
// is left when it is not what it was expected to be (someone changed it, or
// put a link there); the rest are renamed into place, the files to go
// removed, and the folder flushed. A kill before the renames leaves only
// temporaries, which the next writer on the folder removes; after them,
// whole files.
class VdirWriter {
 public:
  explicit VdirWriter(std::filesystem::path dir);
  ~VdirWriter();  // the temporaries of an uncommitted writer go
  VdirWriter(const VdirWriter&) = delete;
  VdirWriter& operator=(const VdirWriter&) = delete;

  // A change, told by the number write or remove returned.
  using Ticket = std::size_t;
  // The file gets these bytes, if it is as expected at commit; nothing is
  // written when it holds them already.
  Ticket write(const std::string& name, std::string_view bytes, const ExpectedFile& expected);
  // The file goes, if it is as expected at commit; nothing when it is gone
  // already.
  Ticket remove(const std::string& name, const ExpectedFile& expected);
  void commit();
  // Forgets the changes committed, so that the writer can take the next
  // batch (tickets start again from 0).
  void clear() { changes_.clear(); }

  // After commit: whether the change was made (or was not needed), and
  // else why it was left.
  bool done(Ticket ticket) const { return changes_[ticket].why.empty(); }
  const std::string& whyLeft(Ticket ticket) const { return changes_[ticket].why; }
  const std::string& nameOf(Ticket ticket) const { return changes_[ticket].name; }

  std::size_t written() const { return written_; }
  std::size_t removed() const { return removed_; }

 private:
  struct Change {
    std::string name;
    ExpectedFile expected;
    std::unique_ptr<TemporaryFile> temporary;  // null for a removal or a file that holds its bytes
    bool removal = false;
    std::string why;  // set when the change was left
  };
  std::string whyNotAsExpected(const Change& change) const;

  std::filesystem::path dir_;
  std::vector<Change> changes_;
  std::size_t written_ = 0, removed_ = 0;
};

}  // namespace kivoran::commands
