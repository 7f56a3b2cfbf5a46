// SPDX-License-Identifier: MIT
#include "formats/contact_fields.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/utf8.h"
#include "store/people_record.h"

namespace kivoran::records {
namespace {

using Kind = ContactValueKind;

// The names of each kind, by key, in the order in which a field of the kind
// takes a column: the short names a user gives a field, then the columns of
// the common programs' exports (Google Contacts, Outlook, Thunderbird,
// Windows Contacts, Yahoo).
// clang-format off
constexpr std::string_view kNameNames[] = {"name", "fullname", "displayname", "formattedname", "contactname"};
constexpr std::string_view kGivenNames[] = {"givenname", "firstname", "first", "forename"};
constexpr std::string_view kMiddleNames[] = {"middlename", "additionalname", "middle"};
constexpr std::string_view kFamilyNames[] = {"familyname", "lastname", "last", "surname"};
constexpr std::string_view kPrefixNames[] = {"nameprefix", "prefix"};
constexpr std::string_view kSuffixNames[] = {"namesuffix", "suffix"};
constexpr std::string_view kNicknameNames[] = {"nickname", "nick"};
// Entries are compared with keys from fieldNameKey, so they hold only lower-case letters and
// digits, and "#" for a run of digits. "Phone 1 - Value" has the key "phone1value", which
// "phone#value" matches. An entry's position is its rank in columnRank, so moving one changes
// which column is preferred.
constexpr std::string_view kPhoneNames[] = {"phone", "tel", "telephone", "phonenumber", "telephonenumber",
                                            "primaryphone", "phone#value", "otherphone"};
constexpr std::string_view kMobileNames[] = {"mobile", "mobilephone", "mobilenumber", "cell", "cellphone",
                                             "cellular", "cellularphone"};
// "#" needs at least one digit, so the plain and the numbered column each have an entry:
// "homephone" matches the first, "homephone2" the second.
constexpr std::string_view kHomePhoneNames[] = {"homephone", "homephone#", "privatephone"};
constexpr std::string_view kWorkPhoneNames[] = {"workphone", "businessphone", "officephone", "businessphone#",
                                                "companymainphone"};
constexpr std::string_view kFaxNames[] = {"fax", "faxnumber", "businessfax", "workfax", "homefax", "otherfax"};
constexpr std::string_view kEmailNames[] = {"email", "mail", "emailaddress", "primaryemail", "email#value",
                                            "email#address", "secondaryemail", "alternateemail#", "homeemail",
                                            "workemail", "businessemail", "personalemail", "otheremail"};
constexpr std::string_view kAddressNames[] = {"address", "addr", "postaladdress", "mailingaddress", "fulladdress"};
constexpr std::string_view kStreetNames[] = {"street", "streetaddress"};
constexpr std::string_view kCityNames[] = {"city", "town", "locality"};
constexpr std::string_view kRegionNames[] = {"region", "state", "province", "county", "stateprovince"};
constexpr std::string_view kPostcodeNames[] = {"postcode", "postalcode", "zip", "zipcode"};
constexpr std::string_view kCountryNames[] = {"country", "countryregion"};
constexpr std::string_view kCompanyNames[] = {"company", "organization", "organisation", "org", "companyname",
                                              "organizationname", "organization#name", "employer"};
constexpr std::string_view kTitleNames[] = {"title", "jobtitle", "position", "organizationtitle",
                                            "organization#title"};
constexpr std::string_view kRoleNames[] = {"role"};
constexpr std::string_view kBirthdayNames[] = {"birthday", "birthdate", "dateofbirth", "dob"};
constexpr std::string_view kNotesNames[] = {"notes", "note", "comment", "comments", "remarks", "memo"};
constexpr std::string_view kWebSiteNames[] = {"url", "web", "website", "homepage", "webpage", "webpage#",
                                              "website#value", "personalwebpage", "businesswebpage",
                                              "personalwebsite", "businesswebsite", "webaddress"};

constexpr std::string_view kGroupsNames[] = {"groups", "group", "categories", "category"};

// Columns a plain phone field accepts once none of its own names match. The order counts:
// columnRank numbers the home names first, then work, then mobile.
constexpr ContactValueKind kPhoneAlsoTakes[] = {Kind::kHomePhone, Kind::kWorkPhone, Kind::kMobile};

constexpr ContactProperty kNoType(std::string_view name) { return {name, ""}; }
// The index counts N's components from 0 in vCard order: family, given, additional, prefix,
// suffix. That is why the given name is 1 and the family name 0.
constexpr ContactComponent kOfName(int index) { return {"N", index}; }
// ADR's components from 0 are post office box, extended address, street, locality, region,
// postcode and country, so the parts with a kind of their own begin at 2.
constexpr ContactComponent kOfAddress(int index) { return {"ADR", index}; }

// Each row has either a property or a component, not both: a whole value travels as its own
// property, a part travels inside N or ADR. propertyForFieldName and partOfFieldName rely on this
// split.
constexpr ContactKind kKinds[] = {
    // kind               label                 property                 component       names            also takes
    {Kind::kName,         "name",               kNoType("FN"),           std::nullopt,   kNameNames,      {}},
    {Kind::kGivenName,    "given name",         std::nullopt,            kOfName(1),     kGivenNames,     {}},
    {Kind::kMiddleName,   "middle name",        std::nullopt,            kOfName(2),     kMiddleNames,    {}},
    {Kind::kFamilyName,   "family name",        std::nullopt,            kOfName(0),     kFamilyNames,    {}},
    {Kind::kNamePrefix,   "name prefix",        std::nullopt,            kOfName(3),     kPrefixNames,    {}},
    {Kind::kNameSuffix,   "name suffix",        std::nullopt,            kOfName(4),     kSuffixNames,    {}},
    {Kind::kNickname,     "nickname",           kNoType("NICKNAME"),     std::nullopt,   kNicknameNames,  {}},
    {Kind::kPhone,        "phone number",       kNoType("TEL"),          std::nullopt,   kPhoneNames,     kPhoneAlsoTakes},
    {Kind::kMobile,       "mobile number",      {{"TEL", "cell"}},       std::nullopt,   kMobileNames,    {}},
    {Kind::kHomePhone,    "home phone number",  {{"TEL", "home"}},       std::nullopt,   kHomePhoneNames, {}},
    {Kind::kWorkPhone,    "work phone number",  {{"TEL", "work"}},       std::nullopt,   kWorkPhoneNames, {}},
    {Kind::kFax,          "fax number",         {{"TEL", "fax"}},        std::nullopt,   kFaxNames,       {}},
    {Kind::kEmail,        "e-mail address",     kNoType("EMAIL"),        std::nullopt,   kEmailNames,     {}},
    {Kind::kAddress,      "address",            kNoType("ADR"),          std::nullopt,   kAddressNames,   {}},
    {Kind::kStreet,       "street",             std::nullopt,            kOfAddress(2),  kStreetNames,    {}},
    {Kind::kCity,         "city",               std::nullopt,            kOfAddress(3),  kCityNames,      {}},
    {Kind::kRegion,       "region",             std::nullopt,            kOfAddress(4),  kRegionNames,    {}},
    {Kind::kPostcode,     "postcode",           std::nullopt,            kOfAddress(5),  kPostcodeNames,  {}},
    {Kind::kCountry,      "country",            std::nullopt,            kOfAddress(6),  kCountryNames,   {}},
    {Kind::kCompany,      "company",            kNoType("ORG"),          std::nullopt,   kCompanyNames,   {}},
    {Kind::kTitle,        "job title",          kNoType("TITLE"),        std::nullopt,   kTitleNames,     {}},
    {Kind::kRole,         "role",               kNoType("ROLE"),         std::nullopt,   kRoleNames,      {}},
    {Kind::kBirthday,     "birthday",           kNoType("BDAY"),         std::nullopt,   kBirthdayNames,  {}},
    {Kind::kNotes,        "notes",              kNoType("NOTE"),         std::nullopt,   kNotesNames,     {}},
    {Kind::kWebSite,      "web site",           kNoType("URL"),          std::nullopt,   kWebSiteNames,   {}},
    {Kind::kGroups,       "groups",             kNoType("CATEGORIES"),   std::nullopt,   kGroupsNames,    {}},
};
// clang-format on

constexpr bool kindsInEnumOrder() {
  // Compares the rows that are there with their positions. A new kind needs its row at the place
  // its enumerator has, or contactKind would return another kind's row.
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(kindsInEnumOrder(), "contactKind indexes the table by the kind");

// An address column's key is a group's prefix and a part's word: "home" and
// "city", "address#" and "postalcode". The groups in the order a row's
// address is looked for in; "address#" numbers its own (Address 1, 2, ...).
constexpr std::string_view kAddressGroupPrefixes[] = {"", "home", "business", "work", "other", "address#"};

// What may follow a group's prefix in a column key. Words are compared whole and have no "#", so a
// numbered line such as "address2" needs an entry of its own.
struct AddressWord {
  std::string_view word;
  AddressPart part;
};

// clang-format off
constexpr AddressWord kAddressWords[] = {
    {"street", AddressPart::kStreet},              {"streetaddress", AddressPart::kStreet},
    {"address", AddressPart::kStreet},             {"addressline1", AddressPart::kStreet},
    {"street2", AddressPart::kStreetMore},         {"street3", AddressPart::kStreetMore},
    {"address2", AddressPart::kStreetMore},        {"address3", AddressPart::kStreetMore},
    {"addressline2", AddressPart::kStreetMore},    {"addressline3", AddressPart::kStreetMore},
    {"extendedaddress", AddressPart::kStreetMore},
    {"pobox", AddressPart::kPostOfficeBox},        {"postofficebox", AddressPart::kPostOfficeBox},
    {"addresspobox", AddressPart::kPostOfficeBox},
    {"city", AddressPart::kCity},                  {"town", AddressPart::kCity},
    {"locality", AddressPart::kCity},
    {"region", AddressPart::kRegion},              {"state", AddressPart::kRegion},
    {"province", AddressPart::kRegion},            {"county", AddressPart::kRegion},
    {"stateprovince", AddressPart::kRegion},
    {"postcode", AddressPart::kPostcode},          {"postalcode", AddressPart::kPostcode},
    {"zip", AddressPart::kPostcode},               {"zipcode", AddressPart::kPostcode},
    {"country", AddressPart::kCountry},            {"countryregion", AddressPart::kCountry},
    {"formatted", AddressPart::kWhole},            {"formattedaddress", AddressPart::kWhole},
    {"fulladdress", AddressPart::kWhole},          {"postaladdress", AddressPart::kWhole},
    {"mailingaddress", AddressPart::kWhole},
};
// clang-format on

constexpr std::string_view kBookkeepingColumns[] = {
    "email#type",    "email#label",    "phone#type",    "phone#label",       "address#type",
    "address#label", "website#type",   "website#label", "organization#type", "organization#label",
    "relation#type", "relation#label", "event#type",    "event#label",       "im#type",
    "im#label",      "im#service",     "emailtype",     "emaildisplayname",  "email#displayname",
    "initials",
};

// Both members are keys, so a value is compared without its case, spaces and punctuation: "*
// myContacts" is found as "mycontacts".
struct Placeholder {
  std::string_view column;  // a key
  std::string_view value;   // the key of the value that stands for nothing
};
constexpr Placeholder kPlaceholders[] = {
    {"gender", "unspecified"},
    {"sensitivity", "normal"},
    {"priority", "normal"},
    {"private", "false"},
    {"groupmembership", "mycontacts"},
    {"groupmembership", "starred"},
    {"labels", "mycontacts"},
    {"labels", "starred"},
};
// Columns of a date, where a date of zeros alone ("0/0/00") is none.
constexpr std::string_view kDateColumns[] = {"birthday", "birthdate", "dateofbirth", "dob", "anniversary"};

// The number a "#" stands for at the start of a key: its digits' count, 0
// when it begins with none.
std::size_t digitsAt(std::string_view key) {
  std::size_t n = 0;
  while (n < key.size() && key[n] >= '0' && key[n] <= '9') ++n;
  return n;
}

// The key of an ASCII name, for when ICU cannot normalize.
std::string asciiKey(std::string_view name) {
  // Bytes outside ASCII are dropped, not reduced to a base letter: "Prénom" becomes "prnom" here,
  // while the ICU path of fieldNameKey gives "prenom".
  std::string key;
  for (const char c : name) {
    const char lower = lowerAscii(c);
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) key += lower;
  }
  return key;
}

// ICU's normalizer works on UTF-16, so a code point above U+FFFF has to become a surrogate pair:
// U+1F600 goes in as D83D DE00.
std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  for (const char32_t c : toUtf32(utf8)) {
    const auto codePoint = static_cast<UChar32>(c);
    if (U_IS_BMP(codePoint)) {
      out += static_cast<char16_t>(codePoint);
    } else {
      out += static_cast<char16_t>(U16_LEAD(codePoint));
      out += static_cast<char16_t>(U16_TRAIL(codePoint));
    }
  }
  return out;
}

// The 32 characters of Windows-1252 at 0x80..0x9F; the undefined five keep
// their own number.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// C0 controls, DEL and C1 controls. Tab is among them, and so is NEL (U+0085).
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// U+2028 and U+2029, which a reader of a card or a CSV file may take for a
// line break as it takes NEL (a C1 control): a value holding one could
// forge a line after it.
bool isLineSeparator(char32_t c) { return c == 0x2028 || c == 0x2029; }

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// U+FFFD in UTF-8. It takes three bytes where a stray byte was one, so repaired text can be longer
// than its source.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

// Decomposes the name, keeps only letters and digits and folds their case, so that spellings of
// one name meet in one key: "E-mail 1 - Value" gives "email1value". A name without letters or
// digits gives an empty key. If ICU reports a failure, asciiKey makes the key instead.
std::string fieldNameKey(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return asciiKey(name);
  const std::u16string source = toUtf16(name);
  const auto* sourceUnits = reinterpret_cast<const UChar*>(source.data());
  const auto sourceLength = static_cast<int32_t>(source.size());
  // A first guess at the size, since decomposing can lengthen the text; the overflow branch below
  // handles names that need more.
  std::vector<UChar> decomposed(source.size() * 2 + 1);
  int32_t length = unorm2_normalize(nfd, sourceUnits, sourceLength, decomposed.data(),
                                    static_cast<int32_t>(decomposed.size()), &status);
  // On overflow ICU still returns the full length needed. The status must be cleared before the
  // second call, because ICU functions do nothing when handed a failed status. The buffer then
  // fits exactly, with no room for a terminating zero; ICU reports that as a warning, which
  // U_FAILURE does not count.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    decomposed.resize(static_cast<std::size_t>(length));
    length = unorm2_normalize(nfd, sourceUnits, sourceLength, decomposed.data(), length, &status);
  }
  if (U_FAILURE(status)) return asciiKey(name);
  // Accents are combining marks after NFD, and marks are not alphanumeric.
  std::u32string key;
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U16_NEXT(decomposed.data(), i, length, c);
    // The test is Unicode's, so letters and digits of other scripts stay in the key. Folding here
    // maps one character to one character.
    if (u_isalnum(c)) key += static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
  }
  return toUtf8(key);
}

