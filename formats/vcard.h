// SPDX-License-Identifier: MIT
#pragma once
// vCards: a reader for versions 2.1, 3.0 and 4.0 and a writer of 4.0.
// The mapping between cards and the six fields of a record is in
// vcard_contacts.h (cards to records) and contact_card_writer.h (records
// to cards).
//
// Reading unfolds lines (a line end, CR LF, LF, CR or the CR CR LF some
// phones write, followed by a space or a tab continues the line; version
// 2.1 keeps that space, as its folding happens at white space, later
// versions drop it), joins the soft line
// breaks of QUOTED-PRINTABLE values, decodes them, converts the CHARSET
// named and resolves the escapes \n \N \, \; \\ and \: (any other backslash
// stays as written). A value without a CHARSET, or naming one ICU does not
// know, is in the encoding EncodingGuess decides for the file, except that
// a QUOTED-PRINTABLE one, whose bytes the file does not show, is judged by
// the evidence of its own bytes; the group, name and parameters are in the
// file's encoding; in UTF-8 a stray byte is U+FFFD. Blank lines are
// skipped, a leading UTF-8 byte order mark too, and a card nested inside
// another (a 2.1 AGENT) is skipped whole. BASE64 values are left encoded.
//
// Promises: pure functions of their arguments (the readers, of the bytes
// fed); the only failure is FormatError, naming the line of the fault.
// Never touches a file, the table or the settings.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_fields.h"

namespace kivoran::records {

// A parameter: its name in upper case and its values, unquoted, a list
// written with commas split into its items (RFC 6868's ^n ^^ ^' decoded).
// A 2.1 parameter without a name is a TYPE, or an ENCODING when it names
// one ("TEL;CELL" is TYPE=CELL, ";QUOTED-PRINTABLE" is
// ENCODING=QUOTED-PRINTABLE).
struct VcardParameter {
  std::string name;
  std::vector<std::string> values;

  bool operator==(const VcardParameter&) const = default;
};

// A property: "item1.TEL;TYPE=cell:+1 555" has the group "item1", the name
// "TEL" (upper case), the parameter TYPE and the value "+1 555". The value
// is UTF-8, decoded, and split into its components at each semicolon that
// was not escaped (N and ADR have several; most properties have one).
struct VcardProperty {
  std::string group;
  std::string name;
  std::vector<VcardParameter> parameters;
  std::vector<std::string> components;

  // The components joined by semicolons: the value as one text.
  std::string text() const;
  // Whether a TYPE parameter lists this type, ignoring ASCII case.
  bool hasType(std::string_view type) const;
  // The values of the first parameter of this (upper-case) name, joined by
  // commas; empty when it has none.
  std::string parameterText(std::string_view parameterName) const;

  bool operator==(const VcardProperty&) const = default;
};

// One card: the line of its BEGIN, the version it states and its properties
// in order, without BEGIN, VERSION and END.
struct VcardCard {
  int line = 0;
  std::string version;
  std::vector<VcardProperty> properties;
  // Each property's line as the file held it, unfolded (a quoted-printable
  // value keeps its soft line breaks): what a card kept whole gives back.
  std::vector<std::string> rawLines;
  // The card ended with the file, without its END (a reader that allows it).
  bool endMissing = false;
  // The cards nested inside it (a 2.1 AGENT), left out.
  int nestedCards = 0;
};

// Whether the first line with anything on it begins a card: how a file to
// import is told from CSV.
bool looksLikeVcard(std::string_view bytes);
// The same for the start of a file, or nothing while the bytes after it
// could change the answer (the line is not complete, or could go on in a
// folded line). With whole, the bytes are the whole file.
std::optional<bool> looksLikeVcard(std::string_view bytes, bool whole);

// The cards of a file as its bytes come: memory holds the card being read,
// not the file. Fed the bytes in any pieces, it gives the cards readVcards
// gives for the whole. A card is handed out once the line after its END has
// begun, or the file has ended: that line could still continue the END.
class VcardReader {
 public:
  // With lastEndMayBeMissing, a last card that the file ends before its
  // END (a file cut short by the program that wrote it) is handed out,
  // marked endMissing, instead of failing the file.
  explicit VcardReader(bool lastEndMayBeMissing = false) : lastEndMayBeMissing_(lastEndMayBeMissing) {}
  // The next bytes of the file. Throws FormatError as readVcards does, as
  // soon as the bytes show the fault.
  void feed(std::string_view bytes);
  // The end of the file; throws FormatError for a card left open.
  void finish();
  // The cards complete so far, in order, each handed out once.
  std::vector<VcardCard> takeCards();
  // The bytes that were not UTF-8 where UTF-8 was due, read as U+FFFD.
  std::size_t replacedBytes() const { return replacedBytes_; }

 private:
  void read(bool atEnd);

  EncodingGuess guess_;
  std::string buffer_;              // from the start of a line not yet read
  std::uint64_t bufferOffset_ = 0;  // where buffer_ begins in the file
  bool byteOrderMarkSeen_ = false;
  int line_ = 1;  // the number of the line buffer_ begins with
  std::size_t replacedBytes_ = 0;
  bool lastEndMayBeMissing_ = false;
  std::vector<VcardCard> cards_;
};

// Every card of a file, in order. Throws FormatError for text outside a
// card, a line inside a card that has no colon or no property name, a card
// without an END, and a card longer than kMaximumRecordBytes (these two
// naming the line of its BEGIN).
std::vector<VcardCard> readVcards(std::string_view bytes);

// Whether no line of a card could hold the property: a BEGIN, END or
// VERSION inside a card (of a card nested in it, or a broken file), or a
// name, group or parameter name that is no name.
bool framesACard(const VcardProperty& property);

// A property as one content line, unfolded: as writeVcard writes it.
std::string contentLineOf(const VcardProperty& property);
// A content line added to out as it is written: folded before it passes 75
// octets, never inside a UTF-8 sequence, and ended by CR LF.
void appendFoldedLine(std::string& out, std::string_view line);

// One card as vCard 4.0 text: BEGIN, VERSION:4.0, the properties and END,
// each line ending CR LF and folded before it passes 75 bytes, never inside
// a UTF-8 sequence. Backslashes, commas, semicolons and line breaks inside a
// component are escaped; a parameter value holding a comma, semicolon, colon
// or quote, or beginning or ending with a blank, is quoted. CHARSET and
// ENCODING parameters are left out, the values being decoded UTF-8, but an
// ENCODING of b or BASE64, whose value is still encoded.
std::string writeVcard(const VcardCard& card);

}  // namespace kivoran::records
