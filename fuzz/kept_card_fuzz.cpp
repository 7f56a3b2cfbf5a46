// SPDX-License-Identifier: MIT
// Fuzz target of the cards kept whole: any card read from a file is kept
// and given back, changed and unchanged, as well-formed UTF-8 text that
// reads again as one card, with its UID, and an unchanged card gives back
// the same text twice.
//
// `make fuzz` builds and runs it; once built, on its own:
//   build-fuzz/fuzz/kivoran_kept_card_fuzz fuzz/corpus/kept_card
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_card_writer.h"
#include "formats/contact_fields.h"
#include "formats/kept_card.h"
#include "formats/vcard_contacts.h"

namespace {

using namespace kivoran::records;

#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

const ContactFieldNames kNames = {"Name", "Phone", "E-mail", "Address", "Notes", "City"};

void checkReadsAsOneCard(const std::string& text) {
  require(isWellFormedUtf8(text));
  std::vector<VcardCard> cards;
  try {
    cards = readVcards(text);
  } catch (const FormatError&) {
    require(false);
  }
  require(cards.size() == 1);
  bool hasUid = false;
  for (const VcardProperty& property : cards.front().properties) hasUid = hasUid || property.name == "UID";
  require(hasUid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<VcardCard> cards;
  try {
    cards = readVcards(bytes);
  } catch (const FormatError&) {
    return 0;
  }
  const ContactCardWriter writer(kNames);
  for (const VcardCard& card : cards) {
    const VcardContacts contact = contactsFromCards(kNames, {card});
    CardIdentity kept;
    kept.uid = "urn:uuid:00000000-0000-4000-8000-000000000000";
    kept.card = keptCardText(card, kept.uid);
    checkReadsAsOneCard(kept.card);
    kept.shaped = contact.records.front();
    kept.origins = contact.sources.front().origins;
    // Unchanged: the same text twice, nothing changed.
    const MergedCard same = mergedCard(writer, kept, kept.shaped, "20260101T000000Z");
    checkReadsAsOneCard(same.text);
    require(!same.changed);
    require(mergedCard(writer, same.identity, kept.shaped, "20260101T000000Z").text == same.text);
    // Each field changed in turn, and all emptied.
    for (std::size_t f = 0; f < kNames.size(); ++f) {
      ContactValues now = kept.shaped;
      now[f] = "changed " + std::to_string(f);
      const MergedCard changed = mergedCard(writer, kept, now, "20260101T000000Z");
      checkReadsAsOneCard(changed.text);
      require(changed.changed == (now[f] != kept.shaped[f]));
      // What it keeps gives the same card again.
      require(mergedCard(writer, changed.identity, now, "20270101T000000Z").text == changed.text);
    }
    checkReadsAsOneCard(mergedCard(writer, kept, ContactValues{}, "20260101T000000Z").text);
  }
  return 0;
}
