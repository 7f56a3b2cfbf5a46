#include "commands/import_contacts.h"

#include <algorithm>

#include "base/failure.h"
#include "base/file_lookup.h"
#include "base/files.h"
#include "records/people_record.h"
#include "records/people_table.h"
#include "records/vcard.h"

namespace kivoran::commands {

using records::ContactValues;
using records::PeopleRecord;
using records::PeopleTable;

namespace {

constexpr std::size_t kProgressStep = 1000;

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
    table.setCacheSize(ContactFolder::kCacheBytes);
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

}  // namespace

ImportPlan planImport(std::string_view bytes, const records::ContactFieldNames& names) {
  ImportPlan plan;
  if (records::looksLikeVcard(bytes)) {
    records::VcardContacts contacts = records::readContactsVcard(bytes, names);
    plan.format = ContactFormat::kVcard;
    plan.records = std::move(contacts.records);
    plan.cutValues = contacts.cutValues;
    plan.unplacedValues = contacts.unplacedValues;
    plan.anyFieldNamedAfterAProperty = std::any_of(names.begin(), names.end(), [](const std::string& name) {
      return records::propertyForFieldName(name).has_value();
    });
    return plan;
  }
  records::CsvContacts contacts = records::readContactsCsv(bytes, names);
  plan.format = ContactFormat::kCsv;
  plan.records = std::move(contacts.records);
  plan.cutValues = contacts.cutValues;
  plan.headerMatched = contacts.headerMatched;
  plan.skippedColumns = std::move(contacts.skippedColumns);
  return plan;
}

ImportOutcome importPlan(const ContactFolder& folder, const ImportPlan& plan,
                         const std::function<void(std::size_t done)>& onProgress) {
  ImportOutcome outcome;
  if (plan.records.empty()) return outcome;
  PeopleTable table = folder.newTable();
  const auto report = [&](std::size_t done) {
    if (onProgress) onProgress(done);
  };
  const auto insertAll = [&] {
    report(0);
    PeopleRecord record;
    std::size_t done = 0;
    for (const ContactValues& values : plan.records) {
      for (int n = 1; n <= PeopleRecord::kFieldCount; ++n)
        record.setField(n, values[static_cast<std::size_t>(n - 1)]);
      table.insert(record);
      if (++done % kProgressStep == 0) report(done);
    }
    if (done % kProgressStep != 0) report(done);
  };
  try {
    if (folder.dataFile()) {
      folder.open(table);
      table.inOneTransaction(insertAll);
    } else {
      outcome.createdDataFile = true;
      createFilled(folder, table, insertAll);
    }
  } catch (const Failure& failure) {
    throw namingDataFile(failure);
  }
  outcome.imported = plan.records.size();
  return outcome;
}

std::string importSummary(const ImportPlan& plan, std::string_view source, const ImportOutcome* outcome) {
  const std::string records = counted(plan.records.size(), "record", "records");
  const std::string from = " from " + std::string(source) + " (" + std::string(formatName(plan.format)) + ")";
  std::string text;
  if (!outcome) {
    text = "Would import " + records + from + "; nothing was written.\n";
  } else if (outcome->imported == 0) {
    text = "No records" + from + "; nothing was written.\n";
  } else {
    text = "Imported " + records + from + " into " + (outcome->createdDataFile ? "a new " : "") +
           std::string(records::kDataFileName) + ".\n";
  }
  if (plan.format == ContactFormat::kCsv && !plan.headerMatched && !plan.records.empty()) {
    text +=
        "No header cell names a field: the first row is a record, the first six columns are fields 1 to 6.\n";
  }
  if (!plan.skippedColumns.empty()) text += skippedColumnsSentence(plan.skippedColumns) + "\n";
  if (plan.cutValues > 0) {
    text += counted(static_cast<std::size_t>(plan.cutValues), "value was", "values were") +
            " longer than 35 characters and cut to fit.\n";
  }
  if (plan.unplacedValues > 0) {
    text += counted(static_cast<std::size_t>(plan.unplacedValues), "value", "values") +
            " found no field: left out.\n";
    if (!plan.anyFieldNamedAfterAProperty) {
      text +=
          "No field is named after a vCard property: fields named Name, Phone, E-mail, Address, Notes\n"
          "(Configure on the menu) take a card's FN, TEL, EMAIL, ADR and NOTE.\n";
    }
  }
  return text;
}

}  // namespace kivoran::commands