std::span<const ContactKind> contactKinds() { return kKinds; }

const ContactKind& contactKind(ContactValueKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// Compares for equality, without reading "#" as digits: a field named "E-Mail" is an e-mail
// address, but one named "Phone 1 - Value" has no kind, though columnRank accepts that same key
// for a column.
std::optional<ContactValueKind> kindOfFieldName(std::string_view name) {
  const std::string key = fieldNameKey(name);
  if (key.empty()) return std::nullopt;
  for (const ContactKind& kind : kKinds) {
    for (const std::string_view entry : kind.names) {
      // A "#" is a column's number, which a field's name does not have.
      if (entry == key) return kind.kind;
    }
  }
  return std::nullopt;
}

// Empty for an unknown name and also for the name of a part: "City" has a kind but no property,
// and partOfFieldName gives its component instead.
std::optional<ContactProperty> propertyForFieldName(std::string_view name) {
  const std::optional<ContactValueKind> kind = kindOfFieldName(name);
  if (!kind) return std::nullopt;
  return contactKind(*kind).property;
}

// Walks the name and lets each "#" take all the digits at that point of the key. For "email#value"
// and "email12value", k is 5 after "email", 7 after the digits and 12 at the end, which is the
// key's length, so they match. "emailvalue" fails at the "#". A digit directly after "#" in a name
// could not match, as the "#" would already have taken it.
bool keyMatchesName(std::string_view name, std::string_view key) {
  std::size_t k = 0;
  for (std::size_t n = 0; n < name.size(); ++n) {
    if (name[n] == '#') {
      const std::size_t digits = digitsAt(key.substr(k));
      if (digits == 0) return false;
      k += digits;
    } else if (k >= key.size() || key[k++] != name[n]) {
      return false;
    }
  }
  return k == key.size();
}

// The position of the first name that matches the column, where a lower number is a better match.
// Address kinds have no rank, since addressColumnOf reads their columns by group and part.
std::optional<int> columnRank(ContactValueKind kind, std::string_view columnKey) {
  if (kind == Kind::kAddress || addressPartOf(kind)) return std::nullopt;
  // Shared by all calls of rankIn, so the names of other kinds are numbered on from the kind's
  // own. A phone field has eight names, ranks 0 to 7; "homephone" then gets 8 and "workphone" 11,
  // while for a work phone field "workphone" is 0.
  int rank = 0;
  const auto rankIn = [&](const ContactKind& entry) -> std::optional<int> {
    for (const std::string_view name : entry.names) {
      if (keyMatchesName(name, columnKey)) return rank;
      ++rank;
    }
    return std::nullopt;
  };
  const ContactKind& entry = contactKind(kind);
  if (const std::optional<int> own = rankIn(entry)) return own;
  for (const ContactValueKind other : entry.alsoTakes) {
    if (const std::optional<int> taken = rankIn(contactKind(other))) return taken;
  }
  return std::nullopt;
}

// Tries each group's prefix in turn and needs the whole rest of the key to be a known word.
// "homecity" is the city of group 1. "address2" is found under the empty prefix as a further
// street line, before "address#" is tried.
std::optional<AddressColumn> addressColumnOf(std::string_view columnKey) {
  for (std::size_t g = 0; g < std::size(kAddressGroupPrefixes); ++g) {
    std::string_view prefix = kAddressGroupPrefixes[g];
    std::string_view rest = columnKey;
    int group = static_cast<int>(g);
    const bool numbered = prefix.ends_with('#');
    if (numbered) prefix.remove_suffix(1);
    if (!rest.starts_with(prefix)) continue;
    rest.remove_prefix(prefix.size());
    if (numbered) {
      const std::size_t digits = digitsAt(rest);
      // Four digits at most: no file has ten thousand addresses a contact.
      if (digits == 0 || digits > 4) continue;
      // Numbered addresses come after the named groups, which are 0 to 4. "address#" stands at 5,
      // so "address2city" is the city of group 7. The limit of four digits also keeps stoi in
      // range.
      group += std::stoi(std::string(rest.substr(0, digits)));
      rest.remove_prefix(digits);
    }
    for (const AddressWord& word : kAddressWords) {
      if (word.word == rest) return AddressColumn{group, word.part};
    }
  }
  return std::nullopt;
}

// kAddress falls to the default because it is a whole address and not a part, so columnRank tests
// for it separately. Further street lines, the post office box and the whole address are parts of
// columns only and have no kind here.
std::optional<AddressPart> addressPartOf(ContactValueKind kind) {
  switch (kind) {
    case Kind::kStreet: return AddressPart::kStreet;
    case Kind::kCity: return AddressPart::kCity;
    case Kind::kRegion: return AddressPart::kRegion;
    case Kind::kPostcode: return AddressPart::kPostcode;
    case Kind::kCountry: return AddressPart::kCountry;
    default: return std::nullopt;
  }
}

// "birthday" is also a name of the whole birthday in kBirthdayNames. The key alone cannot tell a
// day of the month from a full date, so a match here does not rule out the other reading.
std::optional<DatePart> birthdayPartOf(std::string_view columnKey) {
  if (columnKey == "birthyear") return DatePart::kYear;
  if (columnKey == "birthmonth") return DatePart::kMonth;
  if (columnKey == "birthday") return DatePart::kDay;
  return std::nullopt;
}

std::optional<ContactComponent> partOfFieldName(std::string_view name) {
  const std::optional<ContactValueKind> kind = kindOfFieldName(name);
  if (!kind) return std::nullopt;
  const ContactKind& entry = contactKind(*kind);
  return entry.property ? std::nullopt : entry.component;
}

// Names go through keyMatchesName, so "phone#type" covers "phone1type", "phone2type" and so on.
bool isBookkeepingColumn(std::string_view columnKey) {
  return std::any_of(std::begin(kBookkeepingColumns), std::end(kBookkeepingColumns),
                     [&](std::string_view name) { return keyMatchesName(name, columnKey); });
}

// Takes the column as a key but the value as it stands in the file, and makes the value's key
// here. In a date column "0/0/00" has the key "0000" and counts as nothing; the same value in
// another column is kept. An empty value is not a placeholder.
bool isPlaceholderValue(std::string_view columnKey, std::string_view value) {
  const std::string valueKey = fieldNameKey(value);
  for (const Placeholder& placeholder : kPlaceholders) {
    if (placeholder.column == columnKey && placeholder.value == valueKey) return true;
  }
  const bool zeros = !valueKey.empty() && valueKey.find_first_not_of('0') == std::string::npos;
  return zeros &&
         std::find(std::begin(kDateColumns), std::end(kDateColumns), columnKey) != std::end(kDateColumns);
}

// True for just the columns isPlaceholderValue can answer true for, without making a value's key.
// Both must read the same tables: a column missing here could still have placeholder values there.
bool holdsPlaceholders(std::string_view columnKey) {
  return std::any_of(std::begin(kPlaceholders), std::end(kPlaceholders),
                     [&](const Placeholder& placeholder) { return placeholder.column == columnKey; }) ||
         std::find(std::begin(kDateColumns), std::end(kDateColumns), columnKey) != std::end(kDateColumns);
}

// Unlike kindOfFieldName this reads "#" as digits, so "phone1value" is known. It joins all the
// column tables, including columns that only describe others and the parts of addresses and
// birthdays.
bool isKnownColumn(std::string_view columnKey) {
  if (columnKey.empty()) return false;
  for (const ContactKind& kind : kKinds) {
    for (const std::string_view name : kind.names) {
      if (keyMatchesName(name, columnKey)) return true;
    }
  }
  return addressColumnOf(columnKey) || birthdayPartOf(columnKey) || isBookkeepingColumn(columnKey);
}

std::string oneLine(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // Tested before single characters so that a CR LF pair gives one space: "a\r\nb" becomes "a
    // b", while two bare LFs give two spaces. A lone CR at the very end does not match and is
    // replaced below.
    if (utf8.compare(i, 2, "\r\n") == 0) {
      text += ' ';
      i += 2;
      continue;
    }
    const Utf8Character c = decodeCharacter(utf8, i);
    if (isControl(c.codePoint) || isLineSeparator(c.codePoint)) {
      text += ' ';
    } else {
      text.append(utf8.substr(i, c.length));
    }
    i += c.length;
  }
  text.resize(withoutTrailingSpaces(text).size());
  return text;
}

