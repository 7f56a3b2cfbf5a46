// SPDX-License-Identifier: MIT
#include "records/kept_card.h"

#include <array>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include "base/ascii.h"

namespace kivoran::records {

namespace {

constexpr std::string_view kCrLf = "\r\n";

bool isQuotedPrintableLine(std::string_view raw) { return raw.find(kCrLf) != std::string_view::npos; }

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

// Each kept line and whether it is written as it came (true) or is a new
// content line (false); a dropped line is empty.
struct OutLine {
  std::string text;
  bool asWritten = true;
};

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

void appendLine(std::string& out, const std::string& version, const OutLine& line) {
  if (line.text.empty()) return;
  // 2.1 keeps a fold's space in the value: its lines, old or new, are never
  // folded; a quoted-printable line keeps the soft breaks it has.
  if (version == "2.1" || (line.asWritten && isQuotedPrintableLine(line.text))) {
    out += line.text;
    out += kCrLf;
    return;
  }
  appendFoldedLine(out, line.text);
}

}  // namespace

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

// Whether a property would read as the start or end of a card, or as its
// version, were it written as a line of its own: such a property (of a
// card nested inside another, or a broken one) is not kept.
bool isNameToken(std::string_view text, bool emptyAllowed) {
  if (text.empty()) return emptyAllowed;
  for (const char c : text) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A property that could not stand as a line of a card of its own: a name,
// group or parameter name that is no name (what a broken file can leave),
// or one that would read as the start or end of a card or its version.
bool framesACard(const VcardProperty& property) {
  if (property.name == "BEGIN" || property.name == "END" || property.name == "VERSION") return true;
  if (!isNameToken(property.name, false) || !isNameToken(property.group, true)) return true;
  for (const VcardParameter& parameter : property.parameters)
    if (!isNameToken(parameter.name, false)) return true;
  return false;
}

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

MergedCard mergedCard(const ContactCardWriter& writer, const CardIdentity& kept, const ContactValues& now,
                      std::string_view rev) {
  std::optional<VcardCard> card;
  try {
    std::vector<VcardCard> cards = readVcards(kept.card);
    if (cards.size() == 1) card = std::move(cards.front());
  } catch (const FormatError&) {
  }
  if (!card || card->rawLines.size() != card->properties.size()) {
    MergedCard fields{cardOfFields(writer, now, kept.uid), true, kept};
    fields.identity.card.clear();
    return fields;
  }
  const std::string version = versionOf(*card);

  // The card's lines, changed ones made anew, dropped ones empty; then the
  // properties it gains. Each field notes the line it comes from now.
  std::vector<OutLine> lines;
  for (const std::string& raw : card->rawLines) lines.push_back({raw, true});
  std::vector<OutLine> added;
  std::array<int, 6> origins = kept.origins;  // an index into lines, or kAdded + an index into added
  constexpr int kAdded = 1 << 20;
  bool changed = false;
  // The parts of a name or an address changed: each in its component of the
  // property it came from, or of one new N or ADR for those that came from
  // none.
  std::map<std::size_t, VcardProperty> editedParts;
  struct NewPart {
    std::size_t line;  // its index in added
    VcardProperty property;
  };
  std::map<std::string, NewPart> newParts;  // by property name
  for (std::size_t f = 0; f < now.size(); ++f) {
    const std::string value(withoutTrailingSpaces(now[f]));
    if (value == withoutTrailingSpaces(kept.shaped[f])) continue;
    changed = true;
    const int origin = kept.origins[f];
    const bool fromProperty = origin >= 0 && static_cast<std::size_t>(origin) < card->properties.size();
    const VcardProperty* source =
        fromProperty ? &card->properties[static_cast<std::size_t>(origin)] : nullptr;
    if (const std::optional<ContactComponent> part = writer.partOf(f)) {
      const auto index = static_cast<std::size_t>(part->index);
      if (source != nullptr && source->name == part->property) {
        VcardProperty& edited =
            editedParts.try_emplace(static_cast<std::size_t>(origin), *source).first->second;
        if (edited.components.size() <= index) edited.components.resize(index + 1);
        edited.components[index] = value;
      } else if (!value.empty()) {
        auto at = newParts.find(std::string(part->property));
        if (at == newParts.end()) {
          VcardProperty property{"", std::string(part->property), {}, {}};
          property.components.assign(componentCount(part->property), "");
          at =
              newParts.emplace(std::string(part->property), NewPart{added.size(), std::move(property)}).first;
          added.push_back({"", false});
        }
        at->second.property.components[index] = value;
        origins[f] = kAdded + static_cast<int>(at->second.line);
      } else {
        origins[f] = -1;
      }
      continue;
    }
    if (source != nullptr && source->name != "N") {
      OutLine& line = lines[static_cast<std::size_t>(origin)];
      if (value.empty() && source->name != "FN") {
        line.text.clear();
        origins[f] = -1;
      } else {
        line = {contentLineFor(version, withValue(*source, value)), false};
      }
    } else if (!value.empty()) {
      // A name that came from N goes into an FN of its own, which readers
      // take before N; N stays as it was.
      const VcardProperty property =
          source != nullptr ? VcardProperty{"", "FN", {}, {value}} : writer.fieldProperty(f, value);
      origins[f] = kAdded + static_cast<int>(added.size());
      added.push_back({contentLineFor(version, property), false});
    } else {
      origins[f] = -1;
    }
  }
  for (auto& [index, property] : editedParts) lines[index] = {contentLineFor(version, property), false};
  for (const auto& [name, part] : newParts)
    added[part.line] = {contentLineFor(version, part.property), false};
  if (changed) {
    bool stamped = false;
    for (std::size_t i = 0; i < card->properties.size() && !stamped; ++i) {
      if (card->properties[i].name != "REV") continue;
      lines[i] = {
          contentLineFor(version, VcardProperty{card->properties[i].group, "REV", {}, {std::string(rev)}}),
          false};
      stamped = true;
    }
    if (!stamped)
      added.push_back({contentLineFor(version, VcardProperty{"", "REV", {}, {std::string(rev)}}), false});
  }

  MergedCard merged;
  merged.changed = changed;
  merged.identity = kept;
  std::string& out = merged.text;
  std::string& keptText = merged.identity.card;
  out = "BEGIN:VCARD\r\nVERSION:" + version + "\r\n";
  keptText = out;
  std::vector<int> position(lines.size(), -1);
  int next = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].text.empty()) continue;
    position[i] = next++;
    appendLine(out, version, lines[i]);
    keptText += lines[i].text + "\r\n";
  }
  const int firstAdded = next;
  for (const OutLine& line : added) {
    appendLine(out, version, line);
    keptText += line.text + "\r\n";
  }
  out += "END:VCARD\r\n";
  keptText += "END:VCARD\r\n";
  for (std::size_t f = 0; f < origins.size(); ++f) {
    const int origin = origins[f];
    if (origin >= kAdded) {
      merged.identity.origins[f] = firstAdded + (origin - kAdded);
    } else if (origin >= 0 && static_cast<std::size_t>(origin) < position.size()) {
      merged.identity.origins[f] = position[static_cast<std::size_t>(origin)];
    } else {
      merged.identity.origins[f] = -1;
    }
    merged.identity.shaped[f] = std::string(withoutTrailingSpaces(now[f]));
  }
  return merged;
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
