// SPDX-License-Identifier: MIT
#include "forms/card_marks.h"

#include "base/failure.h"
#include "formats/card_values.h"
#include "store/card_identities.h"

namespace kivoran {

bool CardMarks::holdsMore(records::RecordId id) {
  if (auto known = known_.find(id.value); known != known_.end()) return known->second;
  bool more = false;
  try {
    const std::optional<records::CardIdentity> kept = table_.cards().of(id.value);
    if (kept && !kept->card.empty()) {
      if (const std::optional<records::VcardCard> card = records::readKeptCard(kept->card))
        more = !records::cardValues(*card, records::propertiesShownByFields(*card, *kept, writer_)).empty();
    }
  } catch (const Failure&) {
    return false;  // the row shows no mark; it is asked again when it shows again
  }
  known_.emplace(id.value, more);
  return more;
}

}  // namespace kivoran
