// SPDX-License-Identifier: MIT
#include "formats/contact_csv.h"

#include <csv.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <optional>
#include <tuple>
#include <utility>

#include "base/ascii.h"
#include "base/utf8.h"
#include "store/text_compare.h"

namespace kivoran::records {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// What libcsv's callbacks build up.
struct RowCollector {
  std::vector<CsvRow> rows;
  CsvRow current;
  int rowLine = 1;  // the line on which the current row began
};

void collectCell(void* data, std::size_t size, void* collector) {
  auto& rows = *static_cast<RowCollector*>(collector);
  rows.current.cells.emplace_back(size == 0 ? "" : static_cast<const char*>(data), size);
}

void collectRowEnd(int, void* collector) {
  auto& rows = *static_cast<RowCollector*>(collector);
  rows.current.line = rows.rowLine;
  rows.rows.push_back(std::move(rows.current));
  rows.current = CsvRow{};
}

std::size_t characterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); i += decodeCharacter(utf8, i).length) ++count;
  return count;
}

[[noreturn]] void throwMisplacedQuote(int line, std::string_view text, std::size_t offset) {
  const std::string column = std::to_string(characterCount(text.substr(0, offset)) + 1);
  if (text[offset] == '"') throw FormatError(line, "a misplaced quote at column " + column);
  throw FormatError(line, "text after a closing quote at column " + column);
}

bool needsQuotes(std::string_view cell) {
  if (cell.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  // Unquoted at the start of a file, it would read as a byte order mark.
  if (cell.starts_with(kByteOrderMark)) return true;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  return !cell.empty() && (isBlank(cell.front()) || isBlank(cell.back()));
}

}  // namespace

struct CsvRowReader::Impl {
  explicit Impl(CsvCellKnown knownCell) : known(std::move(knownCell)) {
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
    if (!known) delimiter = ',';
  }
  ~Impl() { csv_free(&parser); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The bytes not yet decoded go to text as far as the guess allows: all of
  // them once it has decided, before that the ASCII start, which reads the
  // same either way.
  void decode(bool atEnd) {
    if (!byteOrderMarkSeen) {
      if (!atEnd && raw.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(raw)) return;
      byteOrderMarkSeen = true;
      if (raw.starts_with(kByteOrderMark)) {
        raw.erase(0, kByteOrderMark.size());
        rawOffset += kByteOrderMark.size();
      }
    }
    std::size_t decoded = 0;
    if (const std::optional<TextEncoding> encoding = guess.encoding()) {
      decoded = appendDecoded(text, raw, *encoding, atEnd, replacedBytes);
    } else {
      // The guess has decided before a byte order mark is taken off.
      const std::uint64_t ascii = guess.asciiPrefix() > rawOffset ? guess.asciiPrefix() - rawOffset : 0;
      decoded = static_cast<std::size_t>(std::min<std::uint64_t>(ascii, raw.size()));
      text.append(raw, 0, decoded);
    }
    raw.erase(0, decoded);
    rawOffset += decoded;
  }

  // Tells the delimiter from the first line that is not blank, once that
  // line has ended, or is longer than a row may be; false while it waits.
  bool sniff(bool atEnd) {
    for (;;) {
      const std::size_t end = text.find_first_of("\r\n", std::max(sniffFrom, sniffed));
      if (end == std::string::npos && !atEnd && text.size() - sniffFrom <= kMaximumRecordBytes) {
        sniffed = text.size();  // a long line is searched once, not at every feed
        return false;
      }
      const std::string_view first = std::string_view(text).substr(sniffFrom, end - sniffFrom);
      if (withoutBlanks(first).empty() && end != std::string::npos) {
        sniffFrom = end + 1;  // a blank line gives no row
        continue;
      }
      delimiter = sniffCsvDelimiter(first.substr(0, kMaximumRecordBytes + 1), known);
      csv_set_delim(&parser, static_cast<unsigned char>(*delimiter));
      return true;
    }
  }

  // Feeds libcsv one line at a time, so that a row ends, if at all, at the
  // end of the line being fed, and an error belongs to that line. A line is
  // fed once its end is known: a CR last in the text may be the first half
  // of a CR LF.
  void parseLines(bool atEnd) {
    if (!delimiter && !sniff(atEnd)) return;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t end = text.find_first_of("\r\n", pos == 0 ? searched : pos);
      searched = 0;
      std::size_t length = 0;
      if (end == std::string::npos) {
        if (!atEnd) {
          searched = text.size() - pos;  // a long line is searched once, not at every feed
          break;
        }
        length = text.size() - pos;
      } else if (text[end] == '\r' && end + 1 == text.size() && !atEnd) {
        break;
      } else {
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        length = end - pos + (crlf ? 2 : 1);
      }
      parseLine(std::string_view(text).substr(pos, length));
      pos += length;
    }
    text.erase(0, pos);
    // The line still open counts towards its row already.
    if (!text.empty() && (insideQuotes ? rowBytes : 0) + text.size() > kMaximumRecordBytes) {
      throwTooLong(insideQuotes ? collector.rowLine : line);
    }
  }

