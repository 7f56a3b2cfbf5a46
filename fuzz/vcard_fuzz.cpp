// Fuzz target of the vCard reader, writer and mapping.
//
// `make fuzz` builds and runs it; once built, on its own:
//   build-fuzz/fuzz/kivoran_vcard_fuzz fuzz/corpus/vcard
//
// Checks that no failure but FormatError escapes, that every card read
// writes back to a card of the same properties (line breaks in values come
// back as LF, ENCODING and CHARSET are dropped), and that the records read
// write back to the same records with nothing cut or left over.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "records/vcard.h"

namespace {

using namespace kivoran::records;

// Aborts, naming the line of the invariant that does not hold.
#define require(condition) \
  ((condition) ? (void)0 : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

// A property as it reads back from what the writer made of it.
VcardProperty asWritten(VcardProperty property) {
  std::erase_if(property.parameters, [](const VcardParameter& parameter) {
    return parameter.name == "ENCODING" || parameter.name == "CHARSET";
  });
  for (std::string& component : property.components) {
    std::string lf;
    for (std::size_t i = 0; i < component.size(); ++i) {
      if (component[i] == '\r' && i + 1 < component.size() && component[i + 1] == '\n') continue;
      lf += component[i] == '\r' ? '\n' : component[i];
    }
    component = lf;
  }
  return property;
}

void checkCardRoundTrip(const VcardCard& card) {
  const std::vector<VcardCard> again = readVcards(writeVcard(card));
  require(again.size() == 1);
  require(again[0].version == "4.0");
  require(again[0].properties.size() == card.properties.size());
  for (std::size_t i = 0; i < card.properties.size(); ++i) {
    require(again[0].properties[i] == asWritten(card.properties[i]));
  }
}

void checkContactsRoundTrip(const std::vector<VcardCard>& cards, const ContactFieldNames& names) {
  const VcardContacts contacts = contactsFromCards(names, cards);
  require(contacts.records.size() == cards.size());
  const VcardContacts again = readContactsVcard(writeContactsVcard(names, contacts.records), names);
  require(again.records == contacts.records);
  require(again.cutValues == 0);
  require(again.unplacedValues == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<VcardCard> cards;
  try {
    cards = readVcards(bytes);
  } catch (const FormatError& error) {
    require(error.line() >= 1);
    return 0;
  }
  require(cards.empty() || looksLikeVcard(bytes));
  for (const VcardCard& card : cards) checkCardRoundTrip(card);
  checkContactsRoundTrip(cards, {"Name", "Phone", "Mobile", "E-mail", "Address", "Notes"});
  checkContactsRoundTrip(cards, {"Phone", "Tel", "Cell", "Mobile", "Full Name", "Name"});
  checkContactsRoundTrip(cards, {"Field #1", "Field #2", "Field-2", "Company", "Birthday", "Field #1"});
  return 0;
}
