// SPDX-License-Identifier: MIT
#include "forms/kivcard.h"

#include "base/ascii.h"
#include "base/control_characters.h"
#include "base/failure.h"
#include "formats/card_values.h"

namespace kivoran {

using namespace ui;

namespace {

constexpr ControlDesign kControls[] = {
    // name, kind, top, left, height, width, tab index, caption, back, fore, flags
    {"txtValues", ControlKind::TextBox, 0, 0, 18, 74, 0, "", kLightBlue, kWhite,
     kMultiLine | kBordered | kHScroll | kVScroll},
    {"lblKeys", ControlKind::Label, 18, 1, 1, 72, 1,
     "Esc or Enter closes. The arrows, PageUp, PageDown, Home and End scroll.", kLightGrey, kBlack, kLiteral},
};

static_assert(hasControl(kControls, Kivcard::kValuesBox));

// Over the record form, in the rows of a 24-row screen.
const FormDesign kDesign{
    Kivcard::kForm, "Card",        1,        2, 21, 76, BorderStyle::Single, WindowState::Normal, kLightGrey,
    kBlack,         kCloseAllowed, kControls};

constexpr const char* kCardHeading = "In the card, not on the form:";
constexpr const char* kNoCard = "No card is kept for this record: it holds the six fields alone.";

}  // namespace

const FormDesign& Kivcard::design() const { return kDesign; }

std::vector<Binding> Kivcard::bindings() {
  return {
      {"", EventKind::Load, [this](EventArgs&) { load(); }},
      {std::string(kValuesBox), EventKind::KeyDown, [this](EventArgs& args) { valuesKeyDown(args); }},
      {std::string(kValuesBox), EventKind::KeyPress, [this](EventArgs& args) { valuesKeyPress(args); }},
  };
}

// The box starts at its first line; a line wider than the box scrolls
// sideways, as the help viewer's do.
void Kivcard::load() {
  std::vector<std::string> lines = fieldLines();
  lines.emplace_back();
  const std::vector<std::string> kept = keptCardLines();
  lines.insert(lines.end(), kept.begin(), kept.end());
  std::string text;
  for (const std::string& line : lines) text += line + '\r';
  ui_.setText(kForm, kValuesBox, text);
}

// The six fields as the record form shows them, saved or not, each marked
// by its name and number.
std::vector<std::string> Kivcard::fieldLines() const {
  std::vector<std::string> lines;
  for (int n = 1; n <= 6; ++n) {
    const std::string shown = records::oneLine(recordForm_.shownText(n));
    std::string line = recordForm_.fieldName(n) + " (field " + std::to_string(n) + "):";
    if (!shown.empty()) line += " " + shown;
    lines.push_back(line);
  }
  return lines;
}

// What the card kept for the shown record holds besides the fields; a
// record being added has no card yet. A data file that cannot be read is
// said so: the fields are shown all the same.
std::vector<std::string> Kivcard::keptCardLines() {
  std::optional<records::CardIdentity> kept;
  try {
    const std::optional<records::RecordId> shown = state_.people.currentId();
    if (state_.addingRecord == 0 && shown) kept = state_.people.cards().of(shown->value);
  } catch (const Failure& failure) {
    return {std::string("The card cannot be read: ") + failure.what()};
  }
  const std::optional<records::VcardCard> card =
      kept && !kept->card.empty() ? records::readKeptCard(kept->card) : std::nullopt;
  if (!card) return {kNoCard};
  records::ContactFieldNames names;
  for (int n = 1; n <= 6; ++n) names[static_cast<std::size_t>(n - 1)] = recordForm_.fieldName(n);
  const records::ContactCardWriter writer(names);
  const std::vector<records::CardValue> values =
      records::cardValues(*card, records::propertiesShownByFields(*card, *kept, writer));
  std::vector<std::string> lines{values.empty() ? "The card holds nothing besides the fields."
                                                : kCardHeading};
  for (const records::CardValue& value : values) lines.push_back(records::cardValueLine(value));
  return lines;
}

// Read only: the keys that would edit do nothing, the rest scroll.
void Kivcard::valuesKeyDown(EventArgs& args) {
  if (args.keyCode == KeyCode::Backspace || args.keyCode == KeyCode::Delete) args.keyCode = KeyCode::None;
}

void Kivcard::valuesKeyPress(EventArgs& args) {
  if (args.charCode == kEsc || args.charCode == kCr) {
    ui_.unload(kForm);
    return;
  }
  args.charCode = 0;
}

}  // namespace kivoran
