// SPDX-License-Identifier: MIT
#include "commands/export_contacts.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/visible_text.h"
#include "commands/vdir_folder.h"
#include "formats/card_digest.h"
#include "formats/contact_card_writer.h"
#include "formats/contact_csv.h"
#include "formats/kept_card.h"
#include "formats/spreadsheet_cells.h"
#include "store/card_identities.h"
#include "store/packed_texts.h"
#include "store/people_table.h"
#include "store/sync_state.h"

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

bool isBlank(const records::PeopleTable::WalkedRecord& record) {
  if (record.identity != nullptr && !record.identity->card.empty()) return false;
  for (const std::string_view field : record.fields)
    if (!field.empty()) return false;
  return true;
}

// A UID for a record that has none and may not be given one: made from
// its rowid and its fields, so that every export of the same file gives it
// the same one (a UUID of the kind made from one's own data, version 8).
std::string derivedUid(const records::PeopleTable::WalkedRecord& record) {
  std::string packed = std::to_string(record.id.value);
  for (const std::string_view field : record.fields) records::appendPacked(packed, field);
  const std::string high = records::contentDigest(packed);
  const std::string low = records::contentDigest(high + packed);
  std::string hex = high + low;
  hex[12] = '8';
  hex[16] = "89ab"[hex[16] % 4];
  return "urn:uuid:" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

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

  // Adds the card of a record to out; uid is set to its UID. A record of
  // six empty fields that never came as a card (the blank record a new data
  // file begins with) is no card: nothing is added, and false returned.
  bool append(std::string& out, const records::PeopleTable::WalkedRecord& record,
              const std::array<std::string_view, 6>& values, std::string& uid) {
    const records::CardIdentity* identity = record.identity;
    if (isBlank(record)) return false;
    if (identity == nullptr) {
      // Only a file that may not be written has records without a UID here:
      // each gets one made from what is stored, the same at every export.
      ++outcome_.passingUids;
      uid = derivedUid(record);
      writer_.appendCard(out, values, uid);
      return true;
    }
    uid = identity->uid;
    if (identity->card.empty()) {
      writer_.appendCard(out, values, uid);
      return true;
    }
    const records::ContactValues now{std::string(values[0]), std::string(values[1]), std::string(values[2]),
                                     std::string(values[3]), std::string(values[4]), std::string(values[5])};
    records::MergedCard merged = records::mergedCard(writer_, *identity, now, rev_);
    for (std::string& name : merged.dropped) outcome_.dropped.push_back(std::move(name));
    out += merged.text;
    if (merged.changed && !table_.isReadOnly()) {
      kept_ = merged.identity;
      changedIdentities_.emplace_back(record.id, std::move(merged.identity));
    }
    return true;
  }

  // The identity the record last appended keeps from now on: its changed
  // card, else the one it has.
  const records::CardIdentity* keptIdentity(const records::PeopleTable::WalkedRecord& record) const {
    return kept_ ? &*kept_ : record.identity;
  }
  void forgetKept() { kept_.reset(); }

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
  std::optional<records::CardIdentity> kept_;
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
  records::SpreadsheetSafeRow safe;
  auto appendRow = [&](std::span<const std::string_view> cells) {
    records::appendCsvRow(text, options.spreadsheetSafe ? safe.of(cells) : cells);
  };
  if (!cards) {
    const std::array<std::string_view, 6> header{open.names[0], open.names[1], open.names[2],
                                                 open.names[3], open.names[4], open.names[5]};
    appendRow(header);
  }
  OutgoingFields outgoing;
  CardMaker maker(table, open.names, outcome);
  std::string uid;
  try {
    table.walkInOrder(options.sortField, cards, [&](const records::PeopleTable::WalkedRecord& record) {
      const std::array<std::string_view, 6>& values = outgoing.of(record, outcome.replaced);
      if (cards) {
        if (!maker.append(text, record, values, uid)) return;
      } else {
        appendRow(values);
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

// One export to a folder of cards: what the folder held as this program
// wrote it, the cards written and the files removed through one writer.
struct VdirRun {
  explicit VdirRun(const std::filesystem::path& dir) : writer(dir) {}

  // A card goes where it went before (a sync may have given it another
  // name), else to the name of its UID; a file there is replaced only when
  // it is as this program wrote it.
  void write(const records::ContactFieldNames& names, const records::PeopleTable::WalkedRecord& record,
             const records::CardIdentity* identity, const std::string& text, const std::string& uid) {
    const auto known = then.find(uid);
    ExpectedFile expected;
    std::string file = vdirFileName(uid);
    if (known != then.end()) {
      file = known->second.file;
      expected.bytesDigest = known->second.legacy() ? known->second.fileDigest : known->second.fileBytes;
      if (!known->second.legacy()) expected.cardDigest = known->second.fileDigest;
    }
    records::ContactValues stored;
    for (std::size_t f = 0; f < stored.size(); ++f) stored[f] = std::string(record.fields[f]);
    records::SyncedCard card{uid,
                             file,
                             records::recordSyncDigest(names, stored, identity),
                             records::cardDigestOf(text).value_or(""),
                             records::contentDigest(text),
                             stored};
    written.push_back({writer.write(file, text, expected), std::move(card)});
    uids.insert(uid);
  }

  // The files of records gone since this program wrote them, unless they
  // were changed since.
  void removeGone() {
    for (const auto& [goneUid, synced] : then) {
      if (uids.contains(goneUid)) continue;
      ExpectedFile expected{true, synced.legacy() ? synced.fileDigest : synced.fileBytes,
                            synced.legacy() ? "" : synced.fileDigest};
      removals.emplace_back(writer.remove(synced.file, expected), goneUid);
    }
  }

  // After the commit: the counts, and every file left with why.
  void noteWhatWasDone(ExportOutcome& outcome) const {
    outcome.filesWritten = writer.written();
    outcome.filesRemoved = writer.removed();
    for (const Written& one : written) {
      if (!writer.done(one.ticket))
        outcome.left.push_back(visibleText(one.card.file) + ": " + writer.whyLeft(one.ticket));
    }
    for (const auto& [ticket, goneUid] : removals) {
      if (!writer.done(ticket)) {
        ++outcome.filesLeft;
        outcome.left.push_back(visibleText(writer.nameOf(ticket)) + ": of a deleted record, " +
                               writer.whyLeft(ticket));
      }
    }
  }

  // What the folder now holds of this program's, kept in the data file;
  // part of the transaction open.
  void keep(records::SyncState& state, const std::string& key) const {
    state.prepareForWriting();
    for (const Written& one : written) {
      if (writer.done(one.ticket)) state.keep(key, one.card);
    }
    for (const auto& [ticket, goneUid] : removals) state.forget(key, goneUid);
  }

  struct Written {
    VdirWriter::Ticket ticket;
    records::SyncedCard card;
  };
  VdirWriter writer;
  std::map<std::string, records::SyncedCard> then;  // by UID
  std::vector<Written> written;
  std::vector<std::pair<VdirWriter::Ticket, std::string>> removals;  // ticket, uid
  std::set<std::string> uids;
};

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
  // What the folder holds is kept in the data file: without it, the next
  // export could not tell its own files from a card changed there.
  if (table.isReadOnly())
    throw Failure(error::kPathFileAccess, std::string(records::kDataFileName) +
                                              " may not be written, and export --vdir keeps in it what it "
                                              "wrote to the folder: nothing was done");
  VdirRun run(dir);
  CardMaker maker(table, open.names, outcome);
  try {
    records::SyncState& state = table.syncState();
    state.forEachCardOf(key, [&](const records::SyncedCard& card) { run.then.emplace(card.uid, card); });
    OutgoingFields outgoing;
    std::string text, uid;
    table.walkInOrder(options.sortField, true, [&](const records::PeopleTable::WalkedRecord& record) {
      text.clear();
      maker.forgetKept();
      if (!maker.append(text, record, outgoing.of(record, outcome.replaced), uid)) return;
      run.write(open.names, record, maker.keptIdentity(record), text, uid);
      ++outcome.records;
    });
    run.removeGone();
    run.writer.commit();
    run.noteWhatWasDone(outcome);
    table.inOneTransaction([&] {
      maker.keepChanged();
      run.keep(state, key);
    });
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
  if (replaced.lineSeparators > 0) {
    notes += counted(replaced.lineSeparators, "line or paragraph separator (U+2028, U+2029)",
                     "line or paragraph separators (U+2028, U+2029)") +
             " went out as " + (replaced.lineSeparators == 1 ? "a space" : "spaces") + "\n";
  }
  if (!outcome.dropped.empty()) {
    std::string names;
    for (const std::string& name : outcome.dropped) names += (names.empty() ? "" : ", ") + visibleText(name);
    notes += counted(outcome.dropped.size(), "line", "lines") + " of kept cards that no reader could take " +
             (outcome.dropped.size() == 1 ? "was" : "were") + " left out: " + names + "\n";
  }
  if (outcome.passingUids > 0) {
    notes += counted(outcome.passingUids, "record has", "records have") + " no UID yet, and " +
             std::string(records::kDataFileName) +
             " may not be written: their cards carry UIDs made from what is stored, the same at every "
             "export\n";
  }
  if (!outcome.left.empty()) {
    notes +=
        outcome.left.size() == 1
            ? "1 file was left as it is: changed in the folder since this program wrote it, or not "
              "written by it (kivoran sync takes such changes in)\n"
            : counted(outcome.left.size(), "", "files were") +
                  " left as they are: changed in the folder since this program wrote them, or not written "
                  "by it (kivoran sync takes such changes in)\n";
    for (const std::string& line : outcome.left) notes += "  " + line + "\n";
  }
  return notes;
}

}  // namespace kivoran::commands
