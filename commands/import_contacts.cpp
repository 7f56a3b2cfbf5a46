// SPDX-License-Identifier: MIT
#include "commands/import_contacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <limits>
#include <utility>

#include "base/ascii.h"
#include "base/failure.h"
#include "base/file_lookup.h"
#include "base/files.h"
#include "base/utf8.h"
#include "base/visible_text.h"
#include "commands/import_matching.h"
#include "formats/csv_contact_reader.h"
#include "formats/vcard.h"
#include "formats/vcard_contacts.h"
#include "store/people_record.h"
#include "store/people_table.h"

namespace kivoran::commands {

using records::ContactValues;
using records::PeopleTable;

namespace {

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A text from the file as the summary shows it: plain UTF-8 on one line,
// cut after some characters.
std::string shown(std::string_view text, std::size_t characters) {
  records::OutgoingCounts none;
  const std::u32string plain = toUtf32(records::outgoingText(text, none));
  if (plain.size() <= characters) return toUtf8(plain);
  return toUtf8(std::u32string_view(plain).substr(0, characters)) + "\u2026";
}

std::string inQuotes(std::string_view text) { return "\"" + shown(text, 60) + "\""; }

// The lines of a list, as many as the summary shows, then how many more.
std::string listed(const std::vector<std::string>& lines, std::size_t total, bool verbose) {
  std::string text;
  const std::size_t shownLines = verbose ? lines.size() : std::min(lines.size(), kSummaryDetails);
  for (std::size_t i = 0; i < shownLines; ++i) text += "  " + lines[i] + "\n";
  if (total > shownLines)
    text += "  and " + std::to_string(total - shownLines) + " more (--verbose lists them all).\n";
  return text;
}

// Where the records a list names began: "lines 3, 5 and 9", "and 12 more"
// for those it does not name.
std::string places(std::string_view one, std::string_view many, const std::vector<int>& numbers,
                   std::size_t total) {
  std::string text(total == 1 ? one : many);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const bool last = i + 1 == numbers.size() && numbers.size() == total;
    text += (i == 0 ? " " : last ? " and " : ", ") + std::to_string(numbers[i]);
  }
  if (total > numbers.size()) text += " and " + std::to_string(total - numbers.size()) + " more";
  return text;
}

bool isPhoneNumber(records::ContactValueKind kind) {
  using Kind = records::ContactValueKind;
  return kind == Kind::kPhone || kind == Kind::kMobile || kind == Kind::kHomePhone ||
         kind == Kind::kWorkPhone || kind == Kind::kFax;
}

// One cut value: where, which record, which field; the whole of an e-mail
// address or a phone number, which a cut spoils.
std::string cutLine(const records::CutValue& cut, const records::ContactFieldNames& names) {
  const std::string& name = names[static_cast<std::size_t>(cut.field - 1)];
  std::string line = (cut.line > 0 ? "line " + std::to_string(cut.line) + ", " : "") + inQuotes(cut.record) +
                     ", " + (name.empty() ? "field " + std::to_string(cut.field) : shown(name, 35));
  const std::optional<records::ContactValueKind> kind = records::kindOfFieldName(name);
  if (kind && (*kind == records::ContactValueKind::kEmail || isPhoneNumber(*kind)))
    line += ": " + std::string(records::contactKind(*kind).label) + " cut: " + shown(cut.value, 100);
  return line;
}

// "2 known by their UID, 3 by their content.", of those that were known.
std::string howKnown(const ImportOutcome& outcome) {
  std::string text;
  if (outcome.knownByUid > 0) text = std::to_string(outcome.knownByUid) + " known by their UID";
  if (outcome.knownByContent > 0)
    text += (text.empty() ? std::to_string(outcome.knownByContent) + " known"
                          : ", " + std::to_string(outcome.knownByContent)) +
            " by their content";
  return text.empty() ? text : text + ".\n";
}

// The cards or rows given a fresh UID, each by its line and the UID it had.
std::string freshUids(const ImportOutcome& outcome, bool csv, bool dryRun, bool verbose) {
  const std::size_t count = outcome.freshUidCount;
  const bool one = count == 1;
  const std::string kind = csv ? (one ? "row" : "rows") : (one ? "card" : "cards");
  std::string text = std::to_string(count) + " " + kind + (dryRun ? (one ? " has" : " have") : " had") +
                     " the UID of " + (csv ? "a row" : "a card") + " before " + (one ? "it" : "them") +
                     " in the file, and " + (dryRun ? "would get " : "got ") +
                     (one ? "a fresh one" : "fresh ones") + ":\n";
  std::vector<std::string> lines;
  for (const FreshUid& fresh : outcome.freshUids) {
    lines.push_back("line " + std::to_string(fresh.line) + ": UID " + shown(fresh.uid, 100) +
                    (fresh.fresh.empty() ? "" : ", now " + fresh.fresh));
  }
  return text + listed(lines, count, verbose);
}

std::string formatDescription(const ImportReport& report) {
  std::string text(formatName(report.format));
  if (report.format == ContactFormat::kCsv && report.delimiter == ';') text += " with semicolons";
  if (report.format == ContactFormat::kCsv && report.delimiter == '\t') text += " with tabs";
  if (report.utf16) text += ", UTF-16";
  return text;
}

// Whether the first block of a file is text: it holds no NUL byte, or, in
// UTF-16, no NUL character.
bool isText(std::string_view firstBlock) {
  if (const std::optional<records::ByteOrder> order = records::utf16ByteOrderMark(firstBlock)) {
    records::Utf16Decoder decoder(*order);
    std::string text;
    decoder.decode(firstBlock, text);
    return text.find('\0') == std::string::npos;
  }
  return firstBlock.find('\0') == std::string_view::npos;
}

// A new data file holding what fill inserts and nothing else: it is built
// under a hidden name and appears only once complete, so that an import
// that fails or is killed leaves no data file. The hidden files of a killed
// import go first.
void createFilled(const ContactFolder& folder, PeopleTable& table, const std::function<void()>& fill) {
  removeStaleTemporaries(folder.dir(), {records::kDataFileName});
  const std::filesystem::path path = fileForName(records::kDataFileName, folder.dir());
  const bool made = table.createFilled(path, [&] {
    table.setCacheSize(ContactFolder::kNewFileImportCacheBytes);
    fill();
  });
  if (!made) {
    // The records came from a file that may not be read again (a pipe), so
    // they are not put into the data file another program made meanwhile.
    throw Failure(error::kPathFileAccess, std::string(records::kDataFileName) +
                                              " appeared in the folder while the import made a new one: "
                                              "nothing was imported; run the import again to add to it");
  }
}

// The input as the table takes it: block by block through the reader,
// its records handed out as they come.
class RecordStream {
 public:
  RecordStream(ImportInput& input, const records::ContactFieldNames& names, const ImportOptions& options)
      : input_(input),
        reader_(names, options.format,
                options.verbose ? std::numeric_limits<std::size_t>::max() : kSummaryDetails),
        options_(options),
        block_(kImportBlockBytes) {}

