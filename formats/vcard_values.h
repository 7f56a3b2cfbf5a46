// SPDX-License-Identifier: MIT
#pragma once
// The value of a content line as a property: quoted-printable decoded, its
// character set turned into UTF-8 and split into its components, escapes
// resolved.
#include <cstddef>

#include "formats/contact_fields.h"
#include "formats/vcard_content_line.h"

namespace kivoran::records::vcard {

// How a card's values are turned into UTF-8: by the CHARSET they name,
// else by the encoding of the file, except for quoted-printable values,
// whose bytes the file's own bytes did not show: each of those is judged by
// its own evidence.
struct ValueDecoding {
  TextEncoding fileEncoding = TextEncoding::kUtf8;
  std::size_t replacedBytes = 0;  // bytes that were not UTF-8 where UTF-8 was due
};

bool isQuotedPrintable(const ContentLine& line);
// "=XX" becomes the byte XX; an "=" at the end (a soft line break with no
// line after it) goes; an "=" before anything else stays as written.
std::string decodeQuotedPrintable(std::string_view text);
// The property of a line: its value decoded by its ENCODING and CHARSET,
// the rest of the line in the encoding of the file.
VcardProperty decodeProperty(ContentLine line, ValueDecoding& decoding);

}  // namespace kivoran::records::vcard
