// SPDX-License-Identifier: MIT
#include "sync_model/sync_check.h"

#include <optional>
#include <regex>
#include <set>

namespace kivoran::testing::sync {

namespace {

// Holds the state after a sync against the model's prediction and words each mismatch with the
// number of the rule it breaks. The checker indexes readable card files by UID, then looks at the
// exit status, the summary's counts and each entity's record and card. These entity checks claim
// the rows and files they account for, so the search for unclaimed leftovers has to come last. On
// the way it collects the UIDs, record ids and file names the model needs to settle. A separate
// function checks that a repeated sync changed nothing.
struct Counts {
  std::size_t toFolder = 0, from = 0, removed = 0, deleted = 0, conflicts = 0, skipped = 0;
};

// Finds the summary anywhere in the output; nothing is returned when it is missing. The groups are
// passed on by position, so the pattern and the members of Counts have to keep the same order.
std::optional<Counts> countsIn(const std::string& out) {
  static const std::regex summary(
      "(\\d+) cards? to the folder, (\\d+) cards? from it, (\\d+) removed there, (\\d+) deleted here, "
      "(\\d+) in conflict, (\\d+) skipped");
  std::smatch m;
  if (!std::regex_search(out, m, summary)) return std::nullopt;
  const auto n = [&](std::size_t i) { return std::stoul(m[i].str()); };
  return Counts{n(1), n(2), n(3), n(4), n(5), n(6)};
}

std::string text(const Fields& fields) {
  std::string out;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (!fields[f].empty())
      out += std::string(out.empty() ? "" : ", ") + std::string(kFieldName[f]) + " '" + fields[f] + "'";
  }
  return out;
}

// The start of a file on one line.
std::string opening(const std::string& bytes) {
  std::string line;
  // Carriage returns are dropped and line feeds shown as " | ", so a report stays on one line.
  for (const char c : bytes.substr(0, 80))
    line += c == '\n' ? std::string(" | ") : c == '\r' ? "" : std::string(1, c);
  return line;
}

// What changed between two moments, one line a change.
std::vector<std::string> changesBetween(const Observed& before, const Observed& after) {
  std::vector<std::string> changes;
  // Holds pointers into before.rows. Rows matched below are taken out, so what is left at the end
  // was deleted.
  std::map<records::RecordId, const Row*> was;
  for (const Row& row : before.rows) was[row.id] = &row;
  for (const Row& row : after.rows) {
    const auto it = was.find(row.id);
    if (it == was.end()) changes.push_back("added a record: " + text(row.fields));
    // A UID given to a record that had none is no change of it.
    Row then = it != was.end() ? *it->second : row;
    if (then.uid.empty()) then.uid = row.uid;
    // An added row was copied into then and compares equal here, so it is reported once and the
    // end iterator is not dereferenced.
    if (!(then == row)) {
      changes.push_back(
          "changed the record " + text(it->second->fields) +
          (it->second->fields == row.fields ? " (its UID or kept card)" : " to " + text(row.fields)));
    }
    if (it != was.end()) was.erase(it);
  }
  for (const auto& [id, row] : was) changes.push_back("deleted the record " + text(row->fields));
  for (const auto& [name, shot] : after.shots) {
    const auto it = before.shots.find(name);
    if (it == before.shots.end()) changes.push_back("added the file " + name);
    if (it != before.shots.end() && !(it->second == shot)) changes.push_back("rewrote the file " + name);
  }
  for (const auto& [name, shot] : before.shots) {
    if (!after.shots.contains(name)) changes.push_back("removed the file " + name);
  }
  return changes;
}

// Keeps references to its inputs, which have to outlive it, and serves for one run, since run
// moves the verdict out.
class Checker {
 public:
  Checker(const Model& model, const Prediction& p, const Observed& before, const Observed& after,
          const RunOutput& run)
      : model_(model), p_(p), before_(before), after_(after), run_(run) {
    for (const auto& [name, shot] : after.shots) {
      // Links, dot files and other names are not indexed as cards. They still count as leftovers
      // unless a frozen entity claims them.
      if (shot.link || name.starts_with(".") || !name.ends_with(".vcf")) continue;
      // A file that cannot be read as one card with a UID stays out of the index, so an entity
      // expecting its card there finds none.
      if (std::optional<CardFile> card = readCardFile(shot.bytes)) {
        filesOfUid_[card->uid].push_back(name);
        parsed_.emplace(name, std::move(*card));
      }
    }
  }

