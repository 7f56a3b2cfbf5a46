// SPDX-License-Identifier: MIT
#pragma once
// Contacts as vCards: a reader for versions 2.1, 3.0 and 4.0, a writer of
// 4.0, and the mapping between cards and the six fields of a record.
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
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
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

// N as a name: "prefix given additional family suffix", the parts that
// are there.
std::string nameFromStructuredName(const VcardProperty& property);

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

// The property that carries a field whose name matches no common property:
// X-KIVORAN-FIELDn, with the field's name in the parameter X-NAME, as in
// X-KIVORAN-FIELD3;X-NAME=Notes:text.
inline constexpr std::string_view kOwnFieldProperty = "X-KIVORAN-FIELD";
inline constexpr std::string_view kOwnFieldNameParameter = "X-NAME";
// The parameter that ties a property to its field where two fields travel
// as the same property: TEL;X-KIVORAN-FIELD=2:555.
inline constexpr std::string_view kFieldParameter = "X-KIVORAN-FIELD";
// The parameter that marks an FN this program made up for a card without a
// name (every card needs one): FN;X-KIVORAN-MADE-UP=1:(no name). A reader
// takes no field's value from it.
inline constexpr std::string_view kMadeUpParameter = "X-KIVORAN-MADE-UP";

// The card of one record. FN comes first: the first field whose name is a
// name property, or field 1 when there is none (which then also travels as
// its own field), so that every card has the name that 4.0 requires; when
// it is empty, an FN marked as made up (kMadeUpParameter) of the company,
// the e-mail address or "(no name)". Each
// other field that is not empty follows in field order: as its property
// (ADR as the street, ORG as the organization, BDAY as text unless it is a
// date), or as X-KIVORAN-FIELDn. A property that another field travels as
// too carries its field number in X-KIVORAN-FIELD. Trailing spaces are
// dropped.
VcardCard cardFromContact(const ContactFieldNames& names, const ContactValues& values);

// cardFromContact for many records under the same names, which it looks up
// once instead of for every record.
class ContactCardWriter {
 public:
  explicit ContactCardWriter(const ContactFieldNames& names);
  VcardCard card(const ContactValues& values) const;
  // The property field f (from 0) travels as, holding a value: as card()
  // writes it, FN for the name field.
  VcardProperty fieldProperty(std::size_t f, const std::string& value) const;
  // The component of N or ADR field f (from 0) is, if it is one.
  // Beside fields of the address's parts an Address field is its street.
  std::optional<ContactComponent> partOf(std::size_t f) const {
    if (addressParts_ && kinds_[f] && kinds_[f]->name == "ADR") return ContactComponent{"ADR", 2};
    return parts_[f];
  }
  // writeVcard of card(values) with a UID after FN (the card of a record
  // that never came as one), added to out without making the card first:
  // the same bytes, each line from its field's line made once.
  void appendCard(std::string& out, std::span<const std::string_view, 6> values, std::string_view uid) const;

 private:
  // The property field f travels as in card(), holding value.
  VcardProperty propertyOf(std::size_t f, const std::string& value) const;
  // A field's content line around its value: prefix, the escaped value,
  // suffix (ADR's empty components after the street). A BDAY's parameters
  // depend on whether the value is a date: datePrefix is the line of one.
  struct LineTemplate {
    std::string prefix, suffix, datePrefix;
    bool byDate = false;
  };
  LineTemplate templateOf(std::size_t f, bool name) const;

  // The N and ADR that the fields of their parts (and an Address field
  // beside them, as the street) travel in; each goes out when a part of it
  // holds anything.
  // Without fields of parts, both stay empty, and nothing is allocated.
  struct Parts {
    VcardProperty name{"", "N", {}, {}};
    VcardProperty address{"", "ADR", {}, {}};
    bool anyName = false, anyAddress = false;
  };
  Parts partsOf(std::span<const std::string_view, 6> values) const;
  // FN's value where no field is the name and the fields of its parts make
  // it.
  std::optional<std::string> nameOfParts(const Parts& parts) const;
  // FN's value where the name is empty: the company, else the e-mail
  // address, else "(no name)"; it goes out marked as made up.
  std::string madeUpName(std::span<const std::string_view, 6> values) const;

