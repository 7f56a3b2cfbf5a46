#include "commands/import_contacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

#include "base/failure.h"
#include "base/file_lookup.h"
#include "base/ascii.h"
#include "base/files.h"
#include "records/people_record.h"
#include "records/people_table.h"
#include "records/card_identities.h"
#include "records/kept_card.h"
#include "records/sync_state.h"
#include "records/vcard.h"

namespace kivoran::commands {

using records::ContactValues;
using records::PeopleRecord;
using records::PeopleTable;

namespace {

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string skippedColumnsSentence(const std::vector<records::SkippedColumn>& columns) {
  std::string list;
  for (const records::SkippedColumn& column : columns) {
    list += (list.empty() ? "" : ", ") + std::to_string(column.number);
    if (!column.header.empty()) list += " \"" + column.header + "\"";
  }
  return (columns.size() == 1 ? "Skipped column " : "Skipped columns ") + list + ": no field has that name.";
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
      : input_(input), reader_(names), options_(options), block_(kImportBlockBytes) {}

  // The first block, whole unless the input is shorter: a NUL byte there
  // refuses the input before anything else is read.
  void readFirstBlock() {
    std::size_t filled = 0;
    while (filled < block_.size()) {
      const std::size_t count = input_.read(block_.data() + filled, block_.size() - filled);
      if (count == 0) break;
      filled += count;
    }
    const std::string_view first(block_.data(), filled);
    if (first.find('\0') != std::string_view::npos) throw NotTextError();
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

// A record whose UID is a record's already: that record is updated when
// its fields or its kept card differ, else left as it is.
void updateKnown(PeopleTable& table, records::RecordId id, const PeopleRecord& record,
                 const records::CardIdentity& identity, ImportOutcome& outcome, bool write) {
  if (!table.moveTo(id)) throw Failure(error::kDatabase, "the record of UID " + identity.uid + " went meanwhile");
  PeopleRecord stored;
  table.read(stored);
  const bool sameFields = [&] {
    for (int n = 1; n <= PeopleRecord::kFieldCount; ++n)
      if (stored.storedField(n) != record.storedField(n)) return false;
    return true;
  }();
  const std::optional<records::CardIdentity> kept = table.cards().of(id.value);
  if (sameFields && kept == identity) {
    ++outcome.unchanged;
    return;
  }
  ++outcome.updated;
  if (!write) return;
  if (!sameFields) table.updateCurrent(record);
  table.cards().keep(id.value, identity);
}

// Stores one record: a card by its UID, anything else added. Without
// write (a dry run) it only counts what it would do; table is then null
// when the folder has no data file. With uidsBefore unset (no record had a
// UID when the import began) a UID is not looked up: only a card earlier in
// the same file can hold it, which the UNIQUE constraint tells.
void store(PeopleTable* table, const ImportedRecord& imported, ImportOutcome& outcome, bool write,
           bool uidsBefore = true) {
  const PeopleTable::StoredView values{imported.values[0], imported.values[1], imported.values[2],
                                       imported.values[3], imported.values[4], imported.values[5]};
  if (!imported.source) {
    if (write) table->insertStored(values);
    ++outcome.added;
    return;
  }
  PeopleRecord record;
  const auto recordOfValues = [&] {
    for (int n = 1; n <= PeopleRecord::kFieldCount; ++n)
      record.setField(n, imported.values[static_cast<std::size_t>(n - 1)]);
    return record;
  };
  const records::CardSource& source = *imported.source;
  records::CardIdentity identity;
  std::optional<std::int64_t> known;
  if (source.uid.empty()) {
    // A card without a UID (as many phones write them) is known again by
    // its content: importing the same file twice adds nothing.
    identity.sourceDigest = records::contentDigest(records::keptCardText(source.card, ""));
    known = table ? table->cards().recordOfSource(identity.sourceDigest) : std::nullopt;
    std::optional<records::CardIdentity> had = known ? table->cards().of(*known) : std::nullopt;
    identity.uid = had ? had->uid : records::newCardUid();
  } else {
    identity.uid = source.uid;
    known = table && uidsBefore ? table->cards().recordOf(identity.uid) : std::nullopt;
  }
  identity.card = records::keptCardText(source.card, identity.uid);
  if (identity.card.size() > records::kMaximumKeptCardBytes) {
    throw records::FormatError(source.card.line, "the card that begins here is longer than " +
                                                     std::to_string(records::kMaximumKeptCardBytes >> 20) +
                                                     " MiB, the most a card is kept whole");
  }
  for (std::size_t f = 0; f < identity.shaped.size(); ++f)
    identity.shaped[f] = std::string(withoutTrailingSpaces(imported.values[f]));
  identity.origins = source.origins;
  if (known) {
    updateKnown(*table, records::RecordId{*known}, recordOfValues(), identity, outcome, write);
    return;
  }
  if (!write) {
    ++outcome.added;
    return;
  }
  const records::RecordId id = table->insertStored(values);
  if (table->cards().keepNew(id.value, identity)) {
    ++outcome.added;
    return;
  }
  // The UID is a record's already (an earlier card of this file, when it was
  // not looked up): this card updates that record instead, as if found.
  const std::optional<std::int64_t> holder = table->cards().recordOf(identity.uid);
  if (!holder || !table->moveTo(id))
    throw Failure(error::kDatabase, "UID " + identity.uid + " belongs to another record");
  table->deleteCurrent();
  updateKnown(*table, records::RecordId{*holder}, recordOfValues(), identity, outcome, write);
}

void insertAll(PeopleTable& table, RecordStream& stream, std::vector<ImportedRecord>& records,
               ImportOutcome& outcome) {
  const bool uidsBefore = !table.cards().empty();
  do {
    for (const ImportedRecord& imported : records) store(&table, imported, outcome, true, uidsBefore);
    stream.advance(records.size());
  } while (stream.next(records));
  outcome.imported = outcome.added + outcome.updated;
}

}  // namespace

// ---------------------------------------------------------------- the reader

ImportReader::ImportReader(const records::ContactFieldNames& names) : names_(names) {}
ImportReader::~ImportReader() = default;

void ImportReader::start(bool vcard) {
  format_ = vcard ? ContactFormat::kVcard : ContactFormat::kCsv;
  if (vcard) {
    vcard_ = std::make_unique<records::VcardContactReader>(names_);
  } else {
    csv_ = std::make_unique<records::CsvContactReader>(names_);
  }
  const std::string held = std::exchange(start_, {});
  feed(held);
}

void ImportReader::feed(std::string_view bytes) {
  if (csv_) return csv_->feed(bytes);
  if (vcard_) return vcard_->feed(bytes);
  start_.append(bytes);
  const std::optional<bool> vcard = records::looksLikeVcard(start_, false);
  if (vcard || start_.size() > records::kMaximumRecordBytes) start(vcard.value_or(false));
}

void ImportReader::finish() {
  if (!format_) start(*records::looksLikeVcard(start_, true));
  if (csv_) csv_->finish();
  if (vcard_) vcard_->finish();
}

std::vector<ImportedRecord> ImportReader::takeRecords() {
  std::vector<ImportedRecord> records;
  if (csv_) {
    for (ContactValues& values : csv_->takeRecords()) records.push_back({std::move(values), std::nullopt});
  }
  if (vcard_) {
    std::vector<ContactValues> values = vcard_->takeRecords();
    std::vector<records::CardSource> sources = vcard_->takeSources();
    for (std::size_t i = 0; i < values.size(); ++i) {
      records.push_back({std::move(values[i]), i < sources.size() ? std::optional(std::move(sources[i])) : std::nullopt});
    }
  }
  records_ += records.size();
  return records;
}

ImportReport ImportReader::report() const {
  ImportReport report;
  report.format = format_.value_or(ContactFormat::kCsv);
  report.records = records_;
  if (csv_) {
    const records::CsvContacts& contacts = csv_->contacts();
    report.cutValues = contacts.cutValues;
    report.headerMatched = contacts.headerMatched;
    report.skippedColumns = contacts.skippedColumns;
    report.replacedBytes = contacts.replacedBytes;
  }
  if (vcard_) {
    const records::VcardContacts& contacts = vcard_->contacts();
    report.cutValues = contacts.cutValues;
    report.unplacedValues = contacts.unplacedValues;
    report.replacedBytes = contacts.replacedBytes;
    report.anyFieldNamedAfterAProperty =
        std::any_of(names_.begin(), names_.end(),
                    [](const std::string& name) { return records::propertyForFieldName(name).has_value(); });
  }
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
  RecordStream stream(input, folder.fieldNames(), options);
  stream.advance(0);
  stream.readFirstBlock();
  std::vector<ImportedRecord> records;
  if (options.dryRun) {
    // What would be added and updated is told from the table as it is.
    PeopleTable table = folder.newTable();
    const bool hasTable = folder.dataFile().has_value();
    if (hasTable) folder.open(table, {.readOnly = true});
    while (stream.next(records)) {
      for (const ImportedRecord& imported : records) store(hasTable ? &table : nullptr, imported, outcome, false);
      stream.advance(records.size());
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
      table.inOneTransaction([&] { insertAll(table, stream, records, outcome); });
    } else {
      createFilled(folder, table, [&] { insertAll(table, stream, records, outcome); });
      outcome.createdDataFile = true;
    }
  } catch (const Failure& failure) {
    throw namingDataFile(failure);
  }
  outcome.report = stream.report();
  return outcome;
}

std::string importSummary(const ImportOutcome& outcome, std::string_view source, bool dryRun) {
  const ImportReport& report = outcome.report;
  const std::string records = counted(report.records, "record", "records");
  const std::string from =
      " from " + std::string(source) + " (" + std::string(formatName(report.format)) + ")";
  std::string text;
  if (dryRun) {
    text = "Would import " + records + from + "; nothing was written.\n";
  } else if (report.records == 0) {
    text = "No records" + from + "; nothing was written.\n";
  } else {
    text = "Imported " + records + from + " into " + (outcome.createdDataFile ? "a new " : "") +
           std::string(records::kDataFileName) + ".\n";
  }
  // Cards have identities: some may have been there already.
  if (report.format == ContactFormat::kVcard && report.records > 0) {
    text += std::to_string(outcome.added) + " added, " + std::to_string(outcome.updated) + " updated, " +
            std::to_string(outcome.unchanged) + " unchanged.\n";
  }
  if (report.format == ContactFormat::kCsv && !report.headerMatched && report.records > 0) {
    text +=
        "No header cell names a field: the first row is a record, the first six columns are fields 1 to 6.\n";
  }
  if (!report.skippedColumns.empty()) text += skippedColumnsSentence(report.skippedColumns) + "\n";
  if (report.cutValues > 0) {
    text += counted(static_cast<std::size_t>(report.cutValues), "value was", "values were") +
            " longer than 35 characters and cut to fit.\n";
  }
  if (report.unplacedValues > 0) {
    text += counted(static_cast<std::size_t>(report.unplacedValues), "value", "values") +
            " found no field: left out.\n";
    if (!report.anyFieldNamedAfterAProperty) {
      text +=
          "No field is named after a vCard property: fields named Name, Phone, E-mail, Address, Notes\n"
          "(Configure on the menu) take a card's FN, TEL, EMAIL, ADR and NOTE.\n";
    }
  }
  if (report.replacedBytes > 0) {
    text += counted(report.replacedBytes, "byte was", "bytes were") + " not UTF-8 and became U+FFFD.\n";
  }
  return text;
}

}  // namespace kivoran::commands
