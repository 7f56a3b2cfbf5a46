// SPDX-License-Identifier: MIT
#pragma once
// Contacts as comma-separated values: the file other programs exchange as
// CSV, UTF-8 with CR LF line ends, a header of the six field names and one
// row per record.
//
// csv_rows.h reads the rows of such a file, csv_contact_reader.h its
// records.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_fields.h"

namespace kivoran::records {

// One row as a line ending CR LF. A cell is quoted, its quotes doubled, when
// it holds a comma, a quote, CR or LF, begins or ends with a space or a
// tab, or begins with a byte order mark; a row of one empty cell is written as "" so that it is not a blank
// line.
std::string writeCsvRow(const std::vector<std::string>& cells);
// The same row added to out, as it is written.
void appendCsvRow(std::string& out, std::span<const std::string_view> cells);

// The header of the six names and one row per record, each value without
// its trailing spaces.
std::string writeContactsCsv(const ContactFieldNames& names, const std::vector<ContactValues>& records);

}  // namespace kivoran::records