  Verdict run() {
    checkStatus();
    // A command line refused did nothing: what follows from that says no more.
    if (run_.status == 2) return std::move(verdict_);
    // In a refused sync any change at all breaks rule 4, so the checks by entity are not needed.
    // The UIDs and ids are still gathered for settling.
    if (p_.stopped) {
      for (const std::string& change : changesBetween(before_, after_))
        differ(4, "the sync was to be refused, yet it " + change);
      learnUids();
      return std::move(verdict_);
    }
    // With status 1 the summary is not checked, but the records and files still are.
    if (run_.status != 1) checkCounts();
    for (const auto& [key, x] : p_.of) checkEntity(key, x);
    checkLeftovers();
    return std::move(verdict_);
  }

 private:
  void differ(int rule, const std::string& what) {
    verdict_.differences.push_back("rule " + std::to_string(rule) + ": " + what);
  }

  bool any(Case what) const {
    for (const auto& [key, x] : p_.of) {
      if (x.what == what) return true;
    }
    return false;
  }

  void checkStatus() {
    if (run_.status == p_.status) return;
    // Picks the likeliest rule from both statuses: a refusal expected or seen points to 4, skipped
    // files or duplicates to 3, the rest to 2. A run expected to end with 0 that ends with 4 is
    // thus put down to rule 3.
    const int rule = p_.emptied || run_.status == 1                                ? 4
                     : p_.skipped > 0 || any(Case::kDuplicate) || run_.status == 4 ? 3
                                                                                   : 2;
    differ(rule, "exit status " + std::to_string(run_.status) + ", expected " + std::to_string(p_.status));
  }

  // True when some card was rewritten in other bytes but nothing is due for it. A wrong count of
  // cards from the folder is then blamed on rule 1.
  bool anyReshapedUnchanged() const {
    for (const auto& [key, x] : p_.of) {
      if (x.what == Case::kNothing && model_.entities.at(key).reshaped && model_.cardNow(key)) return true;
    }
    return false;
  }

  void checkCounts() {
    const std::optional<Counts> c = countsIn(run_.out);
    if (!c) return differ(2, "the summary counts nothing");
    // Accepts a range, because a card whose fields match the record already may or may not be
    // counted as taken from the folder. With 1 to 3 expected, 4 is reported as "expected 1 to 3".
    const auto count = [&](int rule, const char* what, std::size_t got, std::size_t least, std::size_t most) {
      if (got >= least && got <= most) return;
      differ(rule, std::string("the summary says ") + std::to_string(got) + " " + what + ", expected " +
                       std::to_string(least) + (least == most ? "" : " to " + std::to_string(most)));
    };
    const int frozenRule = any(Case::kSkipped) || any(Case::kDuplicate) ? 3 : 2;
    const int rule = p_.emptied ? 4 : 2;
    count(rule, "to the folder", c->toFolder, p_.toFolder, p_.toFolder);
    count(anyReshapedUnchanged() ? 1 : rule, "from it", c->from, p_.fromLeast, p_.fromMost);
    count(rule, "removed there", c->removed, p_.removed, p_.removed);
    count(rule, "deleted here", c->deleted, p_.deleted, p_.deleted);
    count(frozenRule, "in conflict", c->conflicts, p_.conflicts, p_.conflicts);
    count(frozenRule, "skipped", c->skipped, p_.skipped, p_.skipped);
  }

  std::string uidOf(const Entity& e) const {
    // A record may get its UID during the sync, before the model knows it, so it is looked up by
    // id among the rows afterwards. The result can still be empty.
    if (!e.uid.empty() || !e.id) return e.uid;
    for (const Row& row : after_.rows) {
      if (row.id == *e.id) return row.uid;
    }
    return {};
  }

  std::string labelOf(const Entity& e, const Expectation& x, const std::string& uid, bool onlyBytes) const {
    // The name comes from the first source there is: the record before, the record expected, the
    // card expected. The base card is the last resort, so that deleted entities have a name too.
    const Fields* fields = e.record ? &*e.record : x.after.record ? &*x.after.record : nullptr;
    std::string name = fields ? (*fields)[0] : x.card ? fieldsOf(*x.card)[0] : "";
    if (name.empty() && e.base) name = fieldsOf(*e.base)[0];
    std::string label = nameOf(x.what);
    if (onlyBytes) label += ", its card rewritten in other bytes only";
    return label + " (" + (uid.empty() ? "a record without a UID" : "UID " + uid) + ", '" + name + "')";
  }

