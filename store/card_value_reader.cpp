// SPDX-License-Identifier: MIT
#include "store/card_value_reader.h"

#include <atomic>

namespace kivoran::records {

namespace {

// Passes a card's text to one process-wide reader function, held atomically and null until
// installed.
std::atomic<CardValueReader> installedReader{nullptr};

}  // namespace

void installCardValueReader(CardValueReader reader) { installedReader.store(reader); }

std::vector<std::string> cardValues(std::string_view card) {
  // Loaded once, so the pointer tested is the pointer called.
  const CardValueReader reader = installedReader.load();
  if (reader == nullptr || card.empty()) return {};
  return reader(card);
}

}  // namespace kivoran::records