  void parseLine(std::string_view chunk) {
    if (!insideQuotes) {
      collector.rowLine = line;
      rowBytes = 0;
    }
    rowBytes += chunk.size();
    if (rowBytes > kMaximumRecordBytes) throwTooLong(collector.rowLine);
    const std::size_t parsed =
        csv_parse(&parser, chunk.data(), chunk.size(), collectCell, collectRowEnd, &collector);
    if (parsed < chunk.size()) {
      if (csv_error(&parser) != CSV_EPARSE) throw std::bad_alloc();
      throwMisplacedQuote(line, chunk, parsed);
    }
    // Every quote opens or closes a quoted cell (a doubled quote does both),
    // since the strict parser refuses quotes anywhere else.
    insideQuotes ^= (std::count(chunk.begin(), chunk.end(), '"') % 2) == 1;
    ++line;
  }

  [[noreturn]] static void throwTooLong(int rowLine) {
    throw FormatError(rowLine, "the row that begins here is longer than " +
                                   std::to_string(kMaximumRecordBytes >> 20) + " MiB");
  }

  csv_parser parser{};
  CsvCellKnown known;             // for the delimiter to be sniffed
  std::optional<char> delimiter;  // once known
  std::size_t sniffFrom = 0;      // while sniffing: where in text the first line not blank may begin
  std::size_t sniffed = 0;        // and the start of text known to hold no line end
  RowCollector collector;
  EncodingGuess guess;
  std::string raw;              // bytes not yet decoded
  std::uint64_t rawOffset = 0;  // where raw begins in the file
  bool byteOrderMarkSeen = false;
  std::string text;          // decoded, from the start of a line not yet fed
  std::size_t searched = 0;  // the start of text known to hold no line end
  std::size_t replacedBytes = 0;
  int line = 1;  // the line text begins with
  bool insideQuotes = false;
  std::size_t rowBytes = 0;  // of the row being read, in the lines fed
};

CsvRowReader::CsvRowReader() : impl_(std::make_unique<Impl>(nullptr)) {}
CsvRowReader::CsvRowReader(CsvCellKnown known) : impl_(std::make_unique<Impl>(std::move(known))) {}
CsvRowReader::~CsvRowReader() = default;

void CsvRowReader::feed(std::string_view bytes) {
  impl_->guess.see(bytes);
  impl_->raw.append(bytes);
  impl_->decode(false);
  impl_->parseLines(false);
}

void CsvRowReader::finish() {
  impl_->guess.seeEnd();
  impl_->decode(true);
  impl_->parseLines(true);
  RowCollector& collector = impl_->collector;
  if (csv_fini(&impl_->parser, collectCell, collectRowEnd, &collector) != 0) {
    throw FormatError(collector.rowLine, "a quoted cell is not closed before the end of the file");
  }
}

std::vector<CsvRow> CsvRowReader::takeRows() { return std::exchange(impl_->collector.rows, {}); }

std::size_t CsvRowReader::replacedBytes() const { return impl_->replacedBytes; }

std::optional<char> CsvRowReader::delimiter() const { return impl_->delimiter; }