  void checkEntity(int key, const Expectation& x) {
    const Entity& e = model_.entities.at(key);
    const std::string uid = uidOf(e);
    const std::optional<Card> card = model_.cardNow(key);
    // A card that still says what the base says differs in bytes alone. Acting on it breaks rule
    // 1, so rule 2 is replaced by 1 below; rules 3 and 4 stay.
    const bool onlyBytes = e.reshaped && e.base && card && sameContent(*card, *e.base);
    const std::string label = labelOf(e, x, uid, onlyBytes);
    const int rule = onlyBytes && ruleOf(x.what) == 2 ? 1 : ruleOf(x.what);
    // The entry is made before the checks, which can return early, so each entity checked has one.
    Found& found = verdict_.found[key];
    found.uid = uid;
    for (const std::string& name : x.named) {
      if (run_.out.find(name) == std::string::npos)
        differ(rule, label + ": the summary does not name " + name);
    }
    checkRecord(e, x, uid, rule, label, found);
    // Frozen files may be unreadable or share a UID, so they are compared as they lie in the
    // folder and not looked up by UID.
    if (isFrozen(x.what)) return checkFrozenFiles(key, rule, label);
    checkCard(key, x, uid, rule, label, found);
  }

  std::vector<const Row*> rowsOf(const Entity& e, const std::string& uid) const {
    std::vector<const Row*> rows;
    for (const Row& row : after_.rows) {
      // The UID is preferred to the id, so that two records sharing one UID are both found. The id
      // serves while no UID is known.
      if (uid.empty() ? e.id && row.id == *e.id : row.uid == uid) rows.push_back(&row);
    }
    return rows;
  }

  const Row* rowBefore(records::RecordId id) const {
    for (const Row& row : before_.rows) {
      if (row.id == id) return &row;
    }
    return nullptr;
  }

  void checkRecord(const Entity& e, const Expectation& x, const std::string& uid, int rule,
                   const std::string& label, Found& found) {
    const std::vector<const Row*> rows = rowsOf(e, uid);
    // Surplus rows are claimed as well, so they are reported here and not a second time as
    // leftovers.
    for (const Row* row : rows) claimedRows_.insert(row->id);
    if (!x.after.record) {
      if (!rows.empty()) differ(rule, label + ": its record is still there: " + text(rows.front()->fields));
      return;
    }
    if (rows.size() != 1) {
      // No record at all breaks the rule of the case; two or more are duplicates and break rule 5.
      return differ(rows.empty() ? rule : 5, label + ": " + std::to_string(rows.size()) +
                                                 " records hold it, expected one: " + text(*x.after.record));
    }
    const Row& row = *rows.front();
    found.id = row.id;
    if (found.uid.empty()) found.uid = row.uid;
    if (row.fields != *x.after.record)
      differ(rule, label + ": the record holds " + text(row.fields) + ", expected " + text(*x.after.record));
    const Row* was = e.id ? rowBefore(*e.id) : nullptr;
    // Compares the whole row, including the UID and the kept card, where the check above sees the
    // fields alone.
    if (x.keepsRecord && was && !(*was == row)) differ(rule, label + ": its record or kept card changed");
    // The expectations that set fromCard also set the kept card, so it can be dereferenced.
    if (x.fromCard) checkKept(row, *x.after.kept, rule, label);
  }

  // A record that took a card keeps it whole.
  void checkKept(const Row& row, const Card& expected, int rule, const std::string& label) {
    // The kept card is stored as the text of a card file and goes through the same reader, so it
    // too needs a UID to count.
    const std::optional<CardFile> kept = readCardFile(row.kept);
    if (!kept) return differ(rule, label + ": its record keeps no card");
    if (!sameContent(kept->lines, expected))
      differ(rule, label + ": the card its record keeps holds\n" + describe(kept->lines) + "    expected\n" +
                       describe(expected));
  }

  void checkFrozenFiles(int key, int rule, const std::string& label) {
    for (const std::string& name : model_.filesOf(key)) {
      // Claimed even when the file is gone. The lookup in before_ with at() requires each file of
      // the model to have been there before the run.
      claimedFiles_.insert(name);
      const auto now = after_.shots.find(name);
      if (now == after_.shots.end()) {
        differ(rule, label + ": its file " + name + " was removed");
      } else if (!(now->second == before_.shots.at(name))) {
        differ(rule, label + ": its file " + name + " was rewritten");
      }
    }
  }

