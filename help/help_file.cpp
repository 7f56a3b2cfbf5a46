/*
 * Looks a name up through findFileIgnoringCase, first match winning; built without
 * KIVORAN_DATA_DIR, only the first lookup remains.
 */
#include "help/help_file.h"

#include <system_error>

#include "base/file_lookup.h"

namespace kivoran {

std::optional<std::filesystem::path> locateHelpFile(std::string_view name) {
  if (auto here = findFileIgnoringCase(name)) return here;
#ifdef KIVORAN_DATA_DIR
  if (auto installed = findFileIgnoringCase(name, KIVORAN_DATA_DIR)) return installed;
#endif
  return std::nullopt;
}

}  // namespace kivoran
