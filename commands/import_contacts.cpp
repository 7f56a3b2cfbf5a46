// SPDX-License-Identifier: MIT
#include "commands/import_contacts.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "base/failure.h"
#include "base/file_lookup.h"
#include "base/files.h"
#include "base/utf8.h"
#include "commands/import_matching.h"
#include "store/people_record.h"
#include "store/people_table.h"

namespace kivoran::commands {

using records::PeopleTable;

namespace {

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

}  // namespace kivoran::commands