std::optional<std::vector<std::string>> splitCsvLine(std::string_view line, char delimiter) {
  std::vector<std::string> cells;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < line.size() && line[i] != delimiter && isBlank(line[i])) ++i;
  };
  for (;;) {
    skipBlanks();
    std::string cell;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') {
          cell += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          break;
        }
      }
      if (i < line.size()) ++i;  // the closing quote
      skipBlanks();
      if (i < line.size() && line[i] != delimiter) return std::nullopt;
    } else {
      const std::size_t end = std::min(line.find(delimiter, i), line.size());
      const std::string_view text = withoutBlanks(line.substr(i, end - i));
      if (text.find('"') != std::string_view::npos) return std::nullopt;
      cell = text;
      i = end;
    }
    cells.push_back(std::move(cell));
    if (i >= line.size()) return cells;
    ++i;  // the delimiter; one last gives an empty last cell
  }
}

char sniffCsvDelimiter(std::string_view line, const CsvCellKnown& known) {
  char best = kCsvDelimiters.front();
  std::size_t bestKnown = 0;
  std::size_t bestCells = 0;
  for (const char delimiter : kCsvDelimiters) {
    const std::optional<std::vector<std::string>> cells = splitCsvLine(line, delimiter);
    if (!cells) continue;
    const auto knownCells = static_cast<std::size_t>(std::count_if(
        cells->begin(), cells->end(), [&](const std::string& cell) { return known && known(cell); }));
    if (knownCells > bestKnown || (knownCells == bestKnown && cells->size() > bestCells)) {
      best = delimiter;
      bestKnown = knownCells;
      bestCells = cells->size();
    }
  }
  return best;
}

std::vector<CsvRow> readCsvRows(std::string_view bytes) {
  CsvRowReader reader;
  reader.feed(bytes);
  reader.finish();
  return reader.takeRows();
}

std::string writeCsvRow(const std::vector<std::string>& cells) {
  std::vector<std::string_view> views(cells.begin(), cells.end());
  std::string line;
  appendCsvRow(line, views);
  return line;
}

void appendCsvRow(std::string& out, std::span<const std::string_view> cells) {
  if (cells.size() == 1 && cells.front().empty()) {
    out += "\"\"\r\n";
    return;
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    const std::string_view cell = cells[i];
    if (!needsQuotes(cell)) {
      out += cell;
      continue;
    }
    out += '"';
    for (std::size_t from = 0;;) {
      const std::size_t quote = cell.find('"', from);
      out.append(
          cell.substr(from, quote == std::string_view::npos ? std::string_view::npos : quote + 1 - from));
      if (quote == std::string_view::npos) break;
      out += '"';
      from = quote + 1;
    }
    out += '"';
  }
  out += "\r\n";
}

// ---------------------------------------------------------------- contacts

namespace {

constexpr std::size_t kNoField = std::numeric_limits<std::size_t>::max();

// Where a field's value comes from in a row.
struct Source {
  enum class Type { kColumn, kName, kBirthday, kAddressPart, kAddressLine };
  Type type = Type::kColumn;
  std::size_t column = 0;                   // kColumn
  AddressPart part = AddressPart::kStreet;  // kAddressPart
};

constexpr std::size_t kAddressParts = static_cast<std::size_t>(AddressPart::kWhole) + 1;

// The columns of one address, by part, in the order of the header.
struct AddressGroup {
  int number = 0;
  std::array<std::vector<std::size_t>, kAddressParts> parts;
};

std::size_t indexOf(AddressPart part) { return static_cast<std::size_t>(part); }
std::size_t indexOf(DatePart part) { return static_cast<std::size_t>(part); }

// The parts of a name, in the order they are written.
constexpr ContactValueKind kNamePartKinds[] = {ContactValueKind::kNamePrefix, ContactValueKind::kGivenName,
                                               ContactValueKind::kMiddleName, ContactValueKind::kFamilyName,
                                               ContactValueKind::kNameSuffix};

std::string joined(const std::vector<std::string_view>& parts, std::string_view separator) {
  std::string text;
  for (const std::string_view part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

// Whether a value holds nothing a field would show.
bool isBlankValue(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte != 0x7F) return byte >= 0x80 && oneLine(value).empty();
  }
  return true;
}

// The values of one row's cells, as the fields take them.
class RowValues {
 public:
  RowValues(const CsvRow& row, const std::vector<std::string>& keys, const std::vector<bool>& placeholders,
            const std::vector<bool>& severalValues)
      : values_(row.cells.size()), taken_(row.cells.size(), false) {
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      std::string_view rest = row.cells[c];
      const bool placeholder = c < placeholders.size() && placeholders[c];
      const bool several = c < severalValues.size() && severalValues[c];
      for (;;) {
        const std::size_t end = several ? rest.find(kValueSeparator) : std::string_view::npos;
        const std::string_view value = rest.substr(0, end);
        if (!isBlankValue(value) && !(placeholder && isPlaceholderValue(keys[c], value))) {
          if (values_[c].count++ == 0) values_[c].first = value;
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + kValueSeparator.size());
      }
    }
  }

