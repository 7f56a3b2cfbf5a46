// SPDX-License-Identifier: MIT
#include "forms/settings.h"

#include <algorithm>
#include <filesystem>

#include "base/failure.h"
#include "base/file_lookup.h"
#include "base/files.h"
#include "services/settings_file.h"

namespace kivoran {

using namespace ui;

namespace {

constexpr std::string_view kSettingsFile = kSettingsFileName;
constexpr std::size_t kMaxNameLength = 10;

std::string numbered(std::string_view prefix, int n, std::string_view suffix = {}) {
  return std::string(prefix) + std::to_string(n) + std::string(suffix);
}

// The settings file under the spelling it has on disk, else the name a new
// file gets; without the "./", so that messages name it as the user knows it.
std::filesystem::path settingsPath() { return fileForName(kSettingsFile).lexically_normal(); }

// An answer the field-name setup refuses: too long, or holding a double
// quote, which the file format cannot carry.
bool refusedName(const std::string& answer) {
  return toUtf32(answer).size() > kMaxNameLength || answer.find('"') != std::string::npos;
}

// Rewrites the settings file with the six names it holds (empty ones for a
// missing or empty file) and a new port. Throws Failure, with
// error::kInputPastEnd when the file holds fewer than seven values.
void rewritePort(std::string_view port) {
  const std::filesystem::path file = settingsPath();
  FieldNames names;
  if (findFileIgnoringCase(kSettingsFile)) {
    bool cut = false;
    if (const std::string bytes = readFileStart(file, kSettingsReadLimit, cut); !bytes.empty()) {
      const SettingsValues values = readSettingsValues(bytes, cut);
      std::copy_n(values.begin(), names.size(), names.begin());
    }
  }
  replaceFileContents(file, writeSettingsLine(names, port));
}

}  // namespace

void Settings::applyNames(const std::array<std::string, 6>& names) {
  for (int n = 1; n <= 6; ++n) recordForm_.nameField(n, names[static_cast<std::size_t>(n - 1)]);
}

void Settings::load() {
  auto file = findFileIgnoringCase(kSettingsFile);
  if (!file) {
    applyNames(kDefaultFieldNames);
    state_.printerPort = "LPT1";
    if (state_.configNoticeShown == 0) {
      ui_.messageBox("No Setup 'KIVORAN.CFG' file found", MessageBoxStyle::OkOnly, "Message");
      state_.configNoticeShown = 1;
    }
    return;
  }
  ui_.setAppearance(AppearanceSetting::DesktopFillCharacter, 219);
  ui_.setAppearance(AppearanceSetting::ActiveFrameBackground, 5);
  SettingsValues values = readSettingsFile(*file);
  state_.printerPort = values[6];
  if (state_.printerPort.empty()) state_.printerPort = "LPT1";
  applyNames({values[0], values[1], values[2], values[3], values[4], values[5]});
}

void Settings::setupFieldNames() {
  std::array<std::string, 6> names;
  for (int n = 1; n <= 6; ++n) {
    std::string answer;
    for (;;) {
      answer = ui_.inputDialog(numbered("Enter Field #", n, " Name") + "\rUp to 10 characters",
                               "Setup/Field Names");
      if (!refusedName(answer)) break;
      ui_.tone(100, 1);
    }
    names[static_cast<std::size_t>(n - 1)] = answer.empty() ? recordForm_.fieldName(n) : answer;
  }
  try {
    replaceFileContents(settingsPath(), writeSettingsLine(names, state_.printerPort));
  } catch (const Failure& failure) {
    ui_.messageBox(failure.what(), MessageBoxStyle::OkOnly, "Message");
    return;
  }
  applyNames(names);
}

void Settings::savePrinterPort() {
  try {
    rewritePort(state_.printerPort);
  } catch (const Failure& failure) {
    // Too few values are reported as the start-up reports them; the file
    // is left as it was either way.
    const bool corrupted = failure.number() == error::kInputPastEnd;
    ui_.messageBox(corrupted ? std::string("Setup file corrupted") : failure.what(), MessageBoxStyle::OkOnly,
                   "Message");
  }
}

}  // namespace kivoran