  // The first block, whole unless the input is shorter: a NUL byte there
  // (a NUL character in UTF-16) refuses the input before anything else is
  // read.
  void readFirstBlock() {
    std::size_t filled = 0;
    while (filled < block_.size()) {
      const std::size_t count = input_.read(block_.data() + filled, block_.size() - filled);
      if (count == 0) break;
      filled += count;
    }
    const std::string_view first(block_.data(), filled);
    if (!isText(first)) throw NotTextError();
    take(first);
    if (filled < block_.size()) end();
  }

  // Reads on until records are waiting or the input has ended; false once
  // nothing is left.
  bool next(std::vector<ImportedRecord>& records) {
    while (pending_.empty() && !ended_) {
      const std::size_t count = input_.read(block_.data(), block_.size());
      if (count == 0) {
        end();
      } else {
        take(std::string_view(block_.data(), count));
      }
    }
    records = std::exchange(pending_, {});
    return !records.empty();
  }

  // Counts records done (stored, or counted in a dry run) and tells the
  // progress.
  void advance(std::size_t records) {
    done_ += records;
    if (options_.onProgress) options_.onProgress({done_, input_.bytesRead(), input_.size()});
  }

  ImportReport report() const { return reader_.report(); }

 private:
  void take(std::string_view bytes) {
    reader_.feed(bytes);
    keep(reader_.takeRecords());
    if (pending_.empty()) advance(0);
  }
  void end() {
    reader_.finish();
    keep(reader_.takeRecords());
    ended_ = true;
  }
  void keep(std::vector<ImportedRecord> records) {
    if (pending_.empty()) {
      pending_ = std::move(records);
    } else {
      std::move(records.begin(), records.end(), std::back_inserter(pending_));
    }
  }