  // The first value of a column, taking it; empty when it has none.
  std::string_view take(std::optional<std::size_t> column) {
    if (!column || *column >= values_.size() || values_[*column].count == 0) return {};
    taken_[*column] = true;
    return values_[*column].first;
  }
  bool has(std::size_t column) const { return column < values_.size() && values_[column].count > 0; }
  // The values of a column that no field took.
  std::size_t leftOut(std::size_t column) const { return values_[column].count - (taken_[column] ? 1 : 0); }
  std::size_t width() const { return values_.size(); }

 private:
  struct Values {
    std::string_view first;
    std::size_t count = 0;
  };
  std::vector<Values> values_;
  std::vector<bool> taken_;
};

}  // namespace

// How the columns of a header fill the fields.
struct CsvContactReader::Plan {
  std::vector<std::string> keys;               // the fieldNameKey of each column
  std::vector<bool> bookkeeping;               // its values are never left out
  std::vector<bool> placeholders;              // it may hold values that stand for nothing
  std::vector<bool> taken;                     // some field, or a name or address built, takes it
  std::array<std::vector<Source>, 6> sources;  // of each field, the first that gives a value wins
  std::array<std::optional<std::size_t>, std::size(kNamePartKinds)> nameParts;
  std::optional<std::size_t> nameField;                     // the field they are another form of
  std::array<std::optional<std::size_t>, 3> birthdayParts;  // year, month, day
  std::vector<AddressGroup> addressGroups;                  // in the order a row's address is looked for
  std::array<bool, kAddressParts> addressPartsTaken{};      // the parts some field takes
  // A cell of the column may hold several values (" ::: "): not in a
  // column of a field's own name, which a file this program wrote holds.
  std::vector<bool> severalValues;
  // The column named UID, when no field takes it: the records' identity.
  std::optional<std::size_t> uidColumn;

  // The first six columns are fields 1 to 6.
  static Plan withoutHeader() {
    Plan plan;
    for (std::size_t f = 0; f < plan.sources.size(); ++f)
      plan.sources[f] = {Source{Source::Type::kColumn, f}};
    plan.taken.assign(plan.sources.size(), true);
    return plan;
  }

  Plan() = default;

