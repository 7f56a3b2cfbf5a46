// SPDX-License-Identifier: MIT
#pragma once
// The fields of a folder by what they hold, found by their names through
// the field-name table (contact_fields.h), as import and export find them.
#include <cstddef>
#include <optional>
#include <vector>

#include "store/contact_values.h"

namespace kivoran::commands {

struct ContactRoles {
  // The field named for the name; else field 1, as the record list leads with it.
  std::size_t name = 0;
  bool nameNamed = false;           // the name field is one named for it
  std::vector<std::size_t> emails;  // named for an e-mail address, in field order
  std::vector<std::size_t> phones;  // for a phone number of any kind but a fax
  std::optional<std::size_t> birthday;
  std::optional<std::size_t> groups;  // Groups or Categories
};

ContactRoles contactRolesOf(const records::ContactFieldNames& names);

// "no field is named for e-mail addresses (E-mail, Email or Mail)", as the
// commands that need one say.
inline constexpr const char* kNoEmailField = "no field is named for e-mail addresses (E-mail, Email or Mail)";

}  // namespace kivoran::commands
