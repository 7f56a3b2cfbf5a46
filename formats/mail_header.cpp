// SPDX-License-Identifier: MIT
#include "formats/mail_header.h"

#include <algorithm>

#include "base/ascii.h"
#include "formats/contact_fields.h"
#include "formats/encoded_words.h"

namespace kivoran::records {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The name of a field line, or empty for a line that is none: the name
// holds no white space (obsolete syntax allows some before the colon).
std::string_view fieldNameOf(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  std::string_view name = line.substr(0, colon);
  name = name.substr(0, name.find_last_not_of(" \t") + 1);
  if (name.find_first_of(" \t") != std::string_view::npos) return {};
  return name;
}

}  // namespace

std::vector<MailHeaderField> mailHeaderFields(std::string_view message) {
  message = message.substr(0, kMaximumMailHeaderBytes);
  std::vector<MailHeaderField> fields;
  bool current = false;  // the last line began a field, which a folded line continues
  for (std::size_t at = 0; at < message.size();) {
    std::size_t end = message.find('\n', at);
    if (end == std::string_view::npos) end = message.size();
    std::string_view line = message.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const bool first = at == 0;
    at = end + 1;
    if (line.empty()) break;
    if (isBlank(line.front())) {
      if (current) fields.back().value += line;
      continue;
    }
    if (first && line.starts_with("From ")) continue;
    const std::string_view name = fieldNameOf(line);
    current = !name.empty();
    if (current) fields.push_back({std::string(name), std::string(line.substr(line.find(':') + 1))});
  }
  for (MailHeaderField& field : fields) field.value = std::string(trimmed(field.value));
  return fields;
}

std::vector<std::string> mailHeaderValues(const std::vector<MailHeaderField>& fields, std::string_view name) {
  std::vector<std::string> values;
  for (const MailHeaderField& field : fields)
    if (equalsIgnoringCase(field.name, name)) values.push_back(field.value);
  return values;
}

namespace {

// One entry of an address list as it is read.
struct Entry {
  std::string phrase;   // the words before an angle address, quotes resolved
  std::string bare;     // the characters outside comments, quotes and white space
  std::string angle;    // what the angle brackets hold
  std::string comment;  // the last comment
  bool angled = false;

  void addWord(std::string_view word) {
    if (!phrase.empty() && !phrase.ends_with(' ')) phrase += ' ';
    phrase += word;
  }
};

// A quoted string or comment from text[at] (its opening character), with
// its escapes resolved; at is left after its end. Comments nest.
std::string delimited(std::string_view text, std::size_t& at, char open, char close) {
  std::string content;
  int depth = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\\' && at + 1 < text.size()) {
      content += text[++at];
    } else if (c == open && (open != close || depth == 0)) {
      if (depth++ > 0) content += c;
    } else if (c == close) {
      if (--depth == 0) break;
      content += c;
    } else {
      content += c;
    }
  }
  ++at;
  return content;
}

// An address as stored: UTF-8, without white space or control characters,
// and without a source route ("@relay:a@b").
std::string cleanAddress(std::string_view raw) {
  std::string address;
  for (const char c : raw)
    if (static_cast<unsigned char>(c) > ' ' && c != 0x7F) address += c;
  if (address.starts_with('@') && address.find(':') != std::string::npos)
    address.erase(0, address.find(':') + 1);
  return isWellFormedUtf8(address) ? address : windows1252ToUtf8(address);
}

// Whether a text is an address: something on both sides of an "@", and
// none of the characters that part the forms of a list.
bool isAddress(std::string_view text) {
  const std::size_t at = text.rfind('@');
  return at != std::string_view::npos && at > 0 && at + 1 < text.size() &&
         text.find_first_of("<>()[],;:\\\"") == std::string_view::npos;
}

void finish(Entry& entry, std::vector<Mailbox>& out) {
  Mailbox box;
  box.address = cleanAddress(entry.angled ? entry.angle : entry.bare);
  box.name = decodeEncodedWords(trimmed(entry.angled ? entry.phrase : entry.comment));
  std::string single;
  for (const char c : trimmed(box.name))
    if (c != ' ' || !single.ends_with(' ')) single += c;
  box.name = std::move(single);
  if (equalsIgnoringCase(box.name, box.address)) box.name.clear();
  if (isAddress(box.address)) out.push_back(std::move(box));
  entry = Entry{};
}

}  // namespace

std::vector<Mailbox> mailboxesOf(std::string_view value) {
  std::vector<Mailbox> boxes;
  Entry entry;
  for (std::size_t at = 0; at < value.size();) {
    const char c = value[at];
    if (c == '"') {
      const std::string quoted = delimited(value, at, '"', '"');
      entry.addWord(quoted);
      entry.bare += quoted;
    } else if (c == '(') {
      entry.comment = delimited(value, at, '(', ')');
    } else if (c == '<') {
      const std::size_t close = value.find('>', at);
      const std::size_t end = close == std::string_view::npos ? value.size() : close;
      entry.angle = std::string(value.substr(at + 1, end - at - 1));
      entry.angled = true;
      at = end + 1;
    } else if (c == ',' || c == ';') {
      finish(entry, boxes);
      ++at;
    } else if (c == ':' && !entry.angled) {
      entry = Entry{};  // a group's name
      ++at;
    } else {
      const std::size_t end = std::min(value.find_first_of(" \t\r\n\"(<,;:", at), value.size());
      if (end == at) {
        if (!entry.phrase.empty()) entry.phrase += ' ';
        ++at;
        continue;
      }
      const std::string_view word = value.substr(at, end - at);
      entry.phrase += word;  // a dot-atom's parts stay together
      entry.bare += word;
      at = end;
    }
  }
  finish(entry, boxes);
  return boxes;
}

}  // namespace kivoran::records
