// SPDX-License-Identifier: MIT
#include "sync_model/card_text.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

#include "base/ascii.h"
#include "formats/vcard.h"

namespace kivoran::testing::sync {

namespace {

// Moves cards between three forms: the bytes of a file, a list of properties, and the plain fields
// of a record. Reading goes through the vCard parser and brings each property to a canonical
// string form, so that later comparisons are plain string comparisons; rendering lays the same
// properties out in a requested shape. The UID is held apart from the other lines in both
// directions. Writing fields back touches just the ones that differ, which keeps whatever else the
// card says.
bool isBookkeeping(std::string_view name) { return name == "REV" || name == "PRODID"; }

// By name, the values in their order: what a card says.
std::map<std::string, std::vector<std::string>> contentOf(const Card& card) {
  std::map<std::string, std::vector<std::string>> content;
  for (const Property& p : card) {
    if (!isBookkeeping(p.name)) content[p.name].push_back(p.params + ":" + p.value);
  }
  return content;
}

const Property* firstOf(const Card& card, std::string_view name) {
  for (const Property& p : card) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// An address as its field holds it: the parts that are there, joined.
std::string addressField(const std::string& value) {
  std::string field, part;
  // Runs one step past the end, so the last part is flushed by the same branch as one ended by
  // ';'. ";;1 Main St;Town;;;" gives "1 Main St, Town".
  for (std::size_t at = 0; at <= value.size(); ++at) {
    if (at < value.size() && value[at] != ';') {
      part += value[at];
      continue;
    }
    if (!part.empty()) field += (field.empty() ? "" : ", ") + part;
    part.clear();
  }
  return field;
}

std::string propertyValue(std::size_t field, const std::string& value) {
  // The whole address goes into the third of ADR's seven components, the street. addressField
  // skips the empty ones, so a value without ';' reads back unchanged.
  return kFieldProperty[field] == "ADR" ? ";;" + value + ";;;;" : value;
}

std::string lowerNames(const std::string& params) {
  std::string out;
  bool inName = true;
  for (const char c : params) {
    // Values keep their case: "TYPE=Work;PREF=1" becomes "type=Work;pref=1".
    if (c == '=') inName = false;
    if (c == ';') inName = true;
    out += inName ? lowerAscii(c) : c;
  }
  return out;
}

std::string contentLine(const Property& p, bool lower) {
  std::string name = p.name;
  if (lower) std::transform(name.begin(), name.end(), name.begin(), [](char c) { return lowerAscii(c); });
  const std::string params = lower ? lowerNames(p.params) : p.params;
  return name + (params.empty() ? "" : ";" + params) + ":" + p.value;
}

void appendLine(std::string& out, const std::string& line, const Shape& shape) {
  const std::string_view eol = shape.lf ? "\n" : "\r\n";
  // A fold of 1 would make the step below 0 and the loop endless, so anything under 2 means no
  // folding.
  if (shape.fold < 2 || line.size() <= shape.fold) {
    out += line;
    out += eol;
    return;
  }
  out += line.substr(0, shape.fold);
  out += eol;
  // The leading space counts towards the width, hence fold - 1 bytes a step: 25 bytes folded at 10
  // come out as 10, 9 and 6 bytes of content.
  for (std::size_t at = shape.fold; at < line.size(); at += shape.fold - 1) {
    out += " " + line.substr(at, shape.fold - 1);
    out += eol;
  }
}

// Another order of the properties in which those of one name keep theirs.
Card shuffled(Card lines, std::uint64_t seed) {
  std::vector<std::size_t> order(lines.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::mt19937_64 rng(seed);
  std::shuffle(order.begin(), order.end(), rng);
  std::map<std::string, std::vector<std::size_t>> byName;
  for (std::size_t i = 0; i < lines.size(); ++i) byName[lines[i].name].push_back(i);
  std::map<std::string, std::size_t> taken;
  Card out;
  for (const std::size_t slot : order) {
    // The slot decides just the name; the line taken is the next unused one of that name. TEL a,
    // NOTE n, TEL b in the order 2, 0, 1 gives TEL a, TEL b, NOTE n.
    const std::string& name = lines[slot].name;
    out.push_back(lines[byName[name][taken[name]++]]);
  }
  return out;
}

Property propertyOf(const records::VcardProperty& read) {
  std::vector<std::string> params;
  for (const records::VcardParameter& parameter : read.parameters) {
    std::string values;
    for (const std::string& value : parameter.values) values += (values.empty() ? "" : ",") + value;
    params.push_back(parameter.name + "=" + values);
  }
  // Sorted so that two files listing the same parameters in different orders compare equal.
  std::sort(params.begin(), params.end());
  std::string joined;
  for (const std::string& param : params) joined += (joined.empty() ? "" : ";") + param;
  return {read.name, joined, read.text()};
}

}  // namespace

bool sameContent(const Card& a, const Card& b) { return contentOf(a) == contentOf(b); }

std::string describe(const Card& card) {
  std::string text;
  for (const Property& p : card) text += "      " + contentLine(p, false) + "\n";
  return text;
}

Fields fieldsOf(const Card& card) {
  Fields fields;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const Property* p = firstOf(card, kFieldProperty[f]);
    if (p) fields[f] = kFieldProperty[f] == "ADR" ? addressField(p->value) : p->value;
  }
  return fields;
}

Card withFields(Card card, const Fields& from, const Fields& to) {
  for (std::size_t f = 0; f < to.size(); ++f) {
    // An equal field is left alone because writing it would lose detail the field cannot show,
    // such as an address split over several components.
    if (to[f] == from[f]) continue;
    // Searched afresh for each field, since push_back and erase below invalidate iterators.
    const auto p = std::find_if(card.begin(), card.end(),
                                [&](const Property& q) { return q.name == kFieldProperty[f]; });
    if (p == card.end()) {
      if (!to[f].empty()) card.push_back({std::string(kFieldProperty[f]), "", propertyValue(f, to[f])});
    } else if (to[f].empty() && f != 0) {
      // Erases the first property alone, so a second TEL then becomes the field. Field 0, FN, is
      // kept with an empty value instead.
      card.erase(p);
    } else {
      p->value = propertyValue(f, to[f]);
    }
  }
  return card;
}

Card cardOfFields(const Fields& fields) { return withFields({}, Fields{}, fields); }

void setFirst(Card& card, std::string_view name, const std::string& value) {
  for (Property& p : card) {
    if (p.name == name) {
      p.value = value;
      return;
    }
  }
  card.push_back({std::string(name), "", value});
}

std::optional<CardFile> readCardFile(std::string_view bytes) {
  std::vector<records::VcardCard> cards;
  try {
    cards = records::readVcards(bytes);
  } catch (const records::FormatError&) {
    return std::nullopt;
  }
  // No card or several give nothing, just like unreadable bytes or a missing UID.
  if (cards.size() != 1) return std::nullopt;
  CardFile file{cards.front().version, "", {}};
  for (const records::VcardProperty& read : cards.front().properties) {
    if (read.name == "UID") {
      file.uid = read.text();
    } else {
      file.lines.push_back(propertyOf(read));
    }
  }
  if (file.uid.empty()) return std::nullopt;
  return file;
}

std::string render(const CardFile& card, const Shape& shape) {
  Card lines = card.lines;
  if (!shape.rev.empty()) {
    // Old REV lines go first, so the stamp asked for is the card's single one.
    std::erase_if(lines, [](const Property& p) { return p.name == "REV"; });
    lines.push_back({"REV", "", shape.rev});
  }
  // The UID takes second place among the lines, or first when there are none, and takes part in
  // the shuffle. VERSION stays outside it, straight after BEGIN.
  lines.insert(lines.begin() + (lines.empty() ? 0 : 1), {"UID", "", card.uid});
  if (shape.shuffle != 0) lines = shuffled(std::move(lines), shape.shuffle);
  std::string out;
  appendLine(out, "BEGIN:VCARD", shape);
  appendLine(out, contentLine({"VERSION", "", card.version}, shape.lowerNames), shape);
  for (const Property& p : lines) appendLine(out, contentLine(p, shape.lowerNames), shape);
  appendLine(out, "END:VCARD", shape);
  return out;
}

}  // namespace kivoran::testing::sync
