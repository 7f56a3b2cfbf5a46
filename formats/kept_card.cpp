// SPDX-License-Identifier: MIT
#include "formats/kept_card.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "formats/name_parts.h"
#include "formats/outgoing_card.h"

namespace kivoran::records {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// A line kept as the file held it only when it is plain UTF-8 text: a tab,
// and the CR LF of a quoted-printable soft break, are the only controls.
// Each line after such a break must read as the value going on: not blank,
// no fold, no BEGIN or END of a card.
bool keepsAsWritten(std::string_view raw) {
  if (!isWellFormedUtf8(raw)) return false;
  for (std::size_t at = raw.find(kCrLf); at != std::string_view::npos; at = raw.find(kCrLf, at + 2)) {
    const std::string_view next = raw.substr(at + 2);
    if (next.empty() || next[0] == ' ' || next[0] == '\t' || next[0] == '\r') return false;
    const auto startsWith = [&](std::string_view word) {
      return next.size() >= word.size() && equalsIgnoringCase(next.substr(0, word.size()), word);
    };
    if (startsWith("END:") || startsWith("BEGIN:")) return false;
  }
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c == '\t') continue;
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// The version a card states, when it is plain text; else the version this
// program writes.
std::string versionOf(const VcardCard& card) {
  return !card.version.empty() && keepsAsWritten(card.version) &&
                 card.version.find("\r\n") == std::string::npos
             ? card.version
             : "4.0";
}

// The property a field came from, holding the field's new value.
VcardProperty withValue(VcardProperty property, const std::string& value) {
  if (property.name == "ADR") {
    property.components = {"", "", value, "", "", "", ""};
  } else if (property.name == "TEL" && equalsIgnoringCase(property.parameterText("VALUE"), "uri")) {
    property.components = {"tel:" + value};
  } else {
    property.components = {value};
  }
  return property;
}

// A content line for a card of version 2.1: its values are read as ASCII
// unless a CHARSET says otherwise.
std::string contentLineFor(const std::string& version, const VcardProperty& property) {
  std::string line = contentLineOf(property);
  if (version != "2.1") return line;
  bool ascii = true;
  for (const char c : line) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return line;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return line.insert(i, ";CHARSET=UTF-8");
  }
  return line;
}

bool isQuotedPrintable(const VcardProperty& property) {
  for (const VcardParameter& parameter : property.parameters) {
    if (parameter.name != "ENCODING") continue;
    for (const std::string& value : parameter.values)
      if (equalsIgnoringCase(value, "QUOTED-PRINTABLE")) return true;
  }
  return false;
}

// A property as plain text: every part without control characters.
VcardProperty plainProperty(VcardProperty property) {
  OutgoingCounts ignored;
  property.group = outgoingText(property.group, ignored);
  property.name = outgoingText(property.name, ignored);
  for (VcardParameter& parameter : property.parameters) {
    parameter.name = outgoingText(parameter.name, ignored);
    for (std::string& value : parameter.values) value = outgoingText(value, ignored);
  }
  for (std::string& component : property.components) component = outgoingText(component, ignored);
  return property;
}

}  // namespace

std::string keptCardText(const VcardCard& card, std::string_view uid) {
  const std::string version = versionOf(card);
  std::string text = "BEGIN:VCARD\r\nVERSION:" + version + "\r\n";
  bool uidWritten = false;
  for (std::size_t i = 0; i < card.properties.size(); ++i) {
    if (framesACard(card.properties[i])) {
      // Its place stays taken, so that the fields keep naming theirs.
      text += contentLineFor(version, VcardProperty{"", "X-KIVORAN-DROPPED", {}, {""}}) + "\r\n";
      continue;
    }
    const bool raw = i < card.rawLines.size() && keepsAsWritten(card.rawLines[i]);
    std::string line = raw ? card.rawLines[i] : contentLineFor(version, plainProperty(card.properties[i]));
    // A soft line break at the very end of a quoted-printable value stands
    // for nothing, and would join the line kept after it.
    if (raw && isQuotedPrintable(card.properties[i])) {
      while (line.ends_with('=')) line.pop_back();
    }
    text += line;
    text += kCrLf;
    uidWritten = uidWritten || card.properties[i].name == "UID";
  }
  // Last, so that the properties keep their places: fields name them by it.
  if (!uid.empty() && !uidWritten) text += contentLineOf({"", "UID", {}, {std::string(uid)}}) + "\r\n";
  return text + "END:VCARD\r\n";
}

