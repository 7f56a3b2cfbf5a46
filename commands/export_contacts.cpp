#include "commands/export_contacts.h"

#include <algorithm>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "records/contact_csv.h"
#include "records/people_table.h"
#include "records/card_identities.h"
#include "records/kept_card.h"
#include "records/sync_state.h"
#include "records/vcard.h"
#include "commands/vdir_folder.h"

namespace kivoran::commands {

namespace {

// The text of an export, in pieces of about a megabyte, so that it grows
// without copying what it holds already.
class ExportText {
 public:
  void add(std::string_view text) {
    if (pieces_.empty() || pieces_.back().size() >= kPieceBytes) {
      pieces_.emplace_back().reserve(kPieceBytes + 4096);
    }
    pieces_.back() += text;
  }
  void writeTo(std::ostream& out) const {
    for (const std::string& piece : pieces_)
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    out.flush();
    if (!out) throw Failure(error::kDeviceIoError, "cannot write the export: the output failed");
  }

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  std::vector<std::string> pieces_;
};

// Turns the records of a walk into cards: each with its UID, a record kept
// whole as its merged card. What the cards now are, to keep in the data
// file, is gathered and written after the walk, in one transaction.
class CardMaker {
 public:
  CardMaker(records::PeopleTable& table, const records::ContactFieldNames& names, ExportOutcome& outcome)
      : table_(table), writer_(names), outcome_(outcome),
        rev_(records::revisionStamp(static_cast<long long>(std::time(nullptr)))) {}

  // The card of a record; uid is set to its UID.
  std::string card(records::RecordId id, const records::ContactValues& values, std::string& uid) {
    std::optional<records::CardIdentity> identity = table_.cards().of(id.value);
    if (!identity) {
      // Only a file that may not be written has records without a UID here.
      ++outcome_.passingUids;
      uid = records::newCardUid();
      return records::cardOfFields(writer_, values, uid);
    }
    uid = identity->uid;
    if (identity->card.empty()) return records::cardOfFields(writer_, values, uid);
    records::MergedCard merged = records::mergedCard(writer_, *identity, values, rev_);
    if (merged.changed && !table_.isReadOnly()) changedIdentities_.emplace_back(id, std::move(merged.identity));
    return std::move(merged.text);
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
// may be written.
struct OpenExport {
  records::ContactFieldNames names;
  records::PeopleTable table;
};

void openForExport(const ContactFolder& folder, bool cards, OpenExport& open, ExportOutcome& outcome) {
  open.names = folder.fieldNames();
  for (std::string& name : open.names) name = records::outgoingText(name, outcome.replaced);
  open.table = folder.newTable();
  folder.open(open.table, {.readOnly = true});
  if (cards && !open.table.isReadOnly()) open.table.inOneTransaction([&] { open.table.cards().giveUidsToAll(); });
}

// The text of every record, made while the table is read in one query.
ExportText formatRecords(const ContactFolder& folder, const ExportOptions& options, ExportOutcome& outcome) {
  records::OutgoingCounts& replaced = outcome.replaced;
  const bool cards = options.format == ContactFormat::kVcard;
  OpenExport open;
  openForExport(folder, cards, open, outcome);
  records::PeopleTable& table = open.table;
  ExportText text;
  if (!cards) text.add(records::writeCsvRow({open.names.begin(), open.names.end()}));
  std::vector<std::string> cells(open.names.size());
  records::ContactValues values;
  CardMaker maker(table, open.names, outcome);
  std::string uid;
  try {
    table.forEachInOrder(options.sortField, [&](records::RecordId id, const records::PeopleTable::StoredFields& fields) {
      for (std::size_t f = 0; f < fields.size(); ++f) values[f] = records::outgoingText(fields[f], replaced);
      if (cards) {
        text.add(maker.card(id, values, uid));
      } else {
        cells.assign(values.begin(), values.end());
        text.add(records::writeCsvRow(cells));
      }
      ++outcome.records;
    });
    if (maker.hasChanged()) table.inOneTransaction([&] { maker.keepChanged(); });
  } catch (const Failure& failure) {
    throw namingDataFile(failure);
  }
  return text;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

ExportOutcome exportContacts(const ContactFolder& folder, const ExportOptions& options, std::ostream& out) {
  ExportOutcome outcome;
  // The whole text first: the table's read lock is gone before the first
  // byte goes out, so a slow reader of the output (a pager) never holds up
  // a Save on the record form.
  formatRecords(folder, options, outcome).writeTo(out);
  return outcome;
}

ExportOutcome exportToVdir(const ContactFolder& folder, const ExportOptions& options) {
  ExportOutcome outcome;
  const std::filesystem::path dir = *options.vdir;
  const std::string key = std::filesystem::weakly_canonical(std::filesystem::absolute(dir)).string();
  OpenExport open;
  openForExport(folder, true, open, outcome);
  records::PeopleTable& table = open.table;
  VdirWriter writer(dir);
  records::ContactValues values;
  CardMaker maker(table, open.names, outcome);
  std::vector<records::SyncedCard> written;
  std::set<std::string> uids;
  try {
    records::SyncState& state = table.syncState();
    table.forEachInOrder(options.sortField, [&](records::RecordId id, const records::PeopleTable::StoredFields& fields) {
      for (std::size_t f = 0; f < fields.size(); ++f) values[f] = records::outgoingText(fields[f], outcome.replaced);
      std::string uid;
      const std::string card = maker.card(id, values, uid);
      const std::string file = vdirFileName(uid);
      writer.write(file, card);
      const std::string digest = records::contentDigest(card);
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