  ImportInput& input_;
  ImportReader reader_;
  const ImportOptions& options_;
  std::vector<char> block_;
  std::vector<ImportedRecord> pending_;
  bool ended_ = false;
  std::size_t done_ = 0;
};

// Every record of the stream to the matcher, then its last word.
void storeAll(ImportMatcher& matcher, RecordStream& stream, std::vector<ImportedRecord>& records) {
  do {
    for (const ImportedRecord& imported : records) matcher.store(imported);
    stream.advance(records.size());
  } while (stream.next(records));
  matcher.finish();
}

}  // namespace

// ---------------------------------------------------------------- the reader

ImportReader::ImportReader(const records::ContactFieldNames& names, std::optional<ContactFormat> format,
                           std::size_t detailsKept)
    : names_(names), detailsKept_(detailsKept) {
  if (format) start(*format);
}
ImportReader::~ImportReader() = default;

void ImportReader::start(ContactFormat format) {
  format_ = format;
  if (format == ContactFormat::kVcard) {
    // A file cut short by the program that wrote it loses its last card's
    // END, not the card: it is taken, and named.
    reader_ = std::make_unique<records::VcardContactReader>(names_, detailsKept_, true);
  } else {
    reader_ = std::make_unique<records::CsvContactReader>(names_, detailsKept_);
  }
  const std::string held = std::exchange(start_, {});
  feedText(held);
}

void ImportReader::feed(std::string_view bytes) {
  if (!byteOrderKnown_) {
    // Two bytes tell whether the file is UTF-16.
    byteOrderMark_.append(bytes);
    if (byteOrderMark_.size() < 2) return;
    byteOrderKnown_ = true;
    if (const std::optional<records::ByteOrder> order = records::utf16ByteOrderMark(byteOrderMark_))
      utf16_.emplace(*order);
    const std::string held = std::exchange(byteOrderMark_, {});
    return feed(held);
  }
  if (!utf16_) return feedText(bytes);
  std::string text;
  utf16_->decode(bytes, text);
  feedText(text);
}

void ImportReader::feedText(std::string_view text) {
  if (reader_) {
    reader_->feed(text);
  } else {
    start_.append(text);
    const std::optional<bool> vcard = records::looksLikeVcard(start_, false);
    if (vcard || start_.size() > records::kMaximumRecordBytes)
      start(vcard.value_or(false) ? ContactFormat::kVcard : ContactFormat::kCsv);
  }
}

void ImportReader::finish() {
  if (!byteOrderKnown_) {
    byteOrderKnown_ = true;
    const std::string held = std::exchange(byteOrderMark_, {});
    feedText(held);
  }
  if (utf16_) {
    std::string text;
    utf16_->finish(text);
    feedText(text);
  }
  if (!format_) start(*records::looksLikeVcard(start_, true) ? ContactFormat::kVcard : ContactFormat::kCsv);
  reader_->finish();
}

// The one place records leave the reader, whatever their format: a record
// with every field empty is no contact.
void ImportReader::keep(ImportedRecord record) {
  if (std::all_of(record.values.begin(), record.values.end(),
                  [](const std::string& value) { return value.empty(); })) {
    if (blankRecords_++ < detailsKept_) blankRecordPlaces_.push_back(record.line);
    return;
  }
  records_.push_back(std::move(record));
}

std::vector<ImportedRecord> ImportReader::takeRecords() {
  if (reader_) {
    for (ImportedRecord& record : reader_->takeReadRecords()) keep(std::move(record));
  }
  std::vector<ImportedRecord> records = std::exchange(records_, {});
  recordsOut_ += records.size();
  return records;
}

ImportReport ImportReader::report() const {
  ImportReport report;
  report.format = format_.value_or(ContactFormat::kCsv);
  report.utf16 = utf16_.has_value();
  report.replacedUtf16Units = utf16_ ? utf16_->replacedUnits() : 0;
  report.fieldNames = names_;
  report.records = recordsOut_;
  report.blankRecords = blankRecords_;
  report.blankRecordPlaces = blankRecordPlaces_;
  if (reader_) static_cast<records::ContactLosses&>(report) = reader_->losses();
  report.anyFieldNamedAfterAProperty = std::any_of(names_.begin(), names_.end(), [](const std::string& name) {
    return records::propertyForFieldName(name).has_value();
  });
  return report;
}

