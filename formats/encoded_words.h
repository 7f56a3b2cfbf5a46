// SPDX-License-Identifier: MIT
#pragma once
// The encoded words of a mail header (=?charset?B?...?= and =?charset?Q?...?=)
// that let a display name say "Jürgen" or "日本" in a header of ASCII.
//
// Promises: a pure function of its argument; the text it returns is
// well-formed UTF-8 without control characters; never throws but
// std::bad_alloc.
#include <string>
#include <string_view>

namespace kivoran::records {

// The text with every encoded word decoded from its charset (any ICU
// knows, its language after a "*" left aside) and the white space between
// two encoded words left out, as a reader of the header sees it. A word
// of a charset nobody knows, or that is not well formed, stays as written.
// Bytes outside ASCII that are not UTF-8 (a header written in 8 bits) are
// read as Windows-1252; each control character becomes a space.
std::string decodeEncodedWords(std::string_view text);

}  // namespace kivoran::records