// Makes the value one line first and then counts characters, not bytes, so a cut never falls
// inside a UTF-8 sequence. Because oneLine has already dropped trailing spaces, a value that is
// too long only by those is not marked as cut.
ShapedValue shapeFieldValue(std::string_view utf8) {
  std::string text = oneLine(utf8);
  ShapedValue shaped;
  std::size_t bytes = 0;
  std::size_t characters = 0;
  while (bytes < text.size() && characters < PeopleRecord::kFieldWidth) {
    bytes += decodeCharacter(text, bytes).length;
    ++characters;
  }
  if (bytes < text.size()) {
    shaped.cut = true;
    text.erase(bytes);
    // The cut can leave a space at the end: with a width of 4, "abc def" would become "abc " and
    // then "abc".
    text.resize(withoutTrailingSpaces(text).size());
  }
  shaped.text = std::move(text);
  return shaped;
}

bool isWellFormedUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Character c = decodeCharacter(bytes, i);
    if (isUndecodedByte(c.codePoint)) return false;
    i += c.length;
  }
  return true;
}

// ASCII adds to neither count, since it reads the same in UTF-8 and Windows-1252. Only multi-byte
// sequences and bytes that do not decode say anything about the encoding.
Utf8Evidence utf8EvidenceOf(std::string_view bytes) {
  Utf8Evidence evidence;
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Character c = decodeCharacter(bytes, i);
    if (isUndecodedByte(c.codePoint)) {
      ++evidence.strayBytes;
    } else if (c.length > 1) {
      ++evidence.sequences;
    }
    i += c.length;
  }
  return evidence;
}