std::string cardOfFields(const ContactCardWriter& writer, const ContactValues& values, std::string_view uid) {
  const std::array<std::string_view, 6> views{values[0], values[1], values[2],
                                              values[3], values[4], values[5]};
  std::string text;
  writer.appendCard(text, views, uid);
  return text;
}

namespace {

// A card being made of a kept one: a line for each of its properties
// (empty once dropped), the lines it gains, and for each field the line it
// comes from now.
struct Draft {
  struct Line {
    std::string text;                       // the content line, unfolded
    std::optional<VcardProperty> property;  // what it says; none when dropped
  };
  std::string version;
  std::vector<Line> lines;
  std::vector<Line> added;
  static constexpr int kAdded = 1 << 20;  // an origin of kAdded + i is added[i]
  std::array<int, 6> origins{};
  std::vector<std::string> dropped;
  bool changed = false;

  void set(std::size_t index, VcardProperty property) { lines[index] = lineOf(std::move(property)); }
  int add(VcardProperty property) {
    added.push_back(lineOf(std::move(property)));
    return kAdded + static_cast<int>(added.size() - 1);
  }
  Line lineOf(VcardProperty property) {
    std::optional<std::string> text = outgoingLine(property, version);
    if (!text) {
      dropped.push_back(property.name);
      return {};
    }
    return {std::move(*text), std::move(property)};
  }
  Line* at(int origin) {
    if (origin >= kAdded) return &added[static_cast<std::size_t>(origin - kAdded)];
    return origin >= 0 && static_cast<std::size_t>(origin) < lines.size()
               ? &lines[static_cast<std::size_t>(origin)]
               : nullptr;
  }
  // The lines of a property name that are there, in order.
  std::vector<int> linesOf(std::string_view name) const {
    std::vector<int> found;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].property && lines[i].property->name == name) found.push_back(static_cast<int>(i));
    for (std::size_t i = 0; i < added.size(); ++i)
      if (added[i].property && added[i].property->name == name) found.push_back(kAdded + static_cast<int>(i));
    return found;
  }
};

// The kept card's lines as they go out: as written where they may, else
// made again, else dropped (an old placeholder of a line dropped on import
// goes without a word).
Draft draftOf(const VcardCard& card, const CardIdentity& kept) {
  Draft draft;
  draft.version = outgoingVersion(card);
  draft.origins = kept.origins;
  for (std::size_t i = 0; i < card.properties.size(); ++i) {
    const VcardProperty& property = card.properties[i];
    if (property.name == "X-KIVORAN-DROPPED") {
      draft.lines.push_back({});
    } else if (goesOutAsWritten(card.rawLines[i], property, card.version, draft.version)) {
      draft.lines.push_back({card.rawLines[i], property});
    } else {
      draft.lines.push_back(draft.lineOf(property));
    }
  }
  return draft;
}

// Another line of the same ALTID as the one a changed value came from says
// the same in another language or script: it no longer does, and goes.
void dropAlternatives(Draft& draft, int origin) {
  const Draft::Line* line = draft.at(origin);
  if (line == nullptr || !line->property) return;
  const std::string altid = line->property->parameterText("ALTID");
  if (altid.empty()) return;
  for (const std::string_view name : {"FN", "N"}) {
    if (line->property->name != name) continue;
    for (const int other : draft.linesOf(name)) {
      if (other != origin && draft.at(other)->property->parameterText("ALTID") == altid)
        *draft.at(other) = {};
    }
  }
}