  Plan(const std::vector<std::string>& header, const ContactFieldNames& names) {
    const std::size_t width = header.size();
    for (const std::string& cell : header) {
      keys.push_back(fieldNameKey(cell));
      bookkeeping.push_back(isBookkeepingColumn(keys.back()));
      placeholders.push_back(holdsPlaceholders(keys.back()));
    }
    taken.assign(width, false);
    for (std::size_t c = 0; c < width; ++c) {
      if (keys[c] != "uid" || uidColumn) continue;
      const bool aFieldIsNamedSo = std::any_of(
          names.begin(), names.end(), [](const std::string& name) { return fieldNameKey(name) == "uid"; });
      if (!aFieldIsNamedSo) {
        uidColumn = c;
        bookkeeping[c] = true;
        taken[c] = true;
      }
    }
    std::array<std::optional<ContactValueKind>, 6> kinds;
    std::array<std::string, 6> fieldKeys;
    for (std::size_t f = 0; f < names.size(); ++f) {
      kinds[f] = kindOfFieldName(names[f]);
      fieldKeys[f] = fieldNameKey(names[f]);
    }
    std::vector<std::size_t> owner(width, kNoField);  // the field that takes each column

    // Thunderbird's "Birth Day" beside "Birth Month" is a day, not a birthday.
    std::optional<std::size_t> birthDay;
    const auto has = [&](std::string_view key) {
      return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    if (has("birthmonth") && std::find(fieldKeys.begin(), fieldKeys.end(), "birthmonth") == fieldKeys.end()) {
      for (std::size_t c = 0; c < width; ++c) {
        if (const std::optional<DatePart> part = birthdayPartOf(keys[c]);
            part && !birthdayParts[indexOf(*part)])
          birthdayParts[indexOf(*part)] = c;
      }
      birthDay = birthdayParts[2];
    }

    // Its own name first, in the order of the columns.
    for (std::size_t c = 0; c < width; ++c) {
      if (c == birthDay) continue;
      for (std::size_t f = 0; f < names.size(); ++f) {
        const bool own =
            fieldKeys[f].empty() ? compareText(header[c], names[f]) == 0 : fieldKeys[f] == keys[c];
        if (own && sources[f].empty()) {
          owner[c] = f;
          sources[f].push_back({Source::Type::kColumn, c});
          break;
        }
      }
    }

    planAddress(kinds, owner);

    // Then the columns of each field's kind, the best ranked first; the
    // rest of a kind's columns stand in for a row that leaves those empty.
    struct Candidate {
      int rank;
      std::size_t column;
      std::size_t field;
    };
    std::vector<Candidate> candidates;
    for (std::size_t c = 0; c < width; ++c) {
      if (owner[c] != kNoField || c == birthDay || addressColumnOf(keys[c])) continue;
      for (std::size_t f = 0; f < names.size(); ++f) {
        if (!kinds[f]) continue;
        if (const std::optional<int> rank = columnRank(*kinds[f], keys[c]))
          candidates.push_back({*rank, c, f});
      }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
      return std::tie(a.rank, a.column, a.field) < std::tie(b.rank, b.column, b.field);
    });
    for (const bool first : {true, false}) {
      for (const Candidate& candidate : candidates) {
        if (owner[candidate.column] != kNoField || (first && !sources[candidate.field].empty())) continue;
        owner[candidate.column] = candidate.field;
        sources[candidate.field].push_back({Source::Type::kColumn, candidate.column});
      }
    }

    for (std::size_t f = 0; f < names.size(); ++f) {
      if (!kinds[f]) continue;
      // Where a row leaves the whole name empty, unless that is the field's
      // own column (which a file this program wrote holds as it was).
      const bool ownColumn = !sources[f].empty() && owner[sources[f].front().column] == f &&
                             fieldKeys[f] == keys[sources[f].front().column];
      if (*kinds[f] == ContactValueKind::kName && !nameField) planNameFromParts(f, !ownColumn);
      if (!sources[f].empty()) continue;
      if (*kinds[f] == ContactValueKind::kBirthday && birthDay) {
        sources[f].push_back({Source::Type::kBirthday});
        for (const std::optional<std::size_t>& part : birthdayParts)
          if (part) taken[*part] = true;
      }
    }
    severalValues.assign(width, true);
    for (std::size_t c = 0; c < width; ++c) {
      if (owner[c] != kNoField) taken[c] = true;
      if (owner[c] != kNoField && fieldKeys[owner[c]] == keys[c]) severalValues[c] = false;
    }
  }

