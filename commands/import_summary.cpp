// SPDX-License-Identifier: MIT
#include "commands/import_summary.h"

#include <algorithm>

#include "base/utf8.h"
#include "base/visible_text.h"
#include "store/people_record.h"

namespace kivoran::commands {
namespace {

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A text from the file as the summary shows it: plain UTF-8 on one line,
// cut after some characters.
std::string shown(std::string_view text, std::size_t characters) {
  records::OutgoingCounts none;
  const std::u32string plain = toUtf32(records::outgoingText(text, none));
  if (plain.size() <= characters) return toUtf8(plain);
  return toUtf8(std::u32string_view(plain).substr(0, characters)) + "\u2026";
}

std::string inQuotes(std::string_view text) { return "\"" + shown(text, 60) + "\""; }

// The lines of a list, as many as the summary shows, then how many more.
std::string listed(const std::vector<std::string>& lines, std::size_t total, bool verbose) {
  std::string text;
  const std::size_t shownLines = verbose ? lines.size() : std::min(lines.size(), kSummaryDetails);
  for (std::size_t i = 0; i < shownLines; ++i) text += "  " + lines[i] + "\n";
  if (total > shownLines)
    text += "  and " + std::to_string(total - shownLines) + " more (--verbose lists them all).\n";
  return text;
}

// Where the records a list names began: "lines 3, 5 and 9", "and 12 more"
// for those it does not name.
std::string places(std::string_view one, std::string_view many, const std::vector<int>& numbers,
                   std::size_t total) {
  std::string text(total == 1 ? one : many);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const bool last = i + 1 == numbers.size() && numbers.size() == total;
    text += (i == 0 ? " " : last ? " and " : ", ") + std::to_string(numbers[i]);
  }
  if (total > numbers.size()) text += " and " + std::to_string(total - numbers.size()) + " more";
  return text;
}

bool isPhoneNumber(records::ContactValueKind kind) {
  using Kind = records::ContactValueKind;
  return kind == Kind::kPhone || kind == Kind::kMobile || kind == Kind::kHomePhone ||
         kind == Kind::kWorkPhone || kind == Kind::kFax;
}

// One cut value: where, which record, which field; the whole of an e-mail
// address or a phone number, which a cut spoils.
std::string cutLine(const records::CutValue& cut, const records::ContactFieldNames& names) {
  const std::string& name = names[static_cast<std::size_t>(cut.field - 1)];
  std::string line = (cut.line > 0 ? "line " + std::to_string(cut.line) + ", " : "") + inQuotes(cut.record) +
                     ", " + (name.empty() ? "field " + std::to_string(cut.field) : shown(name, 35));
  const std::optional<records::ContactValueKind> kind = records::kindOfFieldName(name);
  if (kind && (*kind == records::ContactValueKind::kEmail || isPhoneNumber(*kind)))
    line += ": " + std::string(records::contactKind(*kind).label) + " cut: " + shown(cut.value, 100);
  return line;
}

// "2 known by their UID, 3 by their content.", of those that were known.
std::string howKnown(const ImportOutcome& outcome) {
  std::string text;
  if (outcome.knownByUid > 0) text = std::to_string(outcome.knownByUid) + " known by their UID";
  if (outcome.knownByContent > 0)
    text += (text.empty() ? std::to_string(outcome.knownByContent) + " known"
                          : ", " + std::to_string(outcome.knownByContent)) +
            " by their content";
  return text.empty() ? text : text + ".\n";
}

// The cards or rows given a fresh UID, each by its line and the UID it had.
std::string freshUids(const ImportOutcome& outcome, bool csv, bool dryRun, bool verbose) {
  const std::size_t count = outcome.freshUidCount;
  const bool one = count == 1;
  const std::string kind = csv ? (one ? "row" : "rows") : (one ? "card" : "cards");
  std::string text = std::to_string(count) + " " + kind + (dryRun ? (one ? " has" : " have") : " had") +
                     " the UID of " + (csv ? "a row" : "a card") + " before " + (one ? "it" : "them") +
                     " in the file, and " + (dryRun ? "would get " : "got ") +
                     (one ? "a fresh one" : "fresh ones") + ":\n";
  std::vector<std::string> lines;
  for (const FreshUid& fresh : outcome.freshUids) {
    lines.push_back("line " + std::to_string(fresh.line) + ": UID " + shown(fresh.uid, 100) +
                    (fresh.fresh.empty() ? "" : ", now " + fresh.fresh));
  }
  return text + listed(lines, count, verbose);
}

std::string formatDescription(const ImportReport& report) {
  std::string text(formatName(report.format));
  if (report.format == ContactFormat::kCsv && report.delimiter == ';') text += " with semicolons";
  if (report.format == ContactFormat::kCsv && report.delimiter == '\t') text += " with tabs";
  if (report.utf16) text += ", UTF-16";
  return text;
}

// What was done, and how the records read were known.
std::string doneLines(const ImportOutcome& outcome, std::string_view source, bool dryRun) {
  const ImportReport& report = outcome.report;
  const std::string records = counted(report.records, "record", "records");
  const std::string from = " from " + std::string(source) + " (" + formatDescription(report) + ")";
  std::string text;
  if (dryRun) {
    text = "Would import " + records + from + "; nothing was written.\n";
  } else if (report.records == 0) {
    text = "No records" + from + "; nothing was written.\n";
  } else {
    text = "Imported " + records + from + " into " + (outcome.createdDataFile ? "a new " : "") +
           std::string(records::kDataFileName) + ".\n";
  }
  // Every record is looked for: some may have been there already.
  if (report.records > 0) {
    text += std::to_string(outcome.added) + " added, " + std::to_string(outcome.updated) + " updated, " +
            std::to_string(outcome.unchanged) + " unchanged.\n" + howKnown(outcome);
  }
  return text;
}

// The rows or cards that gave no record.
std::string skippedLines(const ImportReport& report) {
  const bool csv = report.format == ContactFormat::kCsv;
  std::string text;
  if (csv && !report.headerMatched && report.records > 0) {
    text +=
        "No header cell names a field: the first row is a record, the first six columns are fields 1 to 6.\n";
  }
  if (report.blankRecords > 0) {
    text += "Skipped " + counted(report.blankRecords, csv ? "row" : "card", csv ? "rows" : "cards") +
            " that would give a record with every field empty: " +
            places("line", "lines", report.blankRecordPlaces, report.blankRecords) + ".\n";
  }
  return text;
}

std::string cutLines(const ImportReport& report, bool verbose) {
  if (report.cutValues == 0) return "";
  const std::string sentence =
      counted(static_cast<std::size_t>(report.cutValues), "value was", "values were") +
      " longer than 35 characters and cut to fit";
  if (report.cuts.empty()) return sentence + ".\n";
  std::vector<std::string> lines;
  for (const records::CutValue& cut : report.cuts) lines.push_back(cutLine(cut, report.fieldNames));
  return sentence + ":\n" + listed(lines, static_cast<std::size_t>(report.cutValues), verbose);
}

// The columns of a CSV file whose values found no field.
std::string leftOutColumnLines(const ImportReport& report, bool verbose) {
  std::vector<std::string> lostColumns;
  std::size_t lostValues = 0;
  std::size_t emptyColumns = 0;
  for (const records::LeftOutColumn& column : report.leftOutColumns) {
    if (column.values == 0) {
      ++emptyColumns;
      continue;
    }
    lostValues += column.values;
    lostColumns.push_back("column " + std::to_string(column.number) +
                          (column.header.empty() ? "" : " " + inQuotes(column.header)) + ": " +
                          counted(column.values, "value", "values"));
  }
  std::string text;
  if (lostValues > 0) {
    text += counted(lostValues, "value", "values") + " found no field and " +
            (lostValues == 1 ? "was" : "were") + " left out:\n" +
            listed(lostColumns, lostColumns.size(), verbose);
  }
  if (emptyColumns > 0) {
    text += (lostValues > 0 ? counted(emptyColumns, "more column", "more columns")
                            : counted(emptyColumns, "column", "columns")) +
            " found no field and held nothing.\n";
  }
  if (report.format == ContactFormat::kCsv && report.headerMatched && !report.anyColumnTaken) {
    text +=
        "No field takes a column of this file: fields named Name, Phone, E-mail, Address, City, Notes\n"
        "(Configure on the menu), or after its columns, take them.\n";
  }
  return text;
}

// The values of cards that found no field: the card kept beside the record
// holds them, and an export gives them back, so they are named as kept, not
// lost.
std::string keptValuesLine(const ImportReport& report, bool dryRun) {
  if (report.unplacedValues == 0) return "";
  std::string properties;
  for (const records::UnplacedProperty& property : report.unplaced)
    properties +=
        (properties.empty() ? "" : ", ") + shown(property.name, 35) + " " + std::to_string(property.values);
  return counted(static_cast<std::size_t>(report.unplacedValues), "value", "values") +
         " found no field and " +
         (dryRun                       ? "would be"
          : report.unplacedValues == 1 ? "was"
                                       : "were") +
         " kept in the card, not shown on the form" + (properties.empty() ? "" : ": " + properties) + ".\n";
}

// Those values, and why the cards found no field when none is named for
// them (a card that filled no field at all was skipped, and says so above).
std::string unplacedLines(const ImportReport& report, bool dryRun) {
  std::string text = keptValuesLine(report, dryRun);
  if (report.format == ContactFormat::kVcard && !report.anyFieldNamedAfterAProperty &&
      (report.unplacedValues > 0 || report.blankRecords > 0)) {
    text +=
        "No field is named after a vCard property: fields named Name, Phone, E-mail, Address, Notes\n"
        "(Configure on the menu) take a card's FN, TEL, EMAIL, ADR and NOTE.\n";
  }
  return text;
}

// What no card could hold: nested cards, lines that frame a card, a last
// card without its END.
std::string framingLines(const ImportReport& report, bool verbose) {
  std::string text;
  for (const int line : report.cardsWithNestedCards)
    text += "The card that begins at line " + std::to_string(line) +
            " holds a card nested in it (AGENT), which was left out.\n";
  if (report.nestedCardCount > report.cardsWithNestedCards.size())
    text += "And " + std::to_string(report.nestedCardCount - report.cardsWithNestedCards.size()) +
            " more cards hold a card nested in them, left out.\n";
  if (!report.framingProperties.empty()) {
    std::vector<std::string> lines;
    for (const auto& [line, name] : report.framingProperties)
      lines.push_back("line " + std::to_string(line) + ": " + visibleText(name));
    text += counted(report.framingPropertyCount, "line", "lines") +
            " that no card could hold (a card's frame inside a card, a name that is no name) " +
            (report.framingPropertyCount == 1 ? "was" : "were") + " left out of the cards kept:\n" +
            listed(lines, report.framingPropertyCount, verbose);
  }
  for (const int line : report.cardsWithoutEnd)
    text += "The card that begins at line " + std::to_string(line) +
            " ends with the file, without END:VCARD: it was taken as it stands.\n";
  return text;
}

std::string encodingLines(const ImportReport& report) {
  std::string text;
  if (report.replacedBytes > 0) {
    text += counted(report.replacedBytes, "byte was", "bytes were") + " not UTF-8 and became U+FFFD.\n";
  }
  if (report.replacedUtf16Units > 0) {
    text += counted(report.replacedUtf16Units, "unit was", "units were") + " not UTF-16 and became U+FFFD.\n";
  }
  return text;
}

}  // namespace

std::string importSummary(const ImportOutcome& outcome, std::string_view source, bool dryRun, bool verbose) {
  const ImportReport& report = outcome.report;
  std::string text = doneLines(outcome, source, dryRun);
  if (outcome.freshUidCount > 0)
    text += freshUids(outcome, report.format == ContactFormat::kCsv, dryRun, verbose);
  return text + skippedLines(report) + cutLines(report, verbose) + leftOutColumnLines(report, verbose) +
         unplacedLines(report, dryRun) + framingLines(report, verbose) + encodingLines(report);
}

}  // namespace kivoran::commands
