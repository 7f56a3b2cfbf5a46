// SPDX-License-Identifier: MIT
#pragma once
// The settings file: one line of seven double-quoted values (the six field
// names, then the printer port) ending CR LF. Values are bytes; UTF-8 passes
// through untouched.
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kivoran {

using SettingsValues = std::array<std::string, 7>;  // six field names, then the port
using FieldNames = std::array<std::string, 6>;

// Reads the first seven values of a settings file from the start and ignores
// whatever follows them. Values may be quoted or not, on one line or on
// several. Throws Failure(error::kInputPastEnd) when a value would
// have to begin at the end of the file (fewer than seven values), and, when
// the bytes are only the start of a longer file (fileGoesOn), when the
// seventh value runs to their end.
SettingsValues readSettingsValues(std::string_view bytes, bool fileGoesOn = false);

// How much of a settings file is read: seven values of any sensible length
// fit many times over; a file whose values go on past it counts as corrupted.
inline constexpr std::size_t kSettingsReadLimit = 64 * 1024;

// The seven values of the settings file at path, reading no more than
// kSettingsReadLimit bytes of it. Throws Failure from the system's error,
// or error::kInputPastEnd as readSettingsValues does.
SettingsValues readSettingsFile(const std::filesystem::path& path);

// The whole file content as the writers produce it: the six names and the
// port, each in double quotes, separated by single commas, ended by CR LF.
// Nothing is escaped, so a double quote inside a name does not read back,
// and a NUL byte is dropped by the reader.
std::string writeSettingsLine(const FieldNames& names, std::string_view port);

// The settings file's name as the program spells it; on disk it is found
// whatever the case of its letters.
inline constexpr std::string_view kSettingsFileName = "KIVORAN.CFG";

// The field names in force while there is no settings file.
inline const FieldNames kDefaultFieldNames = {"Field #1", "Field #2", "Field #3",
                                              "Field #4", "Field #5", "Field #6"};

}  // namespace kivoran