  void checkCard(int key, const Expectation& x, const std::string& uid, int rule, const std::string& label,
                 Found& found) {
    const auto it = filesOfUid_.find(uid);
    // Without a UID no file can be matched, which counts as no card.
    const std::vector<std::string> names =
        uid.empty() || it == filesOfUid_.end() ? std::vector<std::string>{} : it->second;
    claimedFiles_.insert(names.begin(), names.end());
    if (!x.card) {
      if (!names.empty()) differ(rule, label + ": its card is still there, in " + names.front());
      return;
    }
    if (names.size() != 1) {
      return differ(names.empty() ? rule : 5,
                    label + ": " + std::to_string(names.size()) + " files hold its card, expected one");
    }
    // The model files the card under this name when it settles.
    found.file = names.front();
    const Card& now = parsed_.at(found.file).lines;
    if (!sameContent(now, *x.card))
      differ(rule, label + ": its card holds\n" + describe(now) + "    expected\n" + describe(*x.card));
    const std::vector<std::string> old = model_.filesOf(key);
    // A card new to the folder has no earlier file to compare its name or bytes with.
    if (old.empty()) return;
    if (old.front() != found.file)
      differ(rule, label + ": its card moved from " + old.front() + " to " + found.file);
    const Shot& was = before_.shots.at(old.front());
    if (x.keepsFile && !(after_.shots.at(found.file) == was))
      differ(rule, label + ": its file " + found.file + " was rewritten");
  }

  void checkLeftovers() {
    // Catches what no entity explains, such as a second record made for a card under a new UID.
    for (const Row& row : after_.rows) {
      if (!claimedRows_.contains(row.id))
        differ(5, "a record the model does not have: " + text(row.fields) +
                      (row.uid.empty() ? "" : ", UID " + row.uid));
    }
    for (const auto& [name, shot] : after_.shots) {
      if (!claimedFiles_.contains(name))
        differ(5, "a file the model does not have: " + name + ": " + opening(shot.bytes));
    }
  }

  void learnUids() {
    for (const auto& [key, x] : p_.of) {
      const Entity& e = model_.entities.at(key);
      const std::vector<const Row*> rows = rowsOf(e, uidOf(e));
      Found& found = verdict_.found[key];
      // An id is learnt just when a single row matches; otherwise the UID the model already had is
      // kept.
      found.uid = rows.size() == 1 ? rows.front()->uid : e.uid;
      if (rows.size() == 1) found.id = rows.front()->id;
    }
  }

  const Model& model_;
  const Prediction& p_;
  const Observed& before_;
  const Observed& after_;
  const RunOutput& run_;
  std::map<std::string, std::vector<std::string>> filesOfUid_;
  std::map<std::string, CardFile> parsed_;
  std::set<records::RecordId> claimedRows_;
  std::set<std::string> claimedFiles_;
  Verdict verdict_;
};

}  // namespace

Verdict checkSync(const Model& model, const Prediction& prediction, const Observed& before,
                  const Observed& after, const RunOutput& run) {
  return Checker(model, prediction, before, after, run).run();
}

std::vector<std::string> checkQuiet(const Prediction& p, const Observed& before, const Observed& after,
                                    const RunOutput& run) {
  std::vector<std::string> differences;
  const auto differ = [&](const std::string& what) {
    differences.push_back("rule 1: the second sync " + what);
  };
  if (run.status != p.status)
    differ("ended with status " + std::to_string(run.status) + ", expected " + std::to_string(p.status));
  const std::optional<Counts> c = countsIn(run.out);
  if (!p.stopped && !c) differ("printed no summary");
  // Adding the four counts is enough, since they are unsigned and cannot cancel out. Conflicts and
  // skipped files are left out here because they persist from run to run.
  if (!p.stopped && c && c->toFolder + c->from + c->removed + c->deleted > 0) differ("found something to do");
  if (!p.stopped && c && (c->conflicts != p.conflicts || c->skipped != p.skipped)) {
    differ("counts " + std::to_string(c->conflicts) + " in conflict and " + std::to_string(c->skipped) +
           " skipped, expected " + std::to_string(p.conflicts) + " and " + std::to_string(p.skipped));
  }
  // Applies to a refused sync as well: it must leave both sides untouched again.
  for (const std::string& change : changesBetween(before, after)) differ(change);
  return differences;
}

}  // namespace kivoran::testing::sync
