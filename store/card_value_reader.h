// SPDX-License-Identifier: MIT
#pragma once
// The text values of a card kept whole (card_identities.h), as the search
// index takes them. The store keeps cards but does not read them: the
// layer that reads cards installs its reader once, before the first table
// is opened (the command line does, for every sub-command and the card
// file), and every process that writes the index must have the same one.
// Without a reader a card adds nothing to the index.
#include <string>
#include <string_view>
#include <vector>

namespace kivoran::records {

// Every text value of a card, in the card's order: its parts one by one
// (a name's, an address's), nothing of a photo or of what only programs
// read (UID, REV). Must be a pure function, never throwing but
// std::bad_alloc.
using CardValueReader = std::vector<std::string> (*)(std::string_view card);

void installCardValueReader(CardValueReader reader);

// The values of a card by the reader installed; none without one.
std::vector<std::string> cardValues(std::string_view card);

}  // namespace kivoran::records