// The N that goes with a changed name: the one of the name's ALTID and
// LANGUAGE (or the first of its ALTID), its parts made of the new name; the
// other Ns of that ALTID said the old name, and go.
void nameInStep(Draft& draft, const std::string& name, const VcardProperty& fn) {
  const std::string altid = fn.parameterText("ALTID"), language = fn.parameterText("LANGUAGE");
  int chosen = -1;
  for (const int index : draft.linesOf("N")) {
    const VcardProperty& n = *draft.at(index)->property;
    if (n.parameterText("ALTID") != altid) continue;
    if (chosen < 0 || n.parameterText("LANGUAGE") == language) chosen = index;
    if (n.parameterText("LANGUAGE") == language) break;
  }
  if (chosen < 0) return;
  for (const int index : draft.linesOf("N")) {
    if (index != chosen && !altid.empty() && draft.at(index)->property->parameterText("ALTID") == altid)
      *draft.at(index) = {};
  }
  VcardProperty n = *draft.at(chosen)->property;
  n.components = structuredNameOf(name, n.components);
  *draft.at(chosen) = draft.lineOf(std::move(n));
}

// A field of a part of N or ADR changed: into that component of the
// property it came from, else of the card's one such property, else of a
// new one.
void editPart(Draft& draft, std::size_t f, const ContactComponent& part, const std::string& value) {
  int origin = draft.origins[f];
  Draft::Line* line = draft.at(origin);
  if (line == nullptr || !line->property || line->property->name != part.property) {
    const std::vector<int> those = draft.linesOf(part.property);
    origin = those.size() == 1 ? those.front() : -1;
    line = draft.at(origin);
  }
  if (line == nullptr) {
    if (value.empty()) {
      draft.origins[f] = -1;
      return;
    }
    VcardProperty property{"", std::string(part.property), {}, {}};
    property.components.assign(componentCount(part.property), "");
    origin = draft.add(std::move(property));
    line = draft.at(origin);
  }
  VcardProperty property = *line->property;
  const auto index = static_cast<std::size_t>(part.index);
  if (property.components.size() <= index) property.components.resize(index + 1);
  property.components[index] = value;
  *line = draft.lineOf(std::move(property));
  draft.origins[f] = origin;
}

// A field of its own property changed: written into it, or into a new one;
// emptied, its property goes (a name stays: its FN is made up at the end).
void editField(Draft& draft, const ContactCardWriter& writer, std::size_t f, const std::string& value) {
  Draft::Line* line = draft.at(draft.origins[f]);
  const bool fromProperty = line != nullptr && line->property.has_value();
  if (fromProperty && line->property->name != "N") {
    const VcardProperty source = *line->property;
    if (value.empty() && source.name != "FN") {
      *line = {};
      draft.origins[f] = -1;
      return;
    }
    dropAlternatives(draft, draft.origins[f]);
    *line = draft.lineOf(withValue(source, value));
    if (source.name == "FN") nameInStep(draft, value, source);
    return;
  }
  if (value.empty()) {
    draft.origins[f] = -1;
    return;
  }
  // A name that came from N goes into an FN of its own, which readers take
  // before N, and N says it too.
  const VcardProperty property =
      fromProperty ? VcardProperty{"", "FN", {}, {value}} : writer.fieldProperty(f, value);
  if (fromProperty) nameInStep(draft, value, *line->property);
  draft.origins[f] = draft.add(property);
}

// Every card has a name: a card without an FN that says one gets one made
// up, marked so; a card turned into 3.0 gets the N that 3.0 asks for (one
// that came as 3.0 without is left as its program wrote it).
void nameEnsured(Draft& draft, bool converted) {
  VcardCard card;
  for (const Draft::Line& line : draft.lines)
    if (line.property) card.properties.push_back(*line.property);
  for (const Draft::Line& line : draft.added)
    if (line.property) card.properties.push_back(*line.property);
  const auto named = std::find_if(card.properties.begin(), card.properties.end(), [](const VcardProperty& p) {
    return p.name == "FN" && !trimmedBlanks(p.text()).empty();
  });
  if (named == card.properties.end()) {
    for (const int index : draft.linesOf("FN")) *draft.at(index) = {};
    draft.add(madeUpNameProperty(card));
  }
  if (converted && draft.version == "3.0" && draft.linesOf("N").empty())
    draft.add({"", "N", {}, structuredNameOf(named != card.properties.end() ? named->text() : "", {})});
}

