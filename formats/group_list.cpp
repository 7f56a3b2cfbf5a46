// SPDX-License-Identifier: MIT
#include "formats/group_list.h"

#include "store/text_compare.h"

namespace kivoran::records {

// Splits a field at commas into trimmed names. The other two functions work on that list: one
// compares the names folded, the other joins them again with escapes.
std::vector<std::string> groupNamesOf(std::string_view field) {
  std::vector<std::string> names;
  // The bound takes in size() so that an empty field ends normally; after the last name, at is
  // size() + 1.
  for (std::size_t at = 0; at <= field.size();) {
    std::size_t end = field.find(',', at);
    if (end == std::string_view::npos) end = field.size();
    std::string_view name = field.substr(at, end - at);
    const std::size_t start = name.find_first_not_of(" \t");
    if (start != std::string_view::npos)
      names.emplace_back(name.substr(start, name.find_last_not_of(" \t") - start + 1));
    at = end + 1;
  }
  return names;
}

bool namesGroup(std::string_view field, std::string_view group) {
  const std::string wanted = foldForSearch(group);
  // A group that folds to nothing matches no name.
  if (wanted.empty()) return false;
  for (const std::string& name : groupNamesOf(field))
    if (foldForSearch(name) == wanted) return true;
  return false;
}

std::string categoriesValueOf(std::string_view field) {
  std::string value;
  for (const std::string& name : groupNamesOf(field)) {
    if (!value.empty()) value += ',';
    for (const char c : name) {
      // A comma needs no case here, since groupNamesOf splits at each one.
      if (c == '\\' || c == ';') value += '\\';
      if (c == '\n' || c == '\r') {
        value += "\\n";
        continue;
      }
      value += c;
    }
  }
  return value;
}

}  // namespace kivoran::records
