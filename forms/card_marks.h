// SPDX-License-Identifier: MIT
#pragma once
// The record list's mark of a record whose kept card holds more than its
// six fields show (a second phone, a birthday, a photo): what the card
// view lists under them. Each record's card is read once, when its row
// first comes into view.
#include <cstdint>
#include <unordered_map>

#include "formats/contact_card_writer.h"
#include "formats/vcard.h"
#include "store/people_table.h"

namespace kivoran {

class CardMarks {
 public:
  // The mark at the end of a row, and the blank of a row without it.
  static constexpr char kMark = '+';

  CardMarks(records::PeopleTable& table, const records::ContactFieldNames& names)
      : table_(table), writer_(names) {}

  // Whether the record's card holds values its fields do not show; false
  // for a record without a card, and where the card cannot be read.
  bool holdsMore(records::RecordId id);

 private:
  records::PeopleTable& table_;
  records::ContactCardWriter writer_;
  std::unordered_map<std::int64_t, bool> known_;
};

}  // namespace kivoran