// One N at most: 4.0 allows alternatives of it (ALTID), but servers take a
// card with one alone. The N of the first FN's language stays, else the
// first; the others go, named.
void oneName(Draft& draft) {
  const std::vector<int> names = draft.linesOf("N");
  if (names.size() < 2) return;
  std::string language;
  for (const int index : draft.linesOf("FN")) {
    language = draft.at(index)->property->parameterText("LANGUAGE");
    break;
  }
  int kept = names.front();
  for (const int index : names)
    if (draft.at(index)->property->parameterText("LANGUAGE") == language) kept = index;
  for (const int index : names) {
    if (index == kept) continue;
    *draft.at(index) = {};
    draft.dropped.push_back("N");
  }
}

void stamp(Draft& draft, std::string_view rev) {
  for (const int index : draft.linesOf("REV")) {
    draft.set(static_cast<std::size_t>(index),
              {draft.at(index)->property->group, "REV", {}, {std::string(rev)}});
    return;
  }
  draft.add({"", "REV", {}, {std::string(rev)}});
}

// The card as it goes out (folded) and as it is kept (unfolded), with each
// field's origin an index into the kept card's properties.
MergedCard assembled(const Draft& draft, const CardIdentity& kept, const ContactValues& now) {
  MergedCard merged;
  merged.changed = draft.changed;
  merged.dropped = draft.dropped;
  merged.identity = kept;
  std::string& out = merged.text;
  std::string& keptText = merged.identity.card;
  out = "BEGIN:VCARD\r\nVERSION:" + draft.version + "\r\n";
  keptText = out;
  std::vector<int> position(draft.lines.size() + draft.added.size(), -1);
  int next = 0;
  const auto append = [&](const Draft::Line& line, std::size_t slot) {
    if (line.text.empty()) return;
    position[slot] = next++;
    appendFoldedLine(out, line.text);
    keptText += line.text + "\r\n";
  };
  for (std::size_t i = 0; i < draft.lines.size(); ++i) append(draft.lines[i], i);
  for (std::size_t i = 0; i < draft.added.size(); ++i) append(draft.added[i], draft.lines.size() + i);
  out += "END:VCARD\r\n";
  keptText += "END:VCARD\r\n";
  for (std::size_t f = 0; f < draft.origins.size(); ++f) {
    const int origin = draft.origins[f];
    const std::size_t slot = origin >= Draft::kAdded
                                 ? draft.lines.size() + static_cast<std::size_t>(origin - Draft::kAdded)
                             : origin >= 0 ? static_cast<std::size_t>(origin)
                                           : position.size();
    merged.identity.origins[f] = slot < position.size() ? position[slot] : -1;
    merged.identity.shaped[f] = std::string(withoutTrailingSpaces(now[f]));
  }
  return merged;
}

}  // namespace

MergedCard mergedCard(const ContactCardWriter& writer, const CardIdentity& kept, const ContactValues& now,
                      std::string_view rev) {
  std::optional<VcardCard> card;
  try {
    std::vector<VcardCard> cards = readVcards(kept.card);
    if (cards.size() == 1) card = std::move(cards.front());
  } catch (const FormatError&) {
  }
  if (!card || card->rawLines.size() != card->properties.size()) {
    MergedCard fields{cardOfFields(writer, now, kept.uid), true, kept, {}};
    fields.identity.card.clear();
    return fields;
  }
  Draft draft = draftOf(*card, kept);
  for (std::size_t f = 0; f < now.size(); ++f) {
    const std::string value(withoutTrailingSpaces(now[f]));
    if (value == withoutTrailingSpaces(kept.shaped[f])) continue;
    draft.changed = true;
    if (const std::optional<ContactComponent> part = writer.partOf(f)) {
      editPart(draft, f, *part, value);
    } else {
      editField(draft, writer, f, value);
    }
  }
  nameEnsured(draft, trimmedBlanks(card->version) != draft.version);
  oneName(draft);
  if (draft.changed) stamp(draft, rev);
  return assembled(draft, kept, now);
}

std::string revisionStamp(long long secondsSinceEpoch) {
  const std::time_t time = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

}  // namespace kivoran::records
