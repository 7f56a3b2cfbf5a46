// SPDX-License-Identifier: MIT
#pragma once
// The model test's world: a folder with a data file and a folder of cards
// beside it, edited at random on both sides, as a user on the card file and
// a phone (or a server, through a sync tool) would, accidents included, with
// the model told of every edit. Kept to small books, so that edits meet.
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "sync_model/sync_check.h"
#include "sync_model/sync_model.h"

namespace kivoran::testing::sync {

class World {
 public:
  explicit World(std::uint64_t seed);

  // A round's edits: in the first a few records and cards, then one to
  // four edits of any kind, accidents rarer than the rest.
  void editRound(bool first);
  // Mostly no preference; when the folder would be refused, any way out.
  SyncRun chooseRun();

  Model& model() { return model_; }
  std::vector<std::string>& log() { return log_; }
  Observed observe() const;
  RunOutput kivoran(std::vector<std::string> args) const;
  RunOutput sync(const SyncRun& run) const;
  std::string syncCommand(const SyncRun& run) const;

 private:
  enum Edit {
    kAddRecord,
    kChangeRecord,
    kDeleteRecord,
    kImportCsv,
    kImportCard,
    kAddCard,
    kChangeCard,
    kAddLine,
    kReshape,
    kRename,
    kDeleteCard,
    kLoseCards,
    kCopy,
    kEmpty,
    kCut,
    kTwoCards,
    kSymlink,
    kRepair,
    kEditCount
  };
  int bySize(int small, int middle, int large) const;
  std::size_t pickEdit();
  void apply(Edit edit);

  void addRecord();
  void changeRecord();
  void deleteRecord();
  void importCsv();
  void importCard();
  void addCard();
  void changeCard();
  void addLine();
  void reshape();
  void rename();
  void deleteCard(int key);
  void loseCards();
  void copyCard();
  void breakCard(Edit accident);
  void symlinkCard();
  void repair();

  // The contact's one file, read, changed as told, written in some shape.
  void rewriteCard(int key, void (*change)(Card&, const Property&), const Property& property);
  void markBroken(const std::string& file, const std::string& bytes);
  void import(const std::string& name, const std::string& bytes);
  void learnIds();

  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  // One of the contacts, the last one edited on the other side now and then.
  int pick(const std::vector<int>& keys, bool onRecord);
  std::vector<int> keys(bool (World::*which)(int) const) const;
  bool hasRecord(int key) const;
  bool isClean(int key) const { return model_.clean(key); }
  // A contact a repair can mend: a file of it is broken or doubled.
  bool isFrozen(int key) const { return model_.frozen(key) && !model_.filesOf(key).empty(); }
  bool accidentMayHit(int key) const;
  bool importable(int key) const;

  std::string value(std::size_t field);
  Fields newFields();
  CardFile newCard();
  Property unknownLine();  // one no field takes
  std::string newUid();
  Shape randomShape();
  std::size_t fieldToChange(int key, bool onRecord, bool cardFieldsOnly);
  std::string valueToSet(int key, bool onRecord, std::size_t field);
  void note(int key, bool onRecord, int field = -1, const std::string& text = "");
  std::string who(int key) const;

  TempFolder temp_;
  std::filesystem::path folder_, vdir_, dataFile_;
  std::mt19937_64 rng_;
  Model model_;
  int counter_ = 0;
  std::vector<std::string> log_;
  struct LastChange {
    int key = 0;
    bool onRecord = false;
    int field = -1;
    std::string value;
  } last_;
};

}  // namespace kivoran::testing::sync
