// SPDX-License-Identifier: MIT
#include "sync_model/sync_world.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>

#include "support/contact_tables.h"

namespace kivoran::testing::sync {

namespace fs = std::filesystem;

namespace {

// The first six names stand in the order of Fields, the same order as the header importCsv writes.
constexpr std::string_view kSettings =
    "\"Name\",\"Phone\",\"E-mail\",\"Address\",\"Notes\",\"Company\",\"LPT1\"\r\n";
// value() indexes this table by n % 10 and kFamily by n / 10 % 8, so the sizes must stay ten and
// eight or change there too.
constexpr std::array<std::string_view, 10> kGiven = {"Ann", "Bob", "Cleo", "Dev", "Eli",
                                                     "Fay", "Gus", "Hana", "Ivo", "Jo"};
constexpr std::array<std::string_view, 8> kFamily = {"Adams", "Baker", "Clark", "Diaz",
                                                     "Evans", "Frost", "Gray",  "Hale"};
// Lines a phone adds that no field takes.
constexpr std::array<std::string_view, 3> kUnknown = {"X-TAG", "X-LABEL", "X-RINGTONE"};

// This and append share the signature rewriteCard takes as its change. Here the property's params
// are dropped, since setFirst gets a name and a value.
void setFirstOf(Card& card, const Property& p) { setFirst(card, p.name, p.value); }
void append(Card& card, const Property& p) { card.push_back(p); }

// Fills with zeros on the left and never cuts: 42 at width 6 gives 000042, while a number wider
// than that comes out whole.
std::string padded(int n, std::size_t width) {
  std::string digits = std::to_string(n);
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// A contact made in the table has no UID and no base yet. From a CSV import it has no id either,
// until learnIds finds its row.
Entity recordEntity(std::optional<records::RecordId> id, const Fields& fields) {
  Entity e;
  e.id = id;
  e.record = fields;
  return e;
}

Entity cardEntity(const std::string& uid) {
  Entity e;
  e.uid = uid;
  return e;
}

}  // namespace

World::World(std::uint64_t seed)
    : folder_(temp_.path()),
      vdir_(folder_ / "cards"),
      dataFile_(folder_ / records::kDataFileName),
      rng_(seed) {
  temp_.write("KIVORAN.CFG", kSettings);
  makeTable(folder_, {});
  fs::create_directory(vdir_);
}

void World::editRound(bool first) {
  // Forgetting the last edit keeps pick, fieldToChange and valueToSet from pairing an edit with
  // one of an earlier round, which a sync has already dealt with.
  last_ = {};
  if (!first) {
    for (std::size_t n = 1 + below(4); n > 0; --n) apply(static_cast<Edit>(pickEdit()));
    return;
  }
  // The first round starts from an empty book, so it draws three to eight additions, and no edit
  // that needs a contact to be there.
  for (std::size_t n = 3 + below(6); n > 0; --n) chance(60) ? addRecord() : addCard();
  if (chance(30)) importCsv();
}

// Edits that keep the book between three and twelve contacts or so.
int World::bySize(int small, int middle, int large) const {
  const std::size_t size = model_.entities.size();
  // The size counts contacts of the model on either side. With bySize(12, 5, 1), adding a record
  // weighs 12 at two contacts, 5 at six and 1 at eleven.
  return size < 3 ? small : size > 10 ? large : middle;
}

std::size_t World::pickEdit() {
  // These factors are 0 where an edit has no contact to work on, so it cannot be drawn and pick is
  // not handed an empty list. The additions and imports keep a positive weight, so there is
  // something to draw at any size.
  const int records = keys(&World::hasRecord).empty() ? 0 : 1;
  const int clean = keys(&World::isClean).empty() ? 0 : 1;
  const int accident = keys(&World::accidentMayHit).empty() ? 0 : 1;
  const int repair = keys(&World::isFrozen).empty() ? 0 : 1;
  // The index drawn is cast straight to an Edit, so the weights must stand in the order of the
  // enumerators.
  const std::array<int, kEditCount> weights = {
      bySize(12, 5, 1),           // kAddRecord
      14 * records,               // kChangeRecord
      bySize(1, 4, 8) * records,  // kDeleteRecord
      2,                          // kImportCsv
      3,                          // kImportCard
      bySize(8, 4, 1),            // kAddCard
      12 * clean,                 // kChangeCard
      7 * clean,                  // kAddLine
      6 * clean,                  // kReshape
      3 * clean,                  // kRename
      bySize(1, 3, 6) * clean,    // kDeleteCard
      clean,                      // kLoseCards
      accident,                   // kCopy
      accident,                   // kEmpty
      accident,                   // kCut
      accident,                   // kTwoCards
      accident,                   // kSymlink
      10 * repair,                // kRepair
  };
  return std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(rng_);
}

// An edit changes the real table or folder and makes the same change in model_, then logs it. The
// two must stay in step: a change made on one alone would show up as a difference after the sync.
void World::apply(Edit edit) {
  switch (edit) {
    case kAddRecord: return addRecord();
    case kChangeRecord: return changeRecord();
    case kDeleteRecord: return deleteRecord();
    case kImportCsv: return importCsv();
    case kImportCard: return importCard();
    case kAddCard: return addCard();
    case kChangeCard: return changeCard();
    case kAddLine: return addLine();
    case kReshape: return reshape();
    case kRename: return rename();
    // The contact is picked here and not inside, because loseCards calls deleteCard with keys of
    // its own.
    case kDeleteCard: return deleteCard(pick(keys(&World::isClean), false));
    case kLoseCards: return loseCards();
    case kCopy: return copyCard();
    case kEmpty:
    case kCut:
    case kTwoCards: return breakCard(edit);
    case kSymlink: return symlinkCard();
    case kRepair: return repair();
    case kEditCount: break;
  }
}

SyncRun World::chooseRun() {
  // Where a plain sync would be refused, four ways out are equally likely: be refused, prefer the
  // table, prefer the folder, or allow the deletions.
  if (model_.predict({}).stopped) {
    const std::size_t way = below(4);
    return {way == 1 ? Prefer::kLocal : way == 2 ? Prefer::kRemote : Prefer::kNone, way == 3};
  }
  // Otherwise 0 to 14 prefers the table, 15 to 29 the folder, and the other 70 in 100 run without
  // a preference.
  const std::size_t r = below(100);
  return {r < 15 ? Prefer::kLocal : r < 30 ? Prefer::kRemote : Prefer::kNone, false};
}

Observed World::observe() const { return {readRows(dataFile_), shootFolder(vdir_)}; }

RunOutput World::kivoran(std::vector<std::string> args) const {
  args.insert(args.begin(), {"-C", folder_.string()});
  const CommandRun run = runKivoran(args);
  return {run.status, run.out, run.err};
}

RunOutput World::sync(const SyncRun& run) const {
  std::vector<std::string> args = {"sync", vdir_.string()};
  for (const std::string& option : run.options()) args.push_back(option);
  return kivoran(args);
}

std::string World::syncCommand(const SyncRun& run) const {
  std::string line = "kivoran -C " + folder_.string() + " sync " + vdir_.string();
  for (const std::string& option : run.options()) line += " " + option;
  return line;
}

// The record side.

void World::addRecord() {
  const Fields fields = newFields();
  const int key = model_.add(recordEntity(sync::addRecord(dataFile_, fields), fields));
  log_.push_back("table: added " + who(key));
}

void World::changeRecord() {
  const int key = pick(keys(&World::hasRecord), true);
  Entity& e = model_.entities.at(key);
  // The same field as the last card edit may come up here, which is how the two sides get to
  // merge, agree or conflict.
  const std::size_t f = fieldToChange(key, true, false);
  Fields fields = *e.record;
  fields[f] = valueToSet(key, true, f);
  sync::changeRecord(dataFile_, *e.id, fields);
  // Logged before the model changes, so that who() still names the contact by its old name.
  log_.push_back("table: " + who(key) + ": " + std::string(kFieldName[f]) + " set to '" + fields[f] + "'");
  // The kept card stays as it was; recordCard puts the new fields into it when the folder's card
  // is worked out.
  e.record = fields;
  note(key, true, static_cast<int>(f), fields[f]);
}

void World::deleteRecord() {
  const int key = pick(keys(&World::hasRecord), true);
  Entity& e = model_.entities.at(key);
  sync::deleteRecord(dataFile_, *e.id);
  // who() takes the name from the record, so it must run before the record is reset.
  log_.push_back("table: deleted " + who(key));
  // The UID and the base stay, so the model can still tell a deleted record from one that never
  // was.
  e.record.reset();
  e.id.reset();
  e.kept.reset();
  note(key, true);
  // Last, because it may erase the entity that e refers to.
  model_.dropIfGone(key);
}

void World::importCsv() {
  std::string csv = "Name,Phone,E-mail,Address,Notes,Company\r\n";
  std::vector<int> added;
  for (std::size_t n = 1 + below(2); n > 0; --n) {
    const Fields fields = newFields();
    // The values made by value() hold no comma, quote or line break, so they go into the CSV
    // unquoted; an unset field is an empty cell.
    for (std::size_t f = 0; f < fields.size(); ++f) csv += fields[f] + (f + 1 < fields.size() ? "," : "\r\n");
    added.push_back(model_.add(recordEntity(std::nullopt, fields)));
  }
  import("import-" + std::to_string(++counter_) + ".csv", csv);
  for (const int key : added) log_.push_back("table: imported from CSV " + who(key));
}

// A card of a new contact, or the card of a record with a change in it.
void World::importCard() {
  const std::vector<int> known = keys(&World::importable);
  const bool fresh = known.empty() || chance(50);
  const int key = fresh ? 0 : pick(known, true);
  // The card of a known contact starts from recordCard, so lines its record has no field for are
  // imported again and not lost.
  CardFile card =
      fresh ? newCard() : CardFile{"4.0", model_.entities.at(key).uid, recordCard(model_.entities.at(key))};
  // A known contact's card gets exactly one change: a new name, or a line no field takes. The
  // second leaves the fields alone and changes just the kept card.
  if (!fresh && chance(50)) {
    setFirst(card.lines, "FN", value(0));
  } else if (!fresh) {
    card.lines.push_back(unknownLine());
  }
  import("import-" + std::to_string(++counter_) + ".vcf", render(card, randomShape()));
  Entity& e = fresh ? model_.entities.at(model_.add(cardEntity(card.uid))) : model_.entities.at(key);
  // The import makes the card the record's own: the fields are read from it, and its lines become
  // the kept card in full.
  e.record = fieldsOf(card.lines);
  e.kept = card.lines;
  log_.push_back("table: imported a vCard of UID " + card.uid + "\n" + describe(card.lines));
  if (!fresh) note(key, true);
}

// The file goes beside the folder of cards, not into it, so the sync does not take it for a card.
// A failed import throws and so stops the run, apart from the differences checkSync finds.
void World::import(const std::string& name, const std::string& bytes) {
  writeBytes(folder_ / name, bytes);
  const RunOutput run = kivoran({"import", (folder_ / name).string()});
  if (run.status != 0) throw std::runtime_error("kivoran import " + name + " failed: " + run.err);
  learnIds();
}

void World::learnIds() {
  const std::vector<Row> rows = readRows(dataFile_);
  // Ids already tied to a contact; a row found by its name must not be one of these.
  std::set<records::RecordId> known;
  for (const auto& [key, e] : model_.entities) {
    if (e.id) known.insert(*e.id);
  }
  for (auto& [key, e] : model_.entities) {
    if (!e.record || e.id) continue;
    for (const Row& row : rows) {
      // A contact with a UID is found by it. One from a CSV has none and is found by its name,
      // which works because value() puts a fresh number into each name it makes.
      const bool mine =
          e.uid.empty() ? !known.contains(row.id) && row.fields[0] == (*e.record)[0] : row.uid == e.uid;
      if (!mine) continue;
      e.id = row.id;
      // Taken at once, so the next contact without a UID cannot claim the same row.
      known.insert(row.id);
      break;
    }
    if (!e.id) throw std::runtime_error("the import left out " + (*e.record)[0]);
  }
}

// The folder side.

void World::addCard() {
  const CardFile card = newCard();
  // Half the files are named after the UID and half are not, so a contact cannot be told by its
  // file name alone.
  const std::string file = chance(50) ? card.uid + ".vcf" : "card-" + std::to_string(++counter_) + ".vcf";
  writeBytes(vdir_ / file, render(card, randomShape()));
  const int key = model_.add(cardEntity(card.uid));
  model_.files[file] = {key, false, card.lines, "", ""};
  log_.push_back("folder: added " + file + "\n" + describe(card.lines));
}

void World::rewriteCard(int key, void (*change)(Card&, const Property&), const Property& property) {
  // Needs a contact with one readable file: front() takes the first name, and a file that does not
  // read as a card throws.
  const std::string file = model_.filesOf(key).front();
  std::optional<CardFile> card = readCardFile(readBytes(vdir_ / file));
  if (!card) throw std::runtime_error(file + " does not read as a card");
  Card& content = model_.files.at(file).content;
  const Card was = content;
  // The change is made twice, on the card read from disk, which carries its version and UID along,
  // and on the lines the model holds. Both must get the same one.
  change(card->lines, property);
  change(content, property);
  writeBytes(vdir_ / file, render(*card, randomShape()));
  // A value set to what it was leaves only other bytes.
  if (sameContent(was, content)) model_.entities.at(key).reshaped = true;
}

void World::changeCard() {
  const int key = pick(keys(&World::isClean), false);
  // The card side draws the name or the phone, fields 0 and 1.
  const std::size_t f = fieldToChange(key, false, true);
  const std::string v = valueToSet(key, false, f);
  rewriteCard(key, setFirstOf, {std::string(kFieldProperty[f]), "", v});
  log_.push_back("folder: " + who(key) + ": " + std::string(kFieldProperty[f]) + " set to '" + v + "'");
  note(key, false, static_cast<int>(f), v);
}

// A line the record has no field for: an X- line, a second TEL or NOTE (or
// the first, which its field then takes).
void World::addLine() {
  const int key = pick(keys(&World::isClean), false);
  const std::size_t kind = below(4);
  // Half the draws give an X- line, a quarter a work phone and a quarter a note.
  const Property line = kind < 2    ? unknownLine()
                        : kind == 2 ? Property{"TEL", "TYPE=work", value(1)}
                                    : Property{"NOTE", "", value(4)};
  rewriteCard(key, append, line);
  log_.push_back("folder: " + who(key) + ": added " + line.name +
                 (line.params.empty() ? "" : ";" + line.params) + ":" + line.value);
  note(key, false);
}

void World::reshape() {
  const int key = pick(keys(&World::isClean), false);
  const std::string file = model_.filesOf(key).front();
  const std::string bytes = readBytes(vdir_ / file);
  const std::optional<CardFile> card = readCardFile(bytes);
  if (!card) throw std::runtime_error(file + " does not read as a card");
  // A random shape may give the very bytes the file has, so it tries up to 50 times. If none
  // differs, the file, the model and the log stay as they were.
  for (int tries = 0; tries < 50; ++tries) {
    const std::string other = render(*card, randomShape());
    if (other == bytes) continue;
    writeBytes(vdir_ / file, other);
    model_.entities.at(key).reshaped = true;
    log_.push_back("folder: " + who(key) + ": rewritten in other bytes, the same card");
    return;
  }
}

void World::rename() {
  const int key = pick(keys(&World::isClean), false);
  const std::string from = model_.filesOf(key).front(), to = "renamed-" + std::to_string(++counter_) + ".vcf";
  fs::rename(vdir_ / from, vdir_ / to);
  // The entity's baseFile still holds the old name, so accidentMayHit passes this contact over
  // until the two names agree again.
  model_.files[to] = model_.files.at(from);
  model_.files.erase(from);
  log_.push_back("folder: renamed " + from + " to " + to);
}

void World::deleteCard(int key) {
  const std::string file = model_.filesOf(key).front();
  // Logged first, since who() needs the file in the model to name it, and at() would throw once
  // dropIfGone has forgotten the contact.
  log_.push_back("folder: deleted " + who(key));
  fs::remove(vdir_ / file);
  model_.files.erase(file);
  note(key, false);
  model_.dropIfGone(key);
}

// A wrong path, a failed mount, a sync tool gone wrong: half the cards or
// more gone at once.
void World::loseCards() {
  std::vector<int> clean = keys(&World::isClean);
  std::shuffle(clean.begin(), clean.end(), rng_);
  const std::size_t least = std::max<std::size_t>(1, clean.size() / 2);
  // From half the cards, rounded down, up to all of them: with seven, least is 3 and below(5) adds
  // 0 to 4, so three to seven go. A single card is always lost.
  const std::size_t lost = least + below(clean.size() - least + 1);
  log_.push_back("folder: lost " + std::to_string(lost) + " of its " + std::to_string(clean.size()) +
                 " cards:");
  for (std::size_t i = 0; i < lost; ++i) deleteCard(clean[i]);
}

// The accidents.

void World::copyCard() {
  const int key = pick(keys(&World::accidentMayHit), false);
  const std::string file = model_.filesOf(key).front();
  // Takes off the four characters of .vcf: card-5.vcf is copied to card-5-copy.vcf.
  const std::string copy = file.substr(0, file.size() - 4) + "-copy.vcf";
  fs::copy_file(vdir_ / file, vdir_ / copy);
  model_.files[copy] = model_.files.at(file);
  log_.push_back("folder: copied " + file + " to " + copy + " (the same UID in two files)");
}

void World::breakCard(Edit accident) {
  const int key = pick(keys(&World::accidentMayHit), false);
  const std::string file = model_.filesOf(key).front();
  const std::string bytes = readBytes(vdir_ / file);
  if (accident == kEmpty) {
    log_.push_back("folder: emptied " + file);
    return markBroken(file, "");
  }
  if (accident == kCut) {
    // If the end line is not found, rfind gives npos and min falls back to the whole size.
    const std::size_t end = std::min(bytes.size(), bytes.rfind("END:VCARD"));
    log_.push_back("folder: cut " + file + " short");
    // Keeps at least one byte and stops short of the end line: with it at 120, between 1 and 119
    // bytes stay.
    return markBroken(file, bytes.substr(0, 1 + below(end - 1)));
  }
  const std::vector<int> others = keys(&World::isClean);
  // The list holds at least the contact being broken, which is itself clean. Drawing that one
  // leads to a new card below.
  const int other = others[below(others.size())];
  // The second card is another contact's, whose UID then stands in two files, or a new one that is
  // not added to the model, as no contact owns it.
  const std::string second = other != key && chance(50) ? readBytes(vdir_ / model_.filesOf(other).front())
                                                        : render(newCard(), randomShape());
  log_.push_back("folder: put a second card into " + file);
  markBroken(file, bytes + second);
}

void World::markBroken(const std::string& file, const std::string& bytes) {
  FolderFile& broken = model_.files.at(file);
  // The old bytes must be read before the file is overwritten below, as repair() puts them back.
  // The content stays too, so the model still knows which card was there.
  broken.before = readBytes(vdir_ / file);
  broken.broken = true;
  broken.now = bytes;
  writeBytes(vdir_ / file, bytes);
}

void World::symlinkCard() {
  const int key = pick(keys(&World::accidentMayHit), false);
  const std::string file = model_.filesOf(key).front();
  const fs::path outside = folder_ / ("outside-" + std::to_string(++counter_) + ".vcf");
  FolderFile& linked = model_.files.at(file);
  linked.before = readBytes(vdir_ / file);
  linked.broken = true;
  writeBytes(outside, linked.before);
  // The name must be free first: create_symlink fails where a file already stands.
  fs::remove(vdir_ / file);
  fs::create_symlink(outside, vdir_ / file);
  log_.push_back("folder: replaced " + file + " by a link to a copy outside the folder");
}

// The user puts right what went wrong: the file back as it was, or gone.
void World::repair() {
  const int key = pick(keys(&World::isFrozen), false);
  const std::vector<std::string> names = model_.filesOf(key);
  const auto broken = std::find_if(names.begin(), names.end(),
                                   [&](const std::string& name) { return model_.files.at(name).broken; });
  // A broken file is mended first; without one the contact has its UID in two files, and either of
  // them may go.
  const std::string file = broken != names.end() ? *broken : names[below(names.size())];
  // Removing comes before writing even when the file is put back: on a link it takes away the link
  // itself, where writing at once would go through to the copy outside.
  fs::remove(vdir_ / file);
  // Seven times in ten a broken file comes back as it was; otherwise, as with a duplicate, it is
  // gone for good.
  if (broken != names.end() && chance(70)) {
    FolderFile& f = model_.files.at(file);
    writeBytes(vdir_ / file, f.before);
    f.broken = false;
    f.before.clear();
    f.now.clear();
    log_.push_back("folder: put " + file + " back as it was");
    return;
  }
  model_.files.erase(file);
  log_.push_back("folder: deleted " + file + (broken != names.end() ? "" : ", one of the two with its UID"));
  model_.dropIfGone(key);
}

// Choices.

int World::pick(const std::vector<int>& candidates, bool onRecord) {
  const bool lastThere = std::find(candidates.begin(), candidates.end(), last_.key) != candidates.end();
  // Half the time the contact just edited on the other side is taken again, if it is a candidate.
  // Without this the two sides would seldom change the same contact in one round.
  if (lastThere && last_.onRecord != onRecord && chance(50)) return last_.key;
  return candidates[below(candidates.size())];
}

std::vector<int> World::keys(bool (World::*which)(int) const) const {
  std::vector<int> found;
  // The keys come in the order the contacts were added, not by UID or file name, so the choices
  // made from them replay with the seed.
  for (const auto& [key, e] : model_.entities) {
    if ((this->*which)(key)) found.push_back(key);
  }
  return found;
}

bool World::hasRecord(int key) const {
  const Entity& e = model_.entities.at(key);
  // The id is needed as well, since the table is edited by it.
  return e.record && e.id;
}

// Only a file the last sync knew by its name can be told to be a card of
// its contact once it is unreadable.
bool World::accidentMayHit(int key) const {
  const Entity& e = model_.entities.at(key);
  return model_.clean(key) && e.base && model_.filesOf(key).front() == e.baseFile;
}

bool World::importable(int key) const { return hasRecord(key) && !model_.entities.at(key).uid.empty(); }

std::string World::value(std::size_t field) {
  // One counter serves the values and the file names, so a new value does not repeat an old one.
  // At 23 the name is Dev Clark 23 and the phone +1 555 000023.
  const int n = ++counter_;
  switch (field) {
    case 0:
      return std::string(kGiven[n % 10]) + " " + std::string(kFamily[n / 10 % 8]) + " " + std::to_string(n);
    case 1: return "+1 555 " + padded(n, 6);
    case 2: return "p" + std::to_string(n) + "@example.org";
    case 3: return std::to_string(n) + " Elm Road";
    case 4: return "note " + std::to_string(n);
    default: return "Firm " + std::to_string(n);
  }
}

Fields World::newFields() {
  Fields fields;
  fields[0] = value(0);
  for (std::size_t f = 1; f < fields.size(); ++f) {
    // The name is always set, the phone in 80 of 100 and the others in 40; a field left out stays
    // an empty string.
    if (chance(f == 1 ? 80 : 40)) fields[f] = value(f);
  }
  return fields;
}

Property World::unknownLine() {
  return {std::string(kUnknown[below(kUnknown.size())]), "", "v" + std::to_string(++counter_)};
}

// A card as a phone makes one: the fields, now and then a line more.
CardFile World::newCard() {
  CardFile card{chance(50) ? "3.0" : "4.0", newUid(), cardOfFields(newFields())};
  if (chance(40)) card.lines.push_back(unknownLine());
  // A work phone is added just where there is a phone already; as the first TEL it would become
  // the field's value and not an extra line.
  if (chance(25) && !fieldsOf(card.lines)[1].empty()) card.lines.push_back({"TEL", "TYPE=work", value(1)});
  return card;
}

std::string World::newUid() {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string uid = chance(30) ? "urn:uuid:" : "";
  for (int i = 0; i < 32; ++i) {
    // Dashes before digits 8, 12, 16 and 20 give the groups 8-4-4-4-12. The digits come from rng_,
    // so the UIDs of cards made here replay with the seed.
    if (i == 8 || i == 12 || i == 16 || i == 20) uid += '-';
    uid += kHex[below(16)];
  }
  return uid;
}

Shape World::randomShape() {
  Shape shape;
  shape.lf = chance(30);
  shape.fold = chance(30) ? 20 + below(55) : 0;
  shape.lowerNames = chance(20);
  // Setting the lowest bit keeps the number drawn from being 0, which stands for no shuffle.
  shape.shuffle = chance(30) ? rng_() | 1 : 0;
  if (chance(20)) shape.rev = "20250101T" + padded(++counter_ % 240000, 6) + "Z";
  return shape;
}

// Now and then the field the other side changed last, so that both sides
// change the same one, to the same value or not.
std::size_t World::fieldToChange(int key, bool onRecord, bool cardFieldsOnly) {
  const bool same = last_.key == key && last_.onRecord != onRecord && last_.field >= 0;
  // A card edit can follow the record's last one just in the name or the phone, so a later field
  // is not repeated there.
  if (same && (!cardFieldsOnly || last_.field <= 1) && chance(60))
    return static_cast<std::size_t>(last_.field);
  if (cardFieldsOnly) return below(2);
  // Out of ten draws on the record, three on average take the name, three the phone and one each
  // of the others, which favours the two fields a card edit can set.
  static constexpr std::array<int, 6> kWeights = {3, 3, 1, 1, 1, 1};
  return std::discrete_distribution<std::size_t>(kWeights.begin(), kWeights.end())(rng_);
}

std::string World::valueToSet(int key, bool onRecord, std::size_t field) {
  const bool same = last_.key == key && last_.onRecord != onRecord && last_.field == static_cast<int>(field);
  // Taking over the other side's value makes both change alike; a fresh one in the same field
  // makes a conflict.
  return same && chance(50) ? last_.value : value(field);
}

void World::note(int key, bool onRecord, int field, const std::string& text) {
  // Just the newest edit is remembered, so a pair forms from two edits in a row and not across a
  // third.
  last_ = {key, onRecord, field, text};
}

std::string World::who(int key) const {
  const Entity& e = model_.entities.at(key);
  const std::vector<std::string> files = model_.filesOf(key);
  // The name comes from the record, else from its first file, else from the last sync; a contact
  // with none of them is shown with an empty name.
  const std::string name = e.record         ? (*e.record)[0]
                           : !files.empty() ? fieldsOf(model_.files.at(files.front()).content)[0]
                           : e.base         ? fieldsOf(*e.base)[0]
                                            : "";
  std::string text = "'" + name + "'" + (e.uid.empty() ? " (no UID yet)" : " (UID " + e.uid + ")");
  return files.empty() ? text : text + " in " + files.front();
}

}  // namespace kivoran::testing::sync