// ---------------------------------------------------------------- the input

ImportInput::ImportInput(std::string name, int fd, std::istream* in, std::optional<std::uint64_t> size)
    : name_(std::move(name)), fd_(fd), in_(in), size_(size) {}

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
    if (in_->bad()) throw Failure(error::kDeviceIoError, name_ + ": cannot be read");
  } else {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) {
        count = static_cast<std::size_t>(got);
        break;
      }
      if (errno != EINTR) throw systemFailure(errno, name_);
    }
  }
  bytesRead_ += count;
  return count;
}

NotTextError::NotTextError()
    : std::runtime_error("not text: a NUL byte in its first " + std::to_string(kImportBlockBytes >> 10) +
                         " KiB, which no CSV or vCard file holds; nothing was imported") {}

// ---------------------------------------------------------------- the import

ImportOutcome importContacts(const ContactFolder& folder, ImportInput& input, const ImportOptions& options) {
  ImportOutcome outcome;
  const records::ContactFieldNames names = folder.fieldNames();
  RecordStream stream(input, names, options);
  stream.advance(0);
  stream.readFirstBlock();
  std::vector<ImportedRecord> records;
  const std::size_t detailsKept = options.verbose ? std::numeric_limits<std::size_t>::max() : kSummaryDetails;
  const auto matcher = [&](PeopleTable* table, ImportMatcher::Mode mode) {
    return ImportMatcher(table, names, mode, stream.report().format == ContactFormat::kCsv, detailsKept,
                         outcome);
  };
  if (options.dryRun) {
    // What would be added and updated is told from the table as it is.
    PeopleTable table = folder.newTable();
    const bool hasTable = folder.dataFile().has_value();
    if (hasTable) folder.open(table, {.readOnly = true});
    if (stream.next(records)) {
      ImportMatcher dryRun = matcher(hasTable ? &table : nullptr, ImportMatcher::Mode::kDryRun);
      storeAll(dryRun, stream, records);
    }
    outcome.report = stream.report();
    return outcome;
  }
  if (!stream.next(records)) {
    outcome.report = stream.report();
    return outcome;
  }
  PeopleTable table = folder.newTable();
  try {
    if (folder.dataFile()) {
      folder.open(table);
      table.setCacheSize(ContactFolder::kImportCacheBytes);
      table.inOneTransaction([&] {
        ImportMatcher into = matcher(&table, ImportMatcher::Mode::kInto);
        storeAll(into, stream, records);
      });
    } else {
      createFilled(folder, table, [&] {
        ImportMatcher newFile = matcher(&table, ImportMatcher::Mode::kNewFile);
        storeAll(newFile, stream, records);
      });
      outcome.createdDataFile = true;
    }
  } catch (const Failure& failure) {
    throw namingDataFile(failure);
  }
  outcome.imported = outcome.added + outcome.updated;
  outcome.report = stream.report();
  return outcome;
}