  // The address fields take the columns of address groups that no field
  // takes by its name.
  void planAddress(const std::array<std::optional<ContactValueKind>, 6>& kinds,
                   const std::vector<std::size_t>& owner) {
    bool partFields = false;
    bool addressFields = false;
    for (std::size_t f = 0; f < kinds.size(); ++f) {
      if (!kinds[f]) continue;
      partFields = partFields || addressPartOf(*kinds[f]).has_value();
      addressFields =
          addressFields ||
          ((addressPartOf(*kinds[f]) || *kinds[f] == ContactValueKind::kAddress) && sources[f].empty());
    }
    if (!addressFields) return;
    for (std::size_t f = 0; f < kinds.size(); ++f) {
      if (!kinds[f] || !sources[f].empty()) continue;
      if (const std::optional<AddressPart> part = addressPartOf(*kinds[f])) {
        sources[f].push_back({Source::Type::kAddressPart, 0, *part});
        addressPartsTaken[indexOf(*part)] = true;
      } else if (*kinds[f] == ContactValueKind::kAddress && partFields) {
        sources[f].push_back({Source::Type::kAddressPart, 0, AddressPart::kStreet});
        addressPartsTaken[indexOf(AddressPart::kStreet)] = true;
      } else if (*kinds[f] == ContactValueKind::kAddress) {
        sources[f].push_back({Source::Type::kAddressLine});
        addressPartsTaken.fill(true);
      }
    }
    addressPartsTaken[indexOf(AddressPart::kStreetMore)] = addressPartsTaken[indexOf(AddressPart::kStreet)];
    for (std::size_t c = 0; c < keys.size(); ++c) {
      const std::optional<AddressColumn> column = addressColumnOf(keys[c]);
      // A formatted address comes along with the parts, as another form of
      // them.
      if (!column || owner[c] != kNoField ||
          !(addressPartsTaken[indexOf(column->part)] || column->part == AddressPart::kWhole))
        continue;
      auto group = std::find_if(addressGroups.begin(), addressGroups.end(),
                                [&](const AddressGroup& g) { return g.number == column->group; });
      if (group == addressGroups.end())
        group = addressGroups.insert(addressGroups.end(), {column->group, {}});
      group->parts[indexOf(column->part)].push_back(c);
      taken[c] = true;
    }
    std::sort(addressGroups.begin(), addressGroups.end(),
              [](const AddressGroup& a, const AddressGroup& b) { return a.number < b.number; });
  }

  // The address of a row: its first group that holds a part some field
  // takes.
  const AddressGroup* addressOf(const RowValues& cells) const {
    for (const AddressGroup& group : addressGroups) {
      for (std::size_t p = 0; p < kAddressParts; ++p) {
        if (!addressPartsTaken[p]) continue;
        for (const std::size_t column : group.parts[p])
          if (cells.has(column)) return &group;
      }
    }
    return nullptr;
  }

  // A part of the address, from the first of the part's columns that the
  // row fills (the others are left out, and counted); the street with its
  // further lines.
  static std::string partOf(const AddressGroup* address, AddressPart which, RowValues& cells) {
    if (address == nullptr) return {};
    const std::vector<std::size_t>& columns = address->parts[indexOf(which)];
    const auto filled =
        std::find_if(columns.begin(), columns.end(), [&](std::size_t c) { return cells.has(c); });
    const std::string_view value = filled == columns.end() ? std::string_view{} : cells.take(*filled);
    if (which != AddressPart::kStreet) return std::string(value);
    std::vector<std::string_view> lines = {value};
    for (const std::size_t column : address->parts[indexOf(AddressPart::kStreetMore)])
      lines.push_back(cells.take(column));
    return joined(lines, ", ");
  }

  std::string birthdayOf(RowValues& cells) const {
    const std::string_view year = cells.take(birthdayParts[0]);
    const std::string_view month = cells.take(birthdayParts[1]);
    const std::string_view day = cells.take(birthdayParts[2]);
    const auto twoDigits = [](std::string_view number) {
      return number.size() == 1 ? "0" + std::string(number) : std::string(number);
    };
    if (month.empty() || day.empty()) return joined({year, month, day}, "-");
    return (year.empty() ? "-" : std::string(year)) + "-" + twoDigits(month) + "-" + twoDigits(day);
  }

