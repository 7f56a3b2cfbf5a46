// SPDX-License-Identifier: MIT
// Fuzz target of the vCard reader, writer and mapping.
//
// `make fuzz` builds and runs it; once built, on its own:
//   build-fuzz/fuzz/kivoran_vcard_fuzz fuzz/corpus/vcard
//
// Checks that no failure but FormatError escapes, that every card read
// writes back to a card of the same properties (line breaks in values come
// back as LF, ENCODING and CHARSET are dropped), and that the records read
// write back to the same records with nothing cut or left over; and that
// the readers fed the input in pieces (of sizes drawn from the input
// itself) give the cards, the records or the error of the input read whole,
// and the format detection on every start of it an answer that the whole
// input does not contradict.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_card_writer.h"
#include "formats/vcard_contacts.h"
#include "tests/support/feed_in_pieces.h"

namespace {

using namespace kivoran::records;

// Aborts, naming the line of the invariant that does not hold.
#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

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

bool sameCards(const std::vector<VcardCard>& a, const std::vector<VcardCard>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].line != b[i].line || a[i].version != b[i].version || a[i].properties != b[i].properties)
      return false;
  }
  return true;
}

// The cards of the input fed in pieces, or the text of the error.
std::vector<VcardCard> cardsInPieces(std::string_view bytes, std::string& error) {
  VcardReader reader;
  std::vector<VcardCard> cards;
  try {
    kivoran::testing::feedInPieces(reader, bytes, kivoran::testing::PieceSizes::drawnFrom(bytes),
                                   [&](VcardReader& fed) {
                                     for (VcardCard& card : fed.takeCards()) cards.push_back(std::move(card));
                                   });
  } catch (const FormatError& fault) {
    error = fault.what();
    return {};
  }
  return cards;
}

void checkContactsInPieces(std::string_view bytes, const ContactFieldNames& names) {
  const VcardContacts whole = readContactsVcard(bytes, names);
  VcardContactReader reader(names);
  const std::vector<ContactValues> records =
      kivoran::testing::recordsFedInPieces(reader, bytes, kivoran::testing::PieceSizes::drawnFrom(bytes));
  require(records == whole.records);
  require(reader.contacts().cutValues == whole.cutValues);
  require(reader.contacts().unplacedValues == whole.unplacedValues);
  require(reader.contacts().cuts == whole.cuts);
  require(reader.contacts().unplaced == whole.unplaced);
  require(reader.contacts().replacedBytes == whole.replacedBytes);
}

void checkDetectionOfEveryStart(std::string_view bytes) {
  const bool answer = looksLikeVcard(bytes);
  for (std::size_t size = 0; size <= bytes.size(); ++size) {
    const std::optional<bool> early = looksLikeVcard(bytes.substr(0, size), size == bytes.size());
    require(!early || *early == answer);
  }
  require(looksLikeVcard(bytes, true) == answer);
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
  checkDetectionOfEveryStart(bytes.substr(0, 512));
  std::vector<VcardCard> cards;
  std::string pieceError;
  const std::vector<VcardCard> pieceCards = cardsInPieces(bytes, pieceError);
  try {
    cards = readVcards(bytes);
  } catch (const FormatError& error) {
    require(error.line() >= 1);
    require(pieceError == error.what());
    return 0;
  }
  require(pieceError.empty());
  require(sameCards(pieceCards, cards));
  checkContactsInPieces(bytes, {"Name", "Phone", "Mobile", "E-mail", "Address", "Notes"});
  require(cards.empty() || looksLikeVcard(bytes));
  for (const VcardCard& card : cards) checkCardRoundTrip(card);
  checkContactsRoundTrip(cards, {"Name", "Phone", "Mobile", "E-mail", "Address", "Notes"});
  checkContactsRoundTrip(cards, {"Phone", "Tel", "Cell", "Mobile", "Full Name", "Name"});
  checkContactsRoundTrip(cards, {"Field #1", "Field #2", "Field-2", "Company", "Birthday", "Field #1"});
  checkContactsRoundTrip(cards, {"Given name", "Surname", "Address", "City", "Zip", "Country"});
  checkContactsRoundTrip(cards, {"Name", "First name", "Last name", "Street", "City", "Region"});
  return 0;
}
