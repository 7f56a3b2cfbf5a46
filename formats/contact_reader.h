// SPDX-License-Identifier: MIT
#pragma once
// What the readers of contacts (CSV and vCard) share: the records they hand
// out, each with where it came from, and one report of what the fields
// could not hold, so that an import holds one reader of either format.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/contact_fields.h"
#include "formats/vcard.h"

namespace kivoran::records {

// Where a record read from a card came from: the card's UID (empty when it
// has none), the card itself, and for each field the index in the card's
// properties of the one it took its value from (-1 for none).
struct CardSource {
  std::string uid;
  VcardCard card;
  std::array<int, 6> origins{-1, -1, -1, -1, -1, -1};
};

// A record of a file, and where it came from.
struct ReadRecord {
  ContactValues values;
  std::optional<CardSource> source;  // vCard: the card
  std::string uid;                   // CSV: the cell of a column named UID
  int line = 0;                      // where its row or card began
};

// A property whose values found no field, and how many of them did not.
struct UnplacedProperty {
  std::string name;  // with its group left out: TITLE, X-ABLABEL
  std::size_t values = 0;
  bool operator==(const UnplacedProperty&) const = default;
};

// A column with values that found no field, or one no field takes at all:
// its number (from 1), its header (empty when the file has none) and the
// count of its values that found no field (a cell of several values, Google's
// " ::: ", gives its field the first). Bookkeeping columns and nameless ones
// that hold nothing are left out.
struct LeftOutColumn {
  int number = 0;
  std::string header;
  std::size_t values = 0;

  bool operator==(const LeftOutColumn&) const = default;
};

// What a file held that its records do not show, and how it was read. Each
// reader fills what its format has; the rest stays empty.
struct ContactLosses {
  int cutValues = 0;              // values longer than a field, cut to fit
  std::vector<CutValue> cuts;     // the first of them, as many as the reader was told to keep
  std::size_t replacedBytes = 0;  // bytes that were not UTF-8, read as U+FFFD

  // vCard. Values that found no field: their card keeps them.
  int unplacedValues = 0;
  std::vector<UnplacedProperty> unplaced;  // by property, in the order first met
  std::vector<int> cardsWithoutEnd;        // the lines of cards the file ended in
  std::vector<int> cardsWithNestedCards;   // the first lines of cards that held a nested card, left out
  std::size_t nestedCardCount = 0;         // and how many there were
  // Properties no line could hold (framesACard), left out of the cards
  // kept: the line of their card and their name, the first of them.
  std::vector<std::pair<int, std::string>> framingProperties;
  std::size_t framingPropertyCount = 0;

  // CSV. Whether the first row is a header: one of its cells names a field,
  // or a column the table of names knows (isKnownColumn), or the six cells
  // are the six names (as written for six empty names). When it is not, the
  // first six columns are fields 1 to 6 in order and the first row is data.
  bool headerMatched = false;
  // Whether some field takes a column of the header (always, without one).
  bool anyColumnTaken = false;
  char delimiter = ',';
  // Once finished, in the order of the columns; their values are lost.
  std::vector<LeftOutColumn> leftOutColumns;
};

// A reader of the records of a file as its bytes come. Throws FormatError
// naming the line of a fault, as soon as the bytes show it.
class ContactReader {
 public:
  virtual ~ContactReader() = default;

  virtual void feed(std::string_view bytes) = 0;
  // The end of the file.
  virtual void finish() = 0;
  // The records complete so far, in order, each handed out once.
  virtual std::vector<ReadRecord> takeReadRecords() = 0;
  // What the records read so far do not show; complete once finished.
  virtual const ContactLosses& losses() const = 0;
};

}  // namespace kivoran::records
