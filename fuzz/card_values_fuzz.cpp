// SPDX-License-Identifier: MIT
// Fuzz target of the card view's labels: every value of any card read from
// a file, kept whole and read back, is one line of well-formed UTF-8 with
// no control character, and a date in words is a date.
//
// `make fuzz` builds and runs it; once built, on its own:
//   build-fuzz/fuzz/kivoran_card_values_fuzz fuzz/corpus/card_values
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/card_values.h"
#include "formats/contact_fields.h"
#include "formats/kept_card.h"
#include "formats/vcard.h"
#include "formats/vcard_contacts.h"

namespace {

using namespace kivoran::records;

#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

void checkOneLine(const std::string& text) {
  require(isWellFormedUtf8(text));
  for (unsigned char c : text) require(c >= 0x20 && c != 0x7F);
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
  const ContactFieldNames names = {"Name", "Mobile", "E-mail", "City", "Notes", "Birthday"};
  const ContactCardWriter writer(names);
  for (const VcardCard& card : cards) {
    const VcardContacts contact = contactsFromCards(names, {card});
    CardIdentity kept;
    kept.card = keptCardText(card, "u1");
    kept.origins = contact.sources.front().origins;
    const std::optional<VcardCard> read = readKeptCard(kept.card);
    require(read.has_value());
    for (const CardValue& value : cardValues(*read, propertiesShownByFields(*read, kept, writer))) {
      require(!value.label.empty());
      checkOneLine(cardValueLine(value));
    }
    for (const VcardProperty& property : card.properties) {
      const std::optional<std::string> words = dateInWords(property.text());
      if (words) checkOneLine(*words);
    }
  }
  return 0;
}
