#pragma once
// The settings file: one line of seven double-quoted values (the six field
// names, then the printer port) ending CR LF, and the small file helpers the
// handlers that read and rewrite it use. Values are bytes; UTF-8 passes
// through untouched.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace kivoran {

using SettingsValues = std::array<std::string, 7>;  // six field names, then the port
using FieldNames = std::array<std::string, 6>;

// Reads the first seven values of a settings file from the start and ignores
// whatever follows them. Values may be quoted or not, on one line or on
// several. Throws ui::Failure(ui::error::kInputPastEnd) when a value would
// have to begin at the end of the file (fewer than seven values).
SettingsValues readSettingsValues(std::string_view bytes);

// The whole file content as the writers produce it: the six names and the
// port, each in double quotes, separated by single commas, ended by CR LF.
// Nothing is escaped, so a double quote inside a name does not read back.
std::string writeSettingsLine(const FieldNames& names, std::string_view port);

// Every byte of a file. Throws ui::Failure (from the system's error) when
// the file cannot be opened or read.
std::string readWholeFile(const std::filesystem::path& path);

// Replaces the contents of a file, creating it if missing, so that a failed
// write never leaves it truncated or lost: the bytes go to a temporary file
// in the same directory, which is flushed to disk and renamed over the
// target. An existing file keeps its permission bits. A symbolic link is
// written through: its final target is replaced, the link stays. Throws
// ui::Failure (from the system's error) and removes the temporary file.
void replaceFileContents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kivoran
