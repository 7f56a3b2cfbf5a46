// SPDX-License-Identifier: MIT
#include "store/data_file_failure.h"

namespace kivoran::records {

namespace {

// SQLite's text for SQLITE_BUSY (and its extended codes), as the engine's
// failures carry it.
constexpr std::string_view kBusyText = "database is locked";

}  // namespace

bool isDataFileInUse(const Failure& failure) {
  if (failure.number() != error::kDatabase) return false;
  const std::string_view text = failure.what();
  return text == kBusyText || text.ends_with(": " + std::string(kBusyText));
}

std::string userText(const Failure& failure) {
  return isDataFileInUse(failure) ? std::string(kDataFileInUse) : std::string(failure.what());
}

}  // namespace kivoran::records