// Takes the file in pieces of any size and settles on an encoding once; later calls change
// nothing. A UTF-8 byte order mark decides at once, even when it is spread over several pieces, as
// start_ collects the first three bytes. Otherwise the evidence is counted from the first byte
// outside ASCII, up to kEvidenceBytes.
void EncodingGuess::see(std::string_view bytes) {
  if (encoding_) return;
  if (start_.size() < kByteOrderMark.size()) {
    start_ += bytes.substr(0, kByteOrderMark.size() - start_.size());
    if (start_ == kByteOrderMark) return decide(TextEncoding::kUtf8);
  }
  if (!gathering_) {
    std::size_t ascii = 0;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    // Leading ASCII is only counted and does not use up kEvidenceBytes, so a long plain beginning
    // does not hide the first accented name.
    asciiPrefix_ += ascii;
    if (ascii == bytes.size()) return;
    gathering_ = true;
    bytes.remove_prefix(ascii);
  }
  // held_ goes in front so that a sequence split between two pieces decodes whole: C3 at the end
  // of one and A9 at the start of the next count as one sequence, not two stray bytes. The
  // subtraction cannot go below zero, because the check at the end decides as soon as both counts
  // together reach the limit.
  const std::string text = held_ + std::string(bytes.substr(0, kEvidenceBytes - gathered_ - held_.size()));
  held_.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const std::string_view rest = std::string_view(text).substr(i);
    if (isCutUtf8Sequence(rest)) {
      held_ = std::string(rest);
      break;
    }
    const Utf8Character c = decodeCharacter(text, i);
    if (isUndecodedByte(c.codePoint)) {
      ++evidence_.strayBytes;
    } else if (c.length > 1) {
      ++evidence_.sequences;
    }
    i += c.length;
  }
  // i stops before a held sequence, so held bytes are not in gathered_ until a later call has
  // decoded them.
  gathered_ += i;
  if (gathered_ + held_.size() >= kEvidenceBytes) decide(evidence_.verdict());
}

