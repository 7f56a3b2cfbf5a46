// SPDX-License-Identifier: MIT
#pragma once
// A record's six values and the six field names, as every layer above the
// table passes them.
#include <array>
#include <string>

namespace kivoran::records {

// The values of fields 1 to 6 of one record, without the filling spaces.
using ContactValues = std::array<std::string, 6>;
// The names of fields 1 to 6, as the settings give them.
using ContactFieldNames = std::array<std::string, 6>;

}  // namespace kivoran::records
