// SPDX-License-Identifier: MIT
// Fuzz target of what a sync reads from a card file and from the data file:
// any bytes give their UID lines and a digest or none without fault, the
// same each time; a card read from them, kept whole, reads as one card
// again (a line that was not plain text is mended, so its digest may
// differ); packed texts read back as they were packed; and the
// card of six fields made of the bytes (a line each) has the digest its
// text, read again, has.
//
// `make fuzz` builds and runs it; once built, on its own:
//   build-fuzz/fuzz/kivoran_card_file_fuzz fuzz/corpus/card_file
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/card_digest.h"
#include "formats/contact_card_writer.h"
#include "formats/kept_card.h"
#include "formats/uid_lines.h"
#include "store/packed_texts.h"

namespace {

using namespace kivoran::records;

#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

void checkDigest(std::string_view bytes) {
  const std::optional<std::string> digest = cardDigestOf(bytes);
  require(digest == cardDigestOf(bytes));
  if (!digest) return;
  const std::vector<VcardCard> cards = readVcards(bytes);
  require(cards.size() == 1);
  require(cardDigestOf(keptCardText(cards.front(), "")).has_value());
}

void checkPacked(std::string_view bytes) {
  const std::optional<std::vector<std::string>> texts = unpackTexts(bytes);
  if (!texts) return;
  require(packTexts(*texts) == bytes);
}

const ContactFieldNames kNames = {"Name", "Phone", "E-mail", "Street", "City", "Birthday"};

void checkFieldsCard(std::string_view bytes) {
  ContactValues values;
  OutgoingCounts ignored;
  for (std::string& value : values) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    value = outgoingText(bytes.substr(0, end), ignored);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
  }
  const ContactCardWriter writer(kNames);
  require(digestOfFieldsCard(writer, values, "urn:uuid:1") ==
          cardDigestOf(cardOfFields(writer, values, "urn:uuid:1")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string& uid : uidLinesOf(bytes))
    require(!uid.empty() && uid.find('\n') == std::string::npos);
  checkDigest(bytes);
  checkPacked(bytes);
  checkFieldsCard(bytes);
  return 0;
}