// Needed after the last piece: a file that ends before kEvidenceBytes, or is ASCII throughout, is
// still undecided until this call.
void EncodingGuess::seeEnd() {
  if (encoding_) return;
  evidence_.strayBytes += held_.size();  // a sequence cut off by the end of the file
  held_.clear();
  decide(evidence_.verdict());
}

// Returns how many bytes it used. Unless atEnd is set, a sequence cut off at the end is left, and
// the caller must pass those bytes again before the next ones: "a" and C3 return 1. With atEnd the
// C3 becomes U+FFFD. replacedBytes is added to, not reset. Windows-1252 uses every byte and
// replaces none.
std::size_t appendDecoded(std::string& out, std::string_view bytes, TextEncoding encoding, bool atEnd,
                          std::size_t& replacedBytes) {
  if (encoding == TextEncoding::kWindows1252) {
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      // Only 0x80 to 0x9F need the table; other bytes equal their code point. 0x93 is entry 19,
      // U+201C, and 0xE9 is U+00E9.
      appendUtf8(out, byte >= 0x80 && byte <= 0x9F ? static_cast<char32_t>(kWindows1252High[byte - 0x80])
                                                   : static_cast<char32_t>(byte));
    }
    return bytes.size();
  }
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t plain = i;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    out.append(bytes.substr(plain, i - plain));
    if (i == bytes.size()) break;
    if (!atEnd && isCutUtf8Sequence(bytes.substr(i))) break;
    const Utf8Character c = decodeCharacter(bytes, i);
    if (isUndecodedByte(c.codePoint)) {
      out += kReplacementCharacter;
      ++replacedBytes;
    } else {
      out.append(bytes.substr(i, c.length));
    }
    i += c.length;
  }
  return i;
}

