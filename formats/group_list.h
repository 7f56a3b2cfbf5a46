// SPDX-License-Identifier: MIT
#pragma once
// The groups of a record: its Groups (or Categories) field, the names
// parted by commas as vCard's CATEGORIES parts them. Pure.
#include <string>
#include <string_view>
#include <vector>

namespace kivoran::records {

// The names, each without the white space around it; empty ones left out.
std::vector<std::string> groupNamesOf(std::string_view field);

// Whether the field names the group, case and accents aside.
bool namesGroup(std::string_view field, std::string_view group);

// The field as the value of a CATEGORIES line: the names with vCard's
// escapes ("\\", "\\;", "\\,", "\\n"), parted by bare commas.
std::string categoriesValueOf(std::string_view field);

}  // namespace kivoran::records
