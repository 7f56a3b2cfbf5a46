// SPDX-License-Identifier: MIT
#pragma once
// The reader of a file to import: CSV or vCard, as its start tells, UTF-8
// or UTF-16, its records handed out as they come.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace kivoran::commands