std::string importSummary(const ImportOutcome& outcome, std::string_view source, bool dryRun, bool verbose) {
  const ImportReport& report = outcome.report;
  const bool csv = report.format == ContactFormat::kCsv;
  const std::string records = counted(report.records, "record", "records");
  const std::string from = " from " + std::string(source) + " (" + formatDescription(report) + ")";
  std::string text;
  if (dryRun) {
    text = "Would import " + records + from + "; nothing was written.\n";
  } else if (report.records == 0) {
    text = "No records" + from + "; nothing was written.\n";
  } else {
    text = "Imported " + records + from + " into " + (outcome.createdDataFile ? "a new " : "") +
           std::string(records::kDataFileName) + ".\n";
  }
  // Every record is looked for: some may have been there already.
  if (report.records > 0) {
    text += std::to_string(outcome.added) + " added, " + std::to_string(outcome.updated) + " updated, " +
            std::to_string(outcome.unchanged) + " unchanged.\n" + howKnown(outcome);
  }
  if (outcome.freshUidCount > 0) text += freshUids(outcome, csv, dryRun, verbose);
  if (csv && !report.headerMatched && report.records > 0) {
    text +=
        "No header cell names a field: the first row is a record, the first six columns are fields 1 to 6.\n";
  }
  if (report.blankRecords > 0) {
    text += "Skipped " + counted(report.blankRecords, csv ? "row" : "card", csv ? "rows" : "cards") +
            " that would give a record with every field empty: " +
            places("line", "lines", report.blankRecordPlaces, report.blankRecords) + ".\n";
  }
  if (report.cutValues > 0) {
    const std::string sentence =
        counted(static_cast<std::size_t>(report.cutValues), "value was", "values were") +
        " longer than 35 characters and cut to fit";
    if (report.cuts.empty()) {
      text += sentence + ".\n";
    } else {
      std::vector<std::string> lines;
      for (const records::CutValue& cut : report.cuts) lines.push_back(cutLine(cut, report.fieldNames));
      text += sentence + ":\n" + listed(lines, static_cast<std::size_t>(report.cutValues), verbose);
    }
  }
  std::vector<std::string> lostColumns;
  std::size_t lostValues = 0;
  std::size_t emptyColumns = 0;
  for (const records::LeftOutColumn& column : report.leftOutColumns) {
    if (column.values == 0) {
      ++emptyColumns;
      continue;
    }
    lostValues += column.values;
    lostColumns.push_back("column " + std::to_string(column.number) +
                          (column.header.empty() ? "" : " " + inQuotes(column.header)) + ": " +
                          counted(column.values, "value", "values"));
  }
  if (lostValues > 0) {
    text += counted(lostValues, "value", "values") + " found no field and " +
            (lostValues == 1 ? "was" : "were") + " left out:\n" +
            listed(lostColumns, lostColumns.size(), verbose);
  }
  if (emptyColumns > 0) {
    text += (lostValues > 0 ? counted(emptyColumns, "more column", "more columns")
                            : counted(emptyColumns, "column", "columns")) +
            " found no field and held nothing.\n";
  }
  if (csv && report.headerMatched && !report.anyColumnTaken) {
    text +=
        "No field takes a column of this file: fields named Name, Phone, E-mail, Address, City, Notes\n"
        "(Configure on the menu), or after its columns, take them.\n";
  }
  if (report.unplacedValues > 0) {
    std::vector<std::string> lostProperties;
    for (const records::UnplacedProperty& property : report.unplaced)
      lostProperties.push_back(shown(property.name, 35) + ": " + counted(property.values, "value", "values"));
    text += counted(static_cast<std::size_t>(report.unplacedValues), "value", "values") +
            " found no field and " + (report.unplacedValues == 1 ? "was" : "were") + " left out" +
            (lostProperties.empty() ? ".\n" : ":\n" + listed(lostProperties, lostProperties.size(), verbose));
    if (!report.anyFieldNamedAfterAProperty) {
      text +=
          "No field is named after a vCard property: fields named Name, Phone, E-mail, Address, Notes\n"
          "(Configure on the menu) take a card's FN, TEL, EMAIL, ADR and NOTE.\n";
    }
  }
  for (const int line : report.cardsWithNestedCards)
    text += "The card that begins at line " + std::to_string(line) +
            " holds a card nested in it (AGENT), which was left out.\n";
  if (report.nestedCardCount > report.cardsWithNestedCards.size())
    text += "And " + std::to_string(report.nestedCardCount - report.cardsWithNestedCards.size()) +
            " more cards hold a card nested in them, left out.\n";
  if (!report.framingProperties.empty()) {
    std::vector<std::string> lines;
    for (const auto& [line, name] : report.framingProperties)
      lines.push_back("line " + std::to_string(line) + ": " + visibleText(name));
    text += counted(report.framingPropertyCount, "line", "lines") +
            " that no card could hold (a card's frame inside a card, a name that is no name) " +
            (report.framingPropertyCount == 1 ? "was" : "were") + " left out of the cards kept:\n" +
            listed(lines, report.framingPropertyCount, verbose);
  }
  for (const int line : report.cardsWithoutEnd)
    text += "The card that begins at line " + std::to_string(line) +
            " ends with the file, without END:VCARD: it was taken as it stands.\n";
  if (report.replacedBytes > 0) {
    text += counted(report.replacedBytes, "byte was", "bytes were") + " not UTF-8 and became U+FFFD.\n";
  }
  if (report.replacedUtf16Units > 0) {
    text += counted(report.replacedUtf16Units, "unit was", "units were") + " not UTF-16 and became U+FFFD.\n";
  }
  return text;
}

}  // namespace kivoran::commands
