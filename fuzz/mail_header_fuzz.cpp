// SPDX-License-Identifier: MIT
// Fuzz target of the mail header reader, the address lists and the encoded
// words of display names.
//
// `make fuzz` builds and runs it; once built, on its own:
//   build-fuzz/fuzz/kivoran_mail_header_fuzz fuzz/corpus/mail_header
//
// Checks that the fields hold no line break, that the mailboxes of every
// field are well-formed UTF-8 without control characters and each address
// holds an "@", and that decoding any text gives such text too, the same
// when decoded again where it holds no "=?".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/contact_fields.h"
#include "formats/encoded_words.h"
#include "formats/mail_header.h"

namespace {

using namespace kivoran::records;

// Aborts, naming the line of the invariant that does not hold.
#define require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

bool isPlain(std::string_view text) {
  if (!isWellFormedUtf8(text)) return false;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const MailHeaderField& field : mailHeaderFields(bytes)) {
    require(!field.name.empty());
    require(field.value.find_first_of("\r\n") == std::string::npos);
    for (const Mailbox& box : mailboxesOf(field.value)) {
      require(isPlain(box.name) && isPlain(box.address));
      require(box.address.find('@') != std::string::npos);
    }
  }
  for (const Mailbox& box : mailboxesOf(bytes)) require(isPlain(box.name) && isPlain(box.address));
  const std::string decoded = decodeEncodedWords(bytes);
  require(isPlain(decoded));
  if (decoded.find("=?") == std::string::npos) require(decodeEncodedWords(decoded) == decoded);
  return 0;
}
