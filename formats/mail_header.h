// SPDX-License-Identifier: MIT
#pragma once
// The header of a mail message (RFC 5322) as a mail program pipes it: its
// fields unfolded, and the mailboxes of an address field (From, Reply-To,
// To, Cc) with their display names decoded.
//
// Promises: pure functions of their arguments, lenient as mail readers
// are (obsolete forms, a bare LF for CR LF, 8-bit names); the field values
// are the header's bytes, the mailboxes well-formed UTF-8 without control
// characters; never throw but std::bad_alloc.
#include <string>
#include <string_view>
#include <vector>

namespace kivoran::records {

// The header ends at the first empty line; past this many bytes it is
// taken to have ended, so a message of one long line costs no more.
inline constexpr std::size_t kMaximumMailHeaderBytes = std::size_t{1} << 20;

struct MailHeaderField {
  std::string name;   // as written: "From", "reply-to"
  std::string value;  // unfolded: each line break before white space left out
  bool operator==(const MailHeaderField&) const = default;
};

// The fields of the header in their order. An mbox "From " line before
// them and a line that is no field (it holds no colon) are passed over.
std::vector<MailHeaderField> mailHeaderFields(std::string_view message);

// The values of the fields of this name (any letter case), in order.
std::vector<std::string> mailHeaderValues(const std::vector<MailHeaderField>& fields, std::string_view name);

struct Mailbox {
  std::string name;     // the display name, decoded (RFC 2047), or of an old "addr (Name)"; may be empty
  std::string address;  // local-part@domain, as written but without white space
  bool operator==(const Mailbox&) const = default;
};

// The mailboxes of an address list: "Name <a@b>", "a@b", "a@b (Name)",
// quoted names with their escapes, comments, groups ("team: a@b, c@d;").
// An entry that holds no "@" (an empty group, "undisclosed-recipients")
// gives none.
std::vector<Mailbox> mailboxesOf(std::string_view value);

}  // namespace kivoran::records