  // The values of a row's fields as the file gives them, before they are
  // shaped, each the first of its sources that gives one; what they take
  // is taken from the cells.
  std::array<std::string, 6> valuesOf(RowValues& cells) const {
    const AddressGroup* address = addressOf(cells);
    std::array<std::string, 6> values;
    for (std::size_t f = 0; f < sources.size(); ++f) {
      for (const Source& source : sources[f]) {
        switch (source.type) {
          case Source::Type::kColumn: values[f] = cells.take(source.column); break;
          case Source::Type::kName: {
            std::vector<std::string_view> parts;
            for (const std::optional<std::size_t>& column : nameParts) parts.push_back(cells.take(column));
            values[f] = joined(parts, " ");
            break;
          }
          case Source::Type::kBirthday: values[f] = birthdayOf(cells); break;
          case Source::Type::kAddressPart: values[f] = partOf(address, source.part, cells); break;
          case Source::Type::kAddressLine: {
            const std::string postcode = partOf(address, AddressPart::kPostcode, cells);
            const std::string city = partOf(address, AddressPart::kCity, cells);
            const std::string line = joined(
                {partOf(address, AddressPart::kStreet, cells),
                 partOf(address, AddressPart::kPostOfficeBox, cells), joined({postcode, city}, " "),
                 partOf(address, AddressPart::kRegion, cells), partOf(address, AddressPart::kCountry, cells)},
                ", ");
            values[f] = line.empty() ? partOf(address, AddressPart::kWhole, cells) : line;
            break;
          }
        }
        if (!values[f].empty()) break;
      }
    }
    // What holds the same as a field took, in another form, is no loss: the
    // parts of a name beside the whole, the formatted address beside its
    // parts.
    if (nameField && !values[*nameField].empty()) {
      for (const std::optional<std::size_t>& column : nameParts) cells.take(column);
    }
    if (address != nullptr) {
      for (const std::size_t column : address->parts[indexOf(AddressPart::kWhole)]) cells.take(column);
    }
    return values;
  }

  // The parts of the name, which the field is built from where they may
  // be (no column of its own name is the whole name).
  void planNameFromParts(std::size_t field, bool built) {
    for (std::size_t p = 0; p < std::size(kNamePartKinds); ++p) {
      std::optional<int> best;
      for (std::size_t c = 0; c < keys.size(); ++c) {
        const std::optional<int> rank = columnRank(kNamePartKinds[p], keys[c]);
        if (rank && (!best || *rank < *best)) {
          best = rank;
          nameParts[p] = c;
        }
      }
    }
    if (!nameParts[1] && !nameParts[3]) {  // neither a given nor a family name
      nameParts = {};
      return;
    }
    nameField = field;
    if (built) sources[field].push_back({Source::Type::kName});
    for (const std::optional<std::size_t>& part : nameParts)
      if (part) taken[*part] = true;
  }
};

CsvContactReader::CsvContactReader(const ContactFieldNames& names, std::size_t cutsKept)
    : names_(names), cutsKept_(cutsKept), rows_([this](std::string_view cell) { return isKnownCell(cell); }) {
  for (std::size_t f = 0; f < names_.size(); ++f) nameKeys_[f] = fieldNameKey(names_[f]);
}

CsvContactReader::~CsvContactReader() = default;

bool CsvContactReader::isKnownCell(std::string_view cell) const {
  const std::string key = fieldNameKey(cell);
  if (isKnownColumn(key)) return true;
  for (std::size_t f = 0; f < names_.size(); ++f) {
    if (nameKeys_[f].empty() ? compareText(cell, names_[f]) == 0 : nameKeys_[f] == key) return true;
  }
  return false;
}

void CsvContactReader::feed(std::string_view bytes) {
  rows_.feed(bytes);
  addRows(rows_.takeRows());
  contacts_.replacedBytes = rows_.replacedBytes();
}

void CsvContactReader::finish() {
  rows_.finish();
  addRows(rows_.takeRows());
  contacts_.replacedBytes = rows_.replacedBytes();
  contacts_.delimiter = rows_.delimiter().value_or(',');
  for (std::size_t column = 0; column < widest_; ++column) {
    const bool named = column < header_.size() && !header_[column].empty();
    const std::size_t lost = column < lostValues_.size() ? lostValues_[column] : 0;
    const bool taken = plan_ && column < plan_->taken.size() && plan_->taken[column];
    const bool bookkeeping = plan_ && column < plan_->bookkeeping.size() && plan_->bookkeeping[column];
    if (bookkeeping || (lost == 0 && (taken || !named))) continue;
    contacts_.leftOutColumns.push_back({static_cast<int>(column) + 1, named ? header_[column] : "", lost});
  }
}

std::vector<ContactValues> CsvContactReader::takeRecords() {
  std::vector<ContactValues> records;
  records.reserve(pending_.size());
  for (CsvRecord& record : std::exchange(pending_, {})) records.push_back(std::move(record.values));
  return records;
}

