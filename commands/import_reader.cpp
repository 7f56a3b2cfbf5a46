// SPDX-License-Identifier: MIT
#include "commands/import_reader.h"

#include <algorithm>
#include <utility>

#include "formats/csv_contact_reader.h"
#include "formats/vcard.h"
#include "formats/vcard_contacts.h"

namespace kivoran::commands {

// Turns the bytes of an import into records. feed settles the byte order and decodes UTF-16, then
// feedText holds the text until start can make the reader of its format, which a format given here
// does at once. takeRecords draws the finished records from that reader through keep. After
// finish, takeRecords has to run once more before report, since records and blank ones are counted
// only as they are taken.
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
  // reader_ is set by now, so feedText hands it the held text instead of holding it again.
  const std::string held = std::exchange(start_, {});
  feedText(held);
}

void ImportReader::feed(std::string_view bytes) {
  if (!byteOrderKnown_) {
    // Two bytes tell whether the file is UTF-16.
    byteOrderMark_.append(bytes);
    // A first block of one byte waits here; with a next one of 100, all 101 go on together.
    if (byteOrderMark_.size() < 2) return;
    byteOrderKnown_ = true;
    if (const std::optional<records::ByteOrder> order = records::utf16ByteOrderMark(byteOrderMark_))
      utf16_.emplace(*order);
    // Emptied before the call below, which runs once more at most because byteOrderKnown_ is set.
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
    // No answer yet keeps holding; past the limit it counts as CSV.
    if (vcard || start_.size() > records::kMaximumRecordBytes)
      start(vcard.value_or(false) ? ContactFormat::kVcard : ContactFormat::kCsv);
  }
}

void ImportReader::finish() {
  // Only an input of no bytes or one gets here undecided.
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
  // A text that ended too soon to tell, even an empty one, is decided now, so that reader_ exists
  // below.
  if (!format_) start(*records::looksLikeVcard(start_, true) ? ContactFormat::kVcard : ContactFormat::kCsv);
  reader_->finish();
}

// The one place records leave the reader, whatever their format: a record
// with every field empty is no contact.
void ImportReader::keep(ImportedRecord record) {
  if (std::all_of(record.values.begin(), record.values.end(),
                  [](const std::string& value) { return value.empty(); })) {
    // The count goes on past the places kept: 25 blank records with detailsKept_ 20 give 25 and 20
    // places.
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
  // Assigns only the ContactLosses part, so the members set above stay.
  if (reader_) static_cast<records::ContactLosses&>(report) = reader_->losses();
  report.anyFieldNamedAfterAProperty = std::any_of(names_.begin(), names_.end(), [](const std::string& name) {
    return records::propertyForFieldName(name).has_value();
  });
  return report;
}

}  // namespace kivoran::commands