std::string decodedText(std::string_view bytes, TextEncoding encoding, std::size_t& replacedBytes) {
  std::string out;
  out.reserve(bytes.size());
  appendDecoded(out, bytes, encoding, true, replacedBytes);
  return out;
}

// The counter is a dummy, as the Windows-1252 branch of appendDecoded never touches it.
std::string windows1252ToUtf8(std::string_view bytes) {
  std::size_t none = 0;
  return decodedText(bytes, TextEncoding::kWindows1252, none);
}

std::string outgoingText(std::string_view stored, OutgoingCounts& counts) {
  std::string text;
  // The view may point into the local text, so it is copied into a string before that goes out of
  // scope.
  return std::string(outgoingView(stored, text, counts));
}

// The result points into stored when that is printable ASCII, else into scratch, so it lasts only
// while both stay unchanged. Scratch is overwritten on each call that needs it, and counts are
// added to what they already hold.
std::string_view outgoingView(std::string_view stored, std::string& scratch, OutgoingCounts& counts) {
  // Bytes from 0x80 up fail this test whether char is signed (they are below 0x20) or unsigned
  // (they are above 0x7F).
  const bool plain = std::all_of(stored.begin(), stored.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (plain) return withoutTrailingSpaces(stored);
  std::string& text = scratch;
  text.clear();
  for (std::size_t i = 0; i < stored.size();) {
    if (stored.compare(i, 2, "\r\n") == 0) {
      text += ' ';
      ++counts.controlCharacters;
      i += 2;
      continue;
    }
    const Utf8Character c = decodeCharacter(stored, i);
    if (isUndecodedByte(c.codePoint)) {
      text += kReplacementCharacter;
      ++counts.replacedBytes;
    } else if (isControl(c.codePoint)) {
      text += ' ';
      ++counts.controlCharacters;
    } else if (isLineSeparator(c.codePoint)) {
      text += ' ';
      ++counts.lineSeparators;
    } else {
      text.append(stored.substr(i, c.length));
    }
    i += c.length;
  }
  // Spaces made from control characters at the end go too: "abc\n" goes out as "abc", yet the
  // control character stays counted.
  text.resize(withoutTrailingSpaces(text).size());
  return text;
}

// Only reports the mark. If its two bytes are then given to Utf16Decoder, they come out as the
// character U+FEFF, so skipping them is up to the caller.
std::optional<ByteOrder> utf16ByteOrderMark(std::string_view start) {
  if (start.starts_with("\xFF\xFE")) return ByteOrder::kLittleEndian;
  if (start.starts_with("\xFE\xFF")) return ByteOrder::kBigEndian;
  return std::nullopt;
}

// Pieces may end anywhere: an odd last byte waits in oddByte_ for the next call, and a lead
// surrogate waits in lead_. Call finish() after the last piece, or whatever still waits is lost
// without a replacement character.
void Utf16Decoder::decode(std::string_view bytes, std::string& out) {
  std::size_t i = 0;
  if (!oddByte_.empty() && !bytes.empty()) {
    oddByte_ += bytes[0];
    i = 1;
    // oddByte_ must be empty before the nested call, which would otherwise try to complete it
    // again. The pair is exactly two bytes, so that call leaves no odd byte behind.
    const std::string pair = std::exchange(oddByte_, {});
    decode(pair, out);
  }
  for (; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    unit(
        static_cast<char16_t>(order_ == ByteOrder::kLittleEndian ? first | second << 8 : first << 8 | second),
        out);
  }
  if (i < bytes.size()) oddByte_ = bytes.substr(i);
}

// Joins surrogates: D83D waits, and DE00 then completes U+1F600. Zero can mean that none is
// waiting, since it is not a lead surrogate.
void Utf16Decoder::unit(char16_t unit, std::string& out) {
  if (lead_ != 0) {
    const char16_t lead = std::exchange(lead_, 0);
    if (U16_IS_TRAIL(unit)) {
      appendUtf8(out, static_cast<char32_t>(U16_GET_SUPPLEMENTARY(lead, unit)));
      return;
    }
    // The waiting lead has no partner, so it is replaced, and the current unit is still handled
    // below: D83D 0041 gives U+FFFD and "A", and a second lead becomes the one that waits.
    out += kReplacementCharacter;
    ++replaced_;
  }
  if (U16_IS_LEAD(unit)) {
    lead_ = unit;
  } else if (U16_IS_TRAIL(unit)) {
    out += kReplacementCharacter;
    ++replaced_;
  } else {
    appendUtf8(out, unit);
  }
}

void Utf16Decoder::finish(std::string& out) {
  // A waiting lead and an odd byte can both be left, which gives two replacement characters. Both
  // are cleared afterwards, so a second call adds nothing.
  const std::size_t waiting = (lead_ != 0 ? 1 : 0) + (oddByte_.empty() ? 0 : 1);
  for (std::size_t i = 0; i < waiting; ++i) out += kReplacementCharacter;
  replaced_ += waiting;
  lead_ = 0;
  oddByte_.clear();
}

}  // namespace kivoran::records
