// SPDX-License-Identifier: MIT
#pragma once
// kivoran import: the records of a CSV or vCard file appended to the table,
// all of them or, when anything fails, none. The file is read block by
// block and its records stored as they come, so that memory holds a block
// and the record being read, however large the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands/contact_folder.h"
#include "commands/contact_format.h"
#include "commands/import_matching.h"
#include "formats/contact_fields.h"
#include "formats/contact_reader.h"

namespace kivoran::commands {

// How many of each kind of loss the summary names, one a line, before it
// says how many more there are (unless told to name them all).
inline constexpr std::size_t kSummaryDetails = 20;

// What a file to import held: the format, the records read, and what the
// summary tells of them.
struct ImportReport : records::ContactLosses {
  ContactFormat format = ContactFormat::kCsv;
  bool utf16 = false;                        // decoded from UTF-16
  records::ContactFieldNames fieldNames;     // the fields it was read into
  std::size_t records = 0;                   // read, blank ones skipped
  std::size_t blankRecords = 0;              // rows or cards of no value a field takes: skipped
  std::vector<int> blankRecordPlaces;        // the first of them: the lines they begin on
  bool anyFieldNamedAfterAProperty = false;  // vCard: some field takes a property
  std::size_t replacedUtf16Units = 0;        // not UTF-16 in a UTF-16 file: read as U+FFFD
};

// Reads a file to import as its bytes come. A file that begins with a
// UTF-16 byte order mark is decoded to UTF-8 first. It is vCard when its
// first line with anything on it begins a card, CSV otherwise, unless the
// format is given; the bytes are held until that line tells (at most
// kMaximumRecordBytes of them: a start longer than that is CSV), then go to
// the reader of the format. A row or card whose record would have every
// field empty is skipped and counted. Keeps the first detailsKept of each
// kind of loss to name. Pure; throws FormatError naming the line.
class ImportReader {
 public:
  explicit ImportReader(const records::ContactFieldNames& names,
                        std::optional<ContactFormat> format = std::nullopt,
                        std::size_t detailsKept = kSummaryDetails);
  ~ImportReader();
  ImportReader(const ImportReader&) = delete;
  ImportReader& operator=(const ImportReader&) = delete;

  void feed(std::string_view bytes);
  void finish();
  // The records complete so far, in order, each handed out once.
  std::vector<ImportedRecord> takeRecords();
  // What was read so far; complete once finished.
  ImportReport report() const;

 private:
  void feedText(std::string_view text);
  void start(ContactFormat format);
  void keep(ImportedRecord record);

  records::ContactFieldNames names_;
  std::size_t detailsKept_;
  std::string byteOrderMark_;  // the first bytes, while they may begin a UTF-16 byte order mark
  bool byteOrderKnown_ = false;
  std::optional<records::Utf16Decoder> utf16_;
  std::string start_;  // the text held while the format is not known
  std::optional<ContactFormat> format_;
  std::unique_ptr<records::ContactReader> reader_;  // once the format is known
  std::vector<ImportedRecord> records_;             // ready to be handed out
  std::size_t recordsOut_ = 0;
  std::size_t blankRecords_ = 0;
  std::vector<int> blankRecordPlaces_;
};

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

struct ImportProgress {
  std::size_t records = 0;  // stored, or counted in a dry run
  std::uint64_t bytesRead = 0;
  std::optional<std::uint64_t> totalBytes;  // when the input has a size
};

struct ImportOptions {
  bool dryRun = false;                  // read and count everything, write nothing
  std::optional<ContactFormat> format;  // the format, instead of as the content tells
  bool verbose = false;                 // keep every loss for the summary to name, not the first few
  // Told at the start, after each block and at the end.
  std::function<void(const ImportProgress&)> onProgress;
};

// What the import did: what import_matching.h counts, and more.
struct ImportOutcome : MatchCounts {
  ImportReport report;
  std::size_t imported = 0;  // records added or updated
  bool createdDataFile = false;
};

// Reads the input block by block and stores its records in the folder's
// table as they come, in one transaction, knowing a record again as
// import_matching.h tells: a card or row whose UID belongs to a record
// updates that record (its fields and its kept card) instead of adding one,
// or leaves it as it is when nothing differs; a card without a UID and a
// row without one that are a record's already leave it; a UID that a card
// or row before it in the file had is replaced by a fresh one; any other
// card is added with its UID (a fresh one when it has none) and kept whole,
// any other row added. An
// error part-way (a fault in the file, a full disk, another process's lock held past the busy time-out, an
// input that cannot be read) leaves the table as it was. A folder without a
// data file gets one made as the record form makes it, but holding the
// imported records only, without the blank record a new file starts with;
// it is built under a hidden name and appears only when complete, so a
// failed or killed import leaves no data file (a data file that another
// program made meanwhile is left as it is, and the import fails). Nothing
// is written, and no data file made, before the input has shown a record,
// and nothing at all when it shows none or in a dry run. Throws
// NotTextError before reading further when the first block holds a NUL
// byte, FormatError for a fault in the file, and Failure for the rest,
// those of the table named after the data file.
ImportOutcome importContacts(const ContactFolder& folder, ImportInput& input,
                             const ImportOptions& options = {});

// What the import did, or, in a dry run, what it would do: the count, and
// every loss: the blank rows or cards skipped, the values cut (each with
// its record and field where the reader names them; an e-mail address or a
// phone number is flagged as such), the columns whose values found no field
// (each with its count), the values that found no field and the bytes that
// were not UTF-8, one sentence a line, each list kSummaryDetails lines at
// most and then the count of the rest, unless verbose. source names the
// file.
std::string importSummary(const ImportOutcome& outcome, std::string_view source, bool dryRun,
                          bool verbose = false);

}  // namespace kivoran::commands
