// SPDX-License-Identifier: MIT
#include "formats/vcard_fields.h"

#include <array>
#include <cstddef>

namespace kivoran::records {

// Testing joined rather than the index keeps a separator from leading when the first parts are
// empty: "", "a", "", "b" give "a, b".
std::string joinNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

// N's components are family, given, additional, prefix and suffix.
std::string nameFromStructuredName(const VcardProperty& property) {
  std::vector<std::string> parts;
  // Puts the prefix first and the family name fourth: Doe;Jane;;Dr. gives "Dr. Jane Doe". An N
  // with fewer components is fine.
  for (const std::size_t component : std::array<std::size_t, 5>{3, 1, 2, 0, 4}) {
    if (component < property.components.size()) parts.push_back(property.components[component]);
  }
  return joinNonEmpty(parts, " ");
}

}  // namespace kivoran::records
