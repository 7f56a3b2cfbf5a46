// SPDX-License-Identifier: MIT
#pragma once
// What a card kept whole says, value by value, for finding and handing out
// what the six fields cut or leave out: the search index takes every text
// value (store/card_value_reader.h), a mail program every address whole.
//
// Promises: pure functions of the card's text, never throwing but
// std::bad_alloc; a card that cannot be read gives nothing.
#include <string>
#include <string_view>
#include <vector>

namespace kivoran::records {

struct CardText {
  std::string property;  // its name in upper case: "TEL", "EMAIL"
  std::string text;      // one part of the value: a name's, an address's
  int index = 0;         // the property's among the card's properties
};

// Every text value of a card, in its order, each part of a value with
// parts (N, ADR) on its own: all but those of a photo, a logo, a sound or
// a key, a value still encoded (BASE64), the name this program made up for
// a card without one, and what only programs read (UID, REV, PRODID and
// the like). A tel: or mailto: value is given without its scheme.
std::vector<CardText> cardTextValues(std::string_view card);

// The texts of cardTextValues: the reader the search index is given.
std::vector<std::string> cardSearchTexts(std::string_view card);

// Gives the search index its reader (installCardValueReader).
void installCardSearch();

}  // namespace kivoran::records
