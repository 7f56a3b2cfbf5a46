// SPDX-License-Identifier: MIT
#include "commands/contact_roles.h"

#include "formats/contact_fields.h"

namespace kivoran::commands {

// Walks the field names once and files each position under the role its name stands for; a name
// the table does not know is skipped. Name, birthday and groups keep the first match, while e-mail
// and phone fields are all collected.
ContactRoles contactRolesOf(const records::ContactFieldNames& names) {
  using Kind = records::ContactValueKind;
  ContactRoles roles;
  for (std::size_t f = 0; f < names.size(); ++f) {
    const std::optional<Kind> kind = records::kindOfFieldName(names[f]);
    if (!kind) continue;
    switch (*kind) {
      case Kind::kName:
        // Position 0 is both the default and a possible match, so the flag tells whether a name
        // field was already found.
        if (!roles.nameNamed) roles.name = f;
        roles.nameNamed = true;
        break;
      case Kind::kEmail: roles.emails.push_back(f); break;
      case Kind::kPhone:
      case Kind::kMobile:
      case Kind::kHomePhone:
      case Kind::kWorkPhone: roles.phones.push_back(f); break;
      case Kind::kBirthday:
        if (!roles.birthday) roles.birthday = f;
        break;
      case Kind::kGroups:
        if (!roles.groups) roles.groups = f;
        break;
      default: break;
    }
  }
  return roles;
}

}  // namespace kivoran::commands
