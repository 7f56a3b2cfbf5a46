// SPDX-License-Identifier: MIT
#include "commands/export_contacts.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "commands/vdir_folder.h"
#include "records/card_identities.h"
#include "records/contact_csv.h"
#include "records/kept_card.h"
#include "records/people_table.h"
#include "records/sync_state.h"
#include "records/vcard.h"

namespace kivoran::commands {

namespace {

// The fields of a walked record as they go out (outgoingView): views of the
// record, or of scratch where a field had to be made plain.
class OutgoingFields {
 public:
  const std::array<std::string_view, 6>& of(const records::PeopleTable::WalkedRecord& record,
                                            records::OutgoingCounts& replaced) {
    for (std::size_t f = 0; f < values_.size(); ++f)
      values_[f] = records::outgoingView(record.fields[f], scratch_[f], replaced);
    return values_;
  }

 private:
  std::array<std::string_view, 6> values_;
  std::array<std::string, 6> scratch_;
};

// Turns the records of a walk into cards: each with its UID, a record kept
// whole as its merged card. What the cards now are, to keep in the data
// file, is gathered and written after the walk, in one transaction.
class CardMaker {
 public:
  CardMaker(records::PeopleTable& table, const records::ContactFieldNames& names, ExportOutcome& outcome)
      : table_(table),
        writer_(names),
        outcome_(outcome),
        rev_(records::revisionStamp(static_cast<long long>(std::time(nullptr)))) {}

  // Adds the card of a record to out; uid is set to its UID.
  void append(std::string& out, const records::PeopleTable::WalkedRecord& record,
              const std::array<std::string_view, 6>& values, std::string& uid) {
    const records::CardIdentity* identity = record.identity;
    if (identity == nullptr) {
      // Only a file that may not be written has records without a UID here.
      ++outcome_.passingUids;
      uid = records::newCardUid();
      writer_.appendCard(out, values, uid);
      return;
    }
    uid = identity->uid;
    if (identity->card.empty()) {
      writer_.appendCard(out, values, uid);
      return;
    }
    const records::ContactValues now{std::string(values[0]), std::string(values[1]), std::string(values[2]),
                                     std::string(values[3]), std::string(values[4]), std::string(values[5])};
    records::MergedCard merged = records::mergedCard(writer_, *identity, now, rev_);
    out += merged.text;
    if (merged.changed && !table_.isReadOnly())
      changedIdentities_.emplace_back(record.id, std::move(merged.identity));
  }

  // Keeps what the changed cards now are; part of the transaction open.
  void keepChanged() {
    for (const auto& [id, identity] : changedIdentities_) table_.cards().keep(id.value, identity);
    changedIdentities_.clear();
  }
  bool hasChanged() const { return !changedIdentities_.empty(); }

