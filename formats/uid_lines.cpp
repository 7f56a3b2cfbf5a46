// SPDX-License-Identifier: MIT
#include "formats/uid_lines.h"

#include <algorithm>
#include <optional>

#include "base/ascii.h"

namespace kivoran::records {

namespace {

// The value of a UID line, or nothing when the line is no UID line.
std::optional<std::string_view> uidOfLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view name = line.substr(0, colon);
  // Parameters are cut off before the group, so that a dot inside a parameter is not taken for the
  // group's: "item1.UID;X-A=b.c:42" becomes "item1.UID", then "UID", with the value "42".
  name = name.substr(0, std::min(name.find(';'), name.size()));
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  if (!equalsIgnoringCase(trimmedBlanks(name), "UID")) return std::nullopt;
  return trimmedBlanks(line.substr(colon + 1));
}

}  // namespace

std::vector<std::string> uidLinesOf(std::string_view bytes) {
  std::vector<std::string> uids;
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
    const std::optional<std::string_view> uid = uidOfLine(bytes.substr(0, end));
    if (uid && !uid->empty() && std::find(uids.begin(), uids.end(), *uid) == uids.end())
      uids.emplace_back(*uid);
    // Steps over the line and one break character. A CR LF thus yields an empty line in between,
    // which has no colon and names nothing; the min covers a last line without a break.
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
  }
  return uids;
}

}  // namespace kivoran::records