std::vector<CsvRecord> CsvContactReader::takeLinedRecords() { return std::exchange(pending_, {}); }

void CsvContactReader::addRows(std::vector<CsvRow> rows) {
  for (CsvRow& row : rows) {
    widest_ = std::max(widest_, row.cells.size());
    if (!headerRead_) {
      headerRead_ = true;
      if (readHeader(row)) continue;
    }
    addRecord(row);
  }
}

bool CsvContactReader::readHeader(CsvRow& row) {
  plan_ = std::make_unique<Plan>(row.cells, names_);
  const bool namesAField =
      std::any_of(plan_->sources.begin(), plan_->sources.end(), [&](const auto& sources) {
        return std::any_of(sources.begin(), sources.end(), [&](const Source& source) {
          return source.type == Source::Type::kColumn && !row.cells[source.column].empty();
        });
      });
  // As written for six empty names.
  const bool sixNames =
      row.cells.size() == names_.size() && std::all_of(plan_->sources.begin(), plan_->sources.end(),
                                                       [](const auto& sources) { return !sources.empty(); });
  const bool knownColumn = std::any_of(plan_->keys.begin(), plan_->keys.end(),
                                       [](const std::string& key) { return isKnownColumn(key); });
  contacts_.headerMatched = namesAField || sixNames || knownColumn;
  if (!contacts_.headerMatched) {
    *plan_ = Plan::withoutHeader();
    contacts_.anyColumnTaken = true;
    return false;
  }
  contacts_.anyColumnTaken = std::find(plan_->taken.begin(), plan_->taken.end(), true) != plan_->taken.end();
  header_ = std::move(row.cells);
  lostValues_.assign(header_.size(), 0);
  return true;
}

void CsvContactReader::addRecord(const CsvRow& row) {
  const Plan& plan = *plan_;
  RowValues cells(row, plan.keys, plan.placeholders, plan.severalValues);
  const std::array<std::string, 6> values = plan.valuesOf(cells);

  CsvRecord record{row.line, {}, {}};
  if (plan.uidColumn && *plan.uidColumn < row.cells.size())
    record.uid = std::string(withoutTrailingSpaces(oneLine(row.cells[*plan.uidColumn])));
  std::array<bool, 6> cut{};
  for (std::size_t f = 0; f < values.size(); ++f) {
    ShapedValue shaped = shapeFieldValue(values[f]);
    cut[f] = shaped.cut;
    record.values[f] = std::move(shaped.text);
  }
  for (std::size_t f = 0; f < values.size(); ++f) {
    if (!cut[f]) continue;
    ++contacts_.cutValues;
    if (contacts_.cuts.size() >= cutsKept_) continue;
    const auto named = std::find_if(record.values.begin(), record.values.end(),
                                    [](const std::string& value) { return !value.empty(); });
    // A value of 35 blanks and more is cut to nothing, and may leave none.
    contacts_.cuts.push_back(
        {row.line, named == record.values.end() ? "" : *named, static_cast<int>(f) + 1, oneLine(values[f])});
  }
  if (lostValues_.size() < cells.width()) lostValues_.resize(cells.width(), 0);
  for (std::size_t c = 0; c < cells.width(); ++c) {
    const bool bookkeeping = c < plan.bookkeeping.size() && plan.bookkeeping[c];
    if (!bookkeeping) lostValues_[c] += cells.leftOut(c);
  }
  pending_.push_back(std::move(record));
}

CsvContacts readContactsCsv(std::string_view bytes, const ContactFieldNames& names) {
  CsvContactReader reader(names);
  reader.feed(bytes);
  reader.finish();
  std::vector<ContactValues> records = reader.takeRecords();
  CsvContacts contacts = reader.contacts();
  contacts.records = std::move(records);
  return contacts;
}

std::string writeContactsCsv(const ContactFieldNames& names, const std::vector<ContactValues>& records) {
  std::string text = writeCsvRow(std::vector<std::string>(names.begin(), names.end()));
  for (const ContactValues& values : records) {
    std::vector<std::string> cells;
    for (const std::string& value : values) cells.emplace_back(withoutTrailingSpaces(value));
    text += writeCsvRow(cells);
  }
  return text;
}

}  // namespace kivoran::records
