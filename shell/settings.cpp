/*
 * Keeps six field names and the printer port in step between the settings file, the program state
 * and the captions of the Names form. Loading fills captions and port from the file, or from
 * defaults without one. Both saving commands rewrite the whole line: naming takes the port from
 * the state, while choosing a port takes the names it finds in the file. Loading should come
 * before naming, which relies on the port and captions it sets.
 */
#include "shell/settings.h"

#include "app/file_lookup.h"
#include "shell/settings_file.h"
#include "ui/failure.h"

namespace kivoran {

using namespace ui;

namespace {

constexpr std::string_view kSettingsFile = "KIVORAN.CFG";
constexpr std::size_t kMaxNameLength = 10;

std::string numbered(std::string_view prefix, int n, std::string_view suffix = {}) {
  return std::string(prefix) + std::to_string(n) + std::string(suffix);
}

// An answer the field-name setup refuses: too long, or holding a double
// quote, which the file format cannot carry.
bool refusedName(const std::string& answer) {
  // The limit counts UTF-32 units, not bytes, so ten two-byte letters still pass.
  return toUtf32(answer).size() > kMaxNameLength || answer.find('"') != std::string::npos;
}

}  // namespace

void Settings::applyNames(const std::array<std::string, 6>& names) {
  for (int n = 1; n <= 6; ++n) ui_.setCaption("Names", numbered("Label", n), names[static_cast<std::size_t>(n - 1)] + ":");
  // No colon here: setupFieldNames reads these captions back as names.
  for (int n = 1; n <= 6; ++n) ui_.setCaption("Names", numbered("Option", n), names[static_cast<std::size_t>(n - 1)]);
}

void Settings::load() {
  auto file = findFileIgnoringCase(kSettingsFile);
  if (!file) {
    for (int n = 1; n <= 6; ++n) ui_.setCaption("Names", numbered("Label", n), numbered("Field #", n, ":"));
    for (int n = 1; n <= 6; ++n) ui_.setCaption("Names", numbered("Option", n), numbered("Field #", n));
    state_.printerPort = "LPT1";
    if (state_.configNoticeShown == 0) {
      ui_.messageBox("No Setup 'KIVORAN.CFG' file found", kOkOnly, "Message");
      state_.configNoticeShown = 1;
    }
    return;
  }
  ui_.setAppearance(kDesktopFillCharacter, 219);
  ui_.setAppearance(kActiveFrameBackground, 5);
  // A failure to read or parse is not caught here and reaches the caller before any caption
  // changes.
  SettingsValues values = readSettingsValues(readWholeFile(*file));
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
    // An empty answer passes the check above and keeps the name now shown.
    names[static_cast<std::size_t>(n - 1)] =
        answer.empty() ? ui_.caption("Names", numbered("Option", n)) : answer;
  }
  try {
    replaceFileContents(fileForName(kSettingsFile), writeSettingsLine(names, state_.printerPort));
  } catch (const Failure& failure) {
    ui_.messageBox(failure.what(), kOkOnly, "Message");
    return;
  }
  // Reached only once the file is replaced, so a failed save leaves the old captions standing.
  applyNames(names);
}

void Settings::savePrinterPort() {
  for (std::string_view port : {"LPT1", "LPT2", "LPT3"}) {
    std::string option = std::string(port == "LPT1" ? "lpt1choice" : port == "LPT2" ? "LPT2choice" : "LPT3choice");
    // With no option set the port stays as it was; with several, the last wins.
    if (ui_.value("Setup", option)) state_.printerPort = std::string(port);
  }
  std::filesystem::path file = fileForName(kSettingsFile);
  try {
    FieldNames names;
    if (std::string bytes = findFileIgnoringCase(kSettingsFile) ? readWholeFile(file) : std::string();
        !bytes.empty()) {
      SettingsValues values;
      try {
        values = readSettingsValues(bytes);
      } catch (const Failure&) {
        // Fewer than seven values: the file is left as it was.
        ui_.messageBox("Setup file corrupted", kOkOnly, "Message");
        ui_.unload("Setup");
        return;
      }
      // Only the names are kept; the seventh value, the old port, gives way to the one in the
      // state.
      std::copy(values.begin(), values.begin() + 6, names.begin());
    }
    replaceFileContents(file, writeSettingsLine(names, state_.printerPort));
  } catch (const Failure& failure) {
    ui_.messageBox(failure.what(), kOkOnly, "Message");
  }
  ui_.unload("Setup");
}

}  // namespace kivoran