 private:
  records::PeopleTable& table_;
  records::ContactCardWriter writer_;
  ExportOutcome& outcome_;
  std::string rev_;
  std::vector<std::pair<records::RecordId, records::CardIdentity>> changedIdentities_;
};

// The folder's data file opened for an export, with its field names made
// plain, and every record given a UID when cards are to go out and the file
// may be written. The walk reads each page once, so SQLite's own small
// page cache serves it as well as a large one.
struct OpenExport {
  records::ContactFieldNames names;
  records::PeopleTable table;
};

void openForExport(const ContactFolder& folder, bool cards, OpenExport& open, ExportOutcome& outcome) {
  open.names = folder.fieldNames();
  for (std::string& name : open.names) name = records::outgoingText(name, outcome.replaced);
  open.table = folder.newTable();
  folder.open(open.table, {.readOnly = true});
  if (cards && !open.table.isReadOnly())
    open.table.inOneTransaction([&] { open.table.cards().giveUidsToAll(); });
}

// Every record's text to output as the table is read in one query; the
// table is closed before the spool, if any, goes out.
void writeRecords(const ContactFolder& folder, const ExportOptions& options, ExportOutput& output,
                  ExportOutcome& outcome) {
  const bool cards = options.format == ContactFormat::kVcard;
  OpenExport open;
  openForExport(folder, cards, open, outcome);
  records::PeopleTable& table = open.table;
  std::string& text = output.text();
  if (!cards) {
    const std::array<std::string_view, 6> header{open.names[0], open.names[1], open.names[2],
                                                 open.names[3], open.names[4], open.names[5]};
    records::appendCsvRow(text, header);
  }
  OutgoingFields outgoing;
  CardMaker maker(table, open.names, outcome);
  std::string uid;
  try {
    table.walkInOrder(options.sortField, cards, [&](const records::PeopleTable::WalkedRecord& record) {
      const std::array<std::string_view, 6>& values = outgoing.of(record, outcome.replaced);
      if (cards) {
        maker.append(text, record, values, uid);
      } else {
        records::appendCsvRow(text, values);
      }
      ++outcome.records;
      output.handOnWhenFull();
    });
    if (maker.hasChanged()) table.inOneTransaction([&] { maker.keepChanged(); });
  } catch (const Failure& failure) {
    throw namingDataFile(failure);
  }
  table.close();
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

ExportOutcome exportContacts(const ContactFolder& folder, const ExportOptions& options,
                             ExportOutput& output) {
  ExportOutcome outcome;
  writeRecords(folder, options, output, outcome);
  // The table is released: a slow reader of what was spooled (a pager)
  // holds up nobody now.
  output.finish();
  return outcome;
}

ExportOutcome exportContacts(const ContactFolder& folder, const ExportOptions& options, std::ostream& out) {
  ExportOutput output(out);
  return exportContacts(folder, options, output);
}

ExportOutcome exportToVdir(const ContactFolder& folder, const ExportOptions& options) {
  ExportOutcome outcome;
  const std::filesystem::path dir = *options.vdir;
  const std::string key = std::filesystem::weakly_canonical(std::filesystem::absolute(dir)).string();
  OpenExport open;
  openForExport(folder, true, open, outcome);
  records::PeopleTable& table = open.table;
  VdirWriter writer(dir);
  OutgoingFields outgoing;
  CardMaker maker(table, open.names, outcome);
  std::vector<records::SyncedCard> written;
  std::set<std::string> uids;
  std::string text, uid;
  try {
    records::SyncState& state = table.syncState();
    table.walkInOrder(options.sortField, true, [&](const records::PeopleTable::WalkedRecord& record) {
      text.clear();
      maker.append(text, record, outgoing.of(record, outcome.replaced), uid);
      const std::string file = vdirFileName(uid);
      writer.write(file, text);
      const std::string digest = records::contentDigest(text);
      written.push_back({uid, file, digest, digest});
      uids.insert(uid);
      ++outcome.records;
    });
    // The files of records gone since this program wrote them, unless they
    // were changed since.
    std::vector<records::SyncedCard> gone;
    for (records::SyncedCard& synced : state.cardsOf(key)) {
      if (uids.contains(synced.uid)) continue;
      const std::optional<std::string> now = readCardFile(dir / synced.file, records::kMaximumKeptCardBytes);
      if (now && records::contentDigest(*now) == synced.fileDigest) {
        writer.remove(synced.file);
      } else if (now) {
        ++outcome.filesLeft;
      }
      gone.push_back(std::move(synced));
    }
    writer.commit();
    outcome.filesWritten = writer.written();
    outcome.filesRemoved = writer.removed();
    if (!table.isReadOnly()) {
      table.inOneTransaction([&] {
        maker.keepChanged();
        for (const records::SyncedCard& card : written) state.keep(key, card);
        for (const records::SyncedCard& card : gone) state.forget(key, card.uid);
      });
    }
  } catch (const Failure& failure) {
    throw namingDataFile(failure);
  }
  return outcome;
}

std::string replacementNotes(const ExportOutcome& outcome) {
  const records::OutgoingCounts& replaced = outcome.replaced;
  std::string notes;
  if (replaced.replacedBytes > 0) {
    notes += counted(replaced.replacedBytes, "byte that was", "bytes that were") +
             " not UTF-8 went out as U+FFFD\n";
  }
  if (replaced.controlCharacters > 0) {
    notes += counted(replaced.controlCharacters, "control character", "control characters") +
             " went out as " + (replaced.controlCharacters == 1 ? "a space" : "spaces") + "\n";
  }
  if (outcome.passingUids > 0) {
    notes += counted(outcome.passingUids, "record has", "records have") + " no UID yet, and " +
             std::string(records::kDataFileName) +
             " may not be written: their cards carry UIDs made for this export only\n";
  }
  if (outcome.filesLeft > 0) {
    notes += counted(outcome.filesLeft, "file of a deleted record was", "files of deleted records were") +
             " left: changed since this program wrote them\n";
  }
  return notes;
}

}  // namespace kivoran::commands
