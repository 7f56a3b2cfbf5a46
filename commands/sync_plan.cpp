// SPDX-License-Identifier: MIT
#include "commands/sync_plan.h"

#include "base/failure.h"
#include "store/packed_texts.h"

namespace kivoran::commands {

namespace {

using records::appendPacked;

// Appends one text to the packed string; the other writers here all end in this call, and Reader
// takes the texts back in the same order.
void put(std::string& out, std::string_view text) { appendPacked(out, text); }
// A string literal passed to put would land here, because pointer to bool is a standard conversion
// and beats string_view, so pass a std::string or string_view.
void put(std::string& out, bool flag) { appendPacked(out, flag ? "1" : "0"); }

// No count is written: Reader::values takes back as many texts as ContactValues has elements.
void putValues(std::string& out, const records::ContactValues& values) {
  for (const std::string& value : values) put(out, value);
}

// An absent state is the single text "0"; a present one is "1", five texts, then a flag and, if
// that is "1", the fields.
void putState(std::string& out, const std::optional<records::SyncedCard>& state) {
  put(out, state.has_value());
  if (!state) return;
  put(out, state->uid);
  put(out, state->file);
  put(out, state->recordDigest);
  put(out, state->fileDigest);
  put(out, state->fileBytes);
  put(out, state->fields.has_value());
  if (state->fields) putValues(out, *state->fields);
}

class Reader {
 public:
  explicit Reader(std::string_view packed) : reader_(packed) {}
  std::string text() {
    const std::optional<std::string_view> next = reader_.next();
    // Running out of texts throws here, so a cut-off change is not returned half filled.
    if (!next) throw Failure(error::kDatabase, "a planned change of the sync is damaged");
    return std::string(*next);
  }
  bool flag() { return text() == "1"; }
  records::ContactValues values() {
    records::ContactValues values;
    for (std::string& value : values) value = text();
    return values;
  }
  std::optional<records::SyncedCard> state() {
    if (!flag()) return std::nullopt;
    // Braces evaluate their items left to right, so the five reads match the order putState wrote;
    // the arguments of a function call have no such guarantee.
    records::SyncedCard card{text(), text(), text(), text(), text(), std::nullopt};
    if (flag()) card.fields = values();
    return card;
  }

 private:
  records::PackedReader reader_;
};

}  // namespace

// The texts carry no names or tags, so a member added here must be read at the same place in
// unpackChange.
std::string packChange(const PlannedChange& change) {
  std::string out;
  // The kind travels as its one raw byte: kMerge is byte 3.
  put(out, std::string_view(&reinterpret_cast<const char&>(change.kind), 1));
  put(out, change.uid);
  put(out, change.name);
  put(out, change.merged);
  put(out, change.record.has_value());
  put(out, change.record ? std::to_string(change.record->value) : std::string());
  put(out, change.recordRead);
  put(out, change.file);
  put(out, change.fileRead.absent);
  put(out, change.fileRead.bytesDigest);
  put(out, change.fileRead.cardDigest);
  put(out, change.card);
  // The flag keeps "no values" apart from values that are all empty.
  put(out, change.values.has_value());
  if (change.values) putValues(out, *change.values);
  put(out, change.identity.has_value());
  if (change.identity) {
    const records::CardIdentity& identity = *change.identity;
    put(out, identity.uid);
    put(out, identity.card);
    putValues(out, identity.shaped);
    for (const int origin : identity.origins) put(out, std::to_string(origin));
    put(out, identity.sourceDigest);
  }
  putState(out, change.stateRead);
  putState(out, change.state);
  return out;
}

PlannedChange unpackChange(std::string_view packed) {
  Reader in(packed);
  PlannedChange change;
  const std::string kind = in.text();
  change.kind = static_cast<PlannedChange::Kind>(kind.empty() ? 0 : kind[0]);
  change.uid = in.text();
  change.name = in.text();
  change.merged = in.flag();
  const bool hasRecord = in.flag();
  // Read even without a record, since packChange then writes an empty text; skipping it would
  // shift every later member by one.
  const std::string record = in.text();
  if (hasRecord) change.record = records::RecordId{std::stoll(record)};
  change.recordRead = in.text();
  change.file = in.text();
  change.fileRead.absent = in.flag();
  change.fileRead.bytesDigest = in.text();
  change.fileRead.cardDigest = in.text();
  change.card = in.text();
  if (in.flag()) change.values = in.values();
  if (in.flag()) {
    records::CardIdentity identity;
    identity.uid = in.text();
    identity.card = in.text();
    identity.shaped = in.values();
    for (int& origin : identity.origins) origin = std::stoi(in.text());
    identity.sourceDigest = in.text();
    change.identity = std::move(identity);
  }
  // Both states have the same layout, so swapping these two reads would raise no error.
  change.stateRead = in.state();
  change.state = in.state();
  return change;
}

}  // namespace kivoran::commands