  ContactFieldNames names_;
  std::array<std::optional<ContactProperty>, 6> kinds_;
  std::array<std::optional<ContactComponent>, 6> parts_;
  bool nameParts_ = false, addressParts_ = false;
  std::optional<std::size_t> nameField_;  // the first field that travels as FN
  LineTemplate nameLine_;
  std::array<LineTemplate, 6> fieldLines_;
};

// Where a record read from a card came from: the card's UID (empty when it
// has none), the card itself, and for each field the index in the card's
// properties of the one it took its value from (-1 for none).
struct CardSource {
  std::string uid;
  VcardCard card;
  std::array<int, 6> origins{-1, -1, -1, -1, -1, -1};
};

// A property whose values found no field, and how many of them did not.
struct UnplacedProperty {
  std::string name;  // with its group left out: TITLE, X-ABLABEL
  std::size_t values = 0;
  bool operator==(const UnplacedProperty&) const = default;
};

struct VcardContacts {
  std::vector<ContactValues> records;
  std::vector<CardSource> sources;         // one per record, in the same order
  int cutValues = 0;                       // values longer than a field, cut to fit
  std::vector<CutValue> cuts;              // the first of them, the line of their card
  int unplacedValues = 0;                  // values that found no field
  std::vector<UnplacedProperty> unplaced;  // by property, in the order first met
  std::size_t replacedBytes = 0;           // bytes that were not UTF-8, read as U+FFFD
  std::vector<int> cardsWithoutEnd;        // the lines of cards the file ended in
  std::vector<int> cardsWithNestedCards;   // the first lines of cards that held a nested card, left out
  std::size_t nestedCardCount = 0;         // and how many there were
  // Properties no line could hold (framesACard), left out of the cards
  // kept: the line of their card and their name, the first of them.
  std::vector<std::pair<int, std::string>> framingProperties;
  std::size_t framingPropertyCount = 0;
};

// The records of a set of cards, one per card. In each card:
//  - an X-KIVORAN-FIELDn fills field n if its name has the key of the
//    X-NAME given, else the first field still empty with that key, else
//    field n if its name is no property name;
//  - a property with X-KIVORAN-FIELD=n fills field n if that field travels
//    as that property;
//  - then each field whose name is a typed property (Mobile: TEL with type
//    cell) takes the first such property not yet taken, then each other
//    property-named field the first property of its name not yet taken;
//  - N fills the name field only when the card has no FN (as "prefix given
//    additional family suffix"); ADR and ORG join their components that are
//    not empty with ", "; the "tel:" of a TEL;VALUE=uri is dropped.
// Values are shaped by shapeFieldValue and empty ones skipped. A value that
// finds no field is counted unless the record holds the same text already;
// VERSION-like bookkeeping (PRODID, UID, REV, KIND, SOURCE, NAME, PROFILE,
// CLIENTPIDMAP) and N beside an FN are never counted.
VcardContacts contactsFromCards(const ContactFieldNames& names, const std::vector<VcardCard>& cards);

// The records of a file's cards as its bytes come, one per card, as
// contactsFromCards makes them.
class VcardContactReader {
 public:
  // Keeps the first detailsKept cut values, and unplaced property names, to
  // name; with lastEndMayBeMissing, takes a last card the file ends in
  // (VcardReader).
  explicit VcardContactReader(const ContactFieldNames& names,
                              std::size_t detailsKept = std::numeric_limits<std::size_t>::max(),
                              bool lastEndMayBeMissing = false);
  ~VcardContactReader();
  VcardContactReader(const VcardContactReader&) = delete;
  VcardContactReader& operator=(const VcardContactReader&) = delete;

  void feed(std::string_view bytes);
  void finish();
  // The records complete so far, in order, each handed out once.
  std::vector<ContactValues> takeRecords();
  // Where the records handed out by the last takeRecords came from, in the
  // same order.
  std::vector<CardSource> takeSources();
  // All but the records: the counts so far.
  const VcardContacts& contacts() const { return contacts_; }

 private:
  void addCards();

  struct Filler;
  std::size_t detailsKept_;
  VcardReader cards_;
  std::vector<CardSource> taken_;  // of the records last handed out
  std::unique_ptr<Filler> filler_;
  VcardContacts contacts_;
};

// Both steps at once: every record as a card, every card read as a record.
std::string writeContactsVcard(const ContactFieldNames& names, const std::vector<ContactValues>& records);
VcardContacts readContactsVcard(std::string_view bytes, const ContactFieldNames& names);

}  // namespace kivoran::records
