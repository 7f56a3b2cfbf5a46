// SPDX-License-Identifier: MIT
#include "formats/name_parts.h"

#include <algorithm>

namespace kivoran::records {

namespace {

using Words = std::vector<std::string>;

Words wordsOf(std::string_view text) {
  Words words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    words.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

std::string joined(Words::const_iterator begin, Words::const_iterator end) {
  std::string text;
  for (auto word = begin; word != end; ++word) text += (text.empty() ? "" : " ") + *word;
  return text;
}

// Whether words hold part at this end (the front, or the back).
bool holdsAt(const Words& words, const Words& part, bool front) {
  // An empty part would match any name, so it counts as not held; the size check keeps std::equal
  // from reading past the end of words.
  if (part.empty() || part.size() > words.size()) return false;
  return front ? std::equal(part.begin(), part.end(), words.begin())
               : std::equal(part.rbegin(), part.rend(), words.rbegin());
}

}  // namespace

std::vector<std::string> structuredNameOf(std::string_view name, const std::vector<std::string>& old) {
  const auto oldPart = [&](std::size_t i) { return i < old.size() ? wordsOf(old[i]) : Words{}; };
  Words words = wordsOf(name);
  std::vector<std::string> parts(5);
  // Prefix and suffix first, so that they are not taken for names.
  if (const Words prefix = oldPart(3); holdsAt(words, prefix, true) && words.size() > prefix.size()) {
    // Taken only when a word is left over: with the old prefix "Dr", the name "Dr" alone stays a
    // name, while "Dr Ann Lee" leaves "Ann Lee" to be split below.
    parts[3] = joined(prefix.begin(), prefix.end());
    words.erase(words.begin(), words.begin() + static_cast<long>(prefix.size()));
  }
  if (const Words suffix = oldPart(4); holdsAt(words, suffix, false) && words.size() > suffix.size()) {
    parts[4] = joined(suffix.begin(), suffix.end());
    words.erase(words.end() - static_cast<long>(suffix.size()), words.end());
  }
  // Only a blank name has no words here, since the two steps above each leave at least one.
  if (words.empty()) return parts;
  if (words.size() == 1) {
    parts[words == oldPart(1) ? 1 : 0] = words.front();
    return parts;
  }
  const Words family = oldPart(0);
  // The old family must leave a word for the given name. With the old family "de la Cruz", "Ana de
  // la Cruz" gives three family words; without it only "Cruz", and "de la" become additional
  // names.
  const std::size_t familyWords =
      holdsAt(words, family, false) && family.size() < words.size() ? family.size() : 1;
  parts[0] = joined(words.end() - static_cast<long>(familyWords), words.end());
  words.erase(words.end() - static_cast<long>(familyWords), words.end());
  const Words given = oldPart(1);
  // At least one word is left here, so taking one stays in bounds; an old given name may take them
  // all, which leaves the additional names empty.
  const std::size_t givenWords = holdsAt(words, given, true) ? given.size() : 1;
  parts[1] = joined(words.begin(), words.begin() + static_cast<long>(givenWords));
  parts[2] = joined(words.begin() + static_cast<long>(givenWords), words.end());
  return parts;
}

}  // namespace kivoran::records
