// SPDX-License-Identifier: MIT
#include "forms/kivlist.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/failure.h"
#include "formats/card_search_values.h"
#include "forms/card_marks.h"
#include "forms/names_form.h"
#include "store/card_identities.h"
#include "store/data_file_failure.h"
#include "store/matching_records.h"
#include "store/search_index.h"
#include "ui/toolkit/list_source.h"

namespace kivoran {

using namespace ui;

namespace {

constexpr std::string_view kFilter = "txtFilter";
constexpr std::string_view kHeader = "lblHeader";
constexpr std::string_view kList = "lstRecords";
constexpr std::string_view kCount = "lblCount";

constexpr int kListHeight = 14;
constexpr int kListWidth = 71;

constexpr ControlDesign kControls[] = {
    // name, kind, top, left, height, width, tab index, caption, back, fore, flags
    {"lblFind", ControlKind::Label, 1, 1, 1, 6, 0, "&Find:", kLightGrey, kBlack},
    {"txtFilter", ControlKind::TextBox, 0, 8, 3, 38, 1, "", kLightGrey, kBlack, kBordered},
    {"lstRecords", ControlKind::ListBox, 4, 2, kListHeight, kListWidth, 2, "", kBlack, kWhite,
     kBordered | kVScroll},
    {"cmdOK", ControlKind::CommandButton, 0, 48, 3, 10, 3, "OK", kLightGrey, kBlack, kEnterButton},
    {"cmdCancel", ControlKind::CommandButton, 0, 60, 3, 12, 4, "Cancel", kLightGrey, kBlack, kEscButton},
    {"lblHeader", ControlKind::Label, 3, 3, 1, 68, 5, "", kLightGrey, kBlack},
    {"lblCount", ControlKind::Label, 18, 3, 1, 68, 6, "", kLightGrey, kBlack},
};

static_assert(hasControl(kControls, kFilter) && hasControl(kControls, kHeader) &&
              hasControl(kControls, kList) && hasControl(kControls, kCount));

const FormDesign kDesign{
    Kivlist::kForm, "Record List", 1,        2, 22, 76, BorderStyle::Single, WindowState::Normal, kLightGrey,
    kBlack,         kCloseAllowed, kControls};

// The rows inside the list's border: a page of PageUp and PageDown.
constexpr std::size_t kShownRows = kListHeight - 2;

// Fields 1, 2 and 3 in columns of these widths (in cells), a blank
// between them, and the last cell before the list's scroll bar for the
// mark of a record whose card holds more (CardMarks).
constexpr std::array<int, 3> kColumns = {23, 21, 21};
static_assert(kColumns[0] + kColumns[1] + kColumns[2] + 3 == kListWidth - 3);

// One line of the list, or its header: fields 1, 2 and 3 in their columns.
std::string listLine(std::string_view first, std::string_view second, std::string_view third) {
  std::string line;
  line += columnText(first, kColumns[0]);
  line += ' ';
  line += columnText(second, kColumns[1]);
  line += ' ';
  line += columnText(third, kColumns[2]);
  return line;
}

std::string countText(records::MatchingRecords& matches) {
  const std::size_t total = matches.total();
  return std::to_string(matches.found()) + (matches.counted() ? "" : "+") + " of " + std::to_string(total) +
         (total == 1 ? " record" : " records");
}

// The third column of a match: field 3, or, where the words looked for
// matched none of the three fields shown, the value that matched (another
// field, or a value of the record's kept card), so that a row shows why it
// is there.
std::string shownThird(records::PeopleTable& table, const records::PeopleTable::OrderedRow& record,
                       const std::vector<std::string>& words) {
  const records::PeopleTable::StoredFields& fields = record.fields;
  if (words.empty() || records::recordMatches({fields[0], fields[1], fields[2], "", "", ""}, words))
    return fields[2];
  const std::vector<std::string> shown = {fields[0], fields[1], fields[2]};
  std::vector<std::string> others = {fields[3], fields[4], fields[5]};
  if (const std::optional<std::string> matched = records::matchedValue(shown, others, words)) return *matched;
  records::CardIdentities& cards = table.cards();
  if (const std::optional<records::CardIdentity> identity =
          cards.exists() ? cards.of(record.id.value) : std::nullopt) {
    for (std::string& value : records::cardSearchTexts(identity->card)) others.push_back(std::move(value));
  }
  return records::matchedValue(shown, others, words).value_or(fields[2]);
}

constexpr const char* kDeletedMeanwhile = "This record was deleted by another program.";

}  // namespace

// The list's rows: the matches of one text, a line each. The list asks
// for a screenful and one more first, so that the count shows whether
// there are more; each time it asks again (a move past the last row known)
// a screenful further.
class RecordListRows : public ListSource {
 public:
  RecordListRows(records::PeopleTable& table, std::shared_ptr<const records::RecordOrder> order,
                 std::string_view text, std::shared_ptr<CardMarks> marks)
      : table_(table), matches_(table, std::move(order), text), marks_(std::move(marks)) {}

  RowCount rowCount() override {
    matches_.find(asked_ ? matches_.found() + kShownRows : kShownRows + 1);
    asked_ = true;
    return {matches_.found(), matches_.counted()};
  }
  std::string rowText(std::size_t row) override {
    const records::PeopleTable::OrderedRow* record = matches_.at(row);
    if (!record) return {};
    std::string line =
        listLine(record->fields[0], record->fields[1], shownThird(table_, *record, matches_.words()));
    if (marks_->holdsMore(record->id)) line += CardMarks::kMark;
    return line;
  }

  records::MatchingRecords& matches() { return matches_; }

 private:
  records::PeopleTable& table_;
  records::MatchingRecords matches_;
  std::shared_ptr<CardMarks> marks_;
  bool asked_ = false;
};

const FormDesign& Kivlist::design() const { return kDesign; }

std::vector<Binding> Kivlist::bindings() {
  return {
      {"", EventKind::Load, [this](EventArgs&) { load(); }},
      {std::string(kFilter), EventKind::Change, reporting([this](EventArgs&) { filter(); })},
      {std::string(kFilter), EventKind::KeyDown, reporting([this](EventArgs& args) { moveKey(args); })},
      {std::string(kList), EventKind::KeyDown, reporting([this](EventArgs& args) { moveKey(args); })},
      {"cmdOK", EventKind::Click, reporting([this](EventArgs&) { choose(); })},
      {"cmdCancel", EventKind::Click, [this](EventArgs&) { close(); }},
  };
}

// A failure here (the data file unreadable) goes to the command that
// opened the list, which unloads it.
void Kivlist::load() {
  order_.reset();
  rows_.reset();
  ui_.setCaption(kForm, kHeader,
                 listLine(recordForm_.fieldName(1), recordForm_.fieldName(2), recordForm_.fieldName(3)));
  records::ContactFieldNames names;
  for (int n = 1; n <= 6; ++n) names[static_cast<std::size_t>(n - 1)] = recordForm_.fieldName(n);
  marks_ = std::make_shared<CardMarks>(state_.people, names);
  buildSearchIndex();
  const int field = recordForm_.sortField();
  order_ = std::make_shared<const records::RecordOrder>(state_.people, field == 0 ? 1 : field);
  filter();
  selectShownRecord();
}

// The list opens on the record the form shows, so that Enter keeps the
// user's place; with no filter its row is its place in the order.
void Kivlist::selectShownRecord() {
  const std::optional<records::RecordId> shown = state_.people.currentId();
  if (!shown) return;
  if (const std::optional<std::size_t> position = order_->positionOf(*shown))
    ui_.setListIndex(kForm, kList, *position);
}

// A data file without the search index gets it the first time the list
// opens there: a few seconds for a million records, shown on the count
// line. Where it cannot be made, the list finds the records without it,
// more slowly.
void Kivlist::buildSearchIndex() {
  records::SearchIndex& search = state_.people.search();
  if (search.exists() || state_.people.isReadOnly()) return;
  ui_.show(kForm);
  try {
    search.build([this](std::size_t done, std::size_t total) {
      ui_.setCaption(kForm, kCount,
                     "Building the search index (once): " + std::to_string(done) + " of " +
                         std::to_string(total) + " records");
      ui_.refresh();
    });
  } catch (const Failure& failure) {
    ui_.messageBox("Error: " + records::userText(failure) +
                       "\r\rThe list finds the records without the search index, more slowly.",
                   MessageBoxStyle::OkOnly, "Error!");
  }
}

// The matches of the filter's text from the first; a count that lags is
// finished while nobody types.
void Kivlist::filter() {
  rows_ = std::make_shared<RecordListRows>(state_.people, order_, ui_.text(kForm, kFilter), marks_);
  ui_.setListSource(kForm, kList, rows_);
  showCount();
  std::function<bool()> counting;
  if (!rows_->matches().counted()) counting = [this] { return countSome(); };
  ui_.whenIdle(kForm, std::move(counting));
}

bool Kivlist::countSome() {
  records::MatchingRecords& matches = rows_->matches();
  const std::size_t known = matches.found();
  bool more = false;
  try {
    more = matches.countSome();
  } catch (const Failure&) {
    return false;  // the count stays as it is; a move to the end counts again
  }
  // Walking without the index finds rows as it goes: the list shows them.
  if (!more || matches.found() != known) ui_.refreshList(kForm, kList);
  showCount();
  return more;
}

void Kivlist::showCount() { ui_.setCaption(kForm, kCount, countText(rows_->matches())); }

// The moving keys move in the list, from the filter box too.
void Kivlist::moveKey(EventArgs& args) {
  switch (args.keyCode) {
    case KeyCode::Up:
    case KeyCode::Down:
    case KeyCode::PageUp:
    case KeyCode::PageDown:
    case KeyCode::Home:
    case KeyCode::End:
      move(args.keyCode);
      args.keyCode = KeyCode::None;
      break;
    default: break;
  }
}

void Kivlist::move(KeyCode key) {
  records::MatchingRecords& matches = rows_->matches();
  if (key == KeyCode::End && !matches.counted()) {
    matches.count();
    ui_.refreshList(kForm, kList);
  }
  std::size_t known = ui_.listCount(kForm, kList);
  if (known == 0) return;
  using Row = long long;
  const Row at = static_cast<Row>(ui_.listIndex(kForm, kList).value_or(0));
  const Row page = static_cast<Row>(kShownRows);
  Row target = 0;
  switch (key) {
    case KeyCode::Up: target = at - 1; break;
    case KeyCode::Down: target = at + 1; break;
    case KeyCode::PageUp: target = at - page; break;
    case KeyCode::PageDown: target = at + page; break;
    case KeyCode::End: target = static_cast<Row>(known) - 1; break;
    default: target = 0; break;
  }
  if (target >= static_cast<Row>(known) && !matches.counted()) {
    ui_.refreshList(kForm, kList);  // the rows after the last known, a screenful further
    known = ui_.listCount(kForm, kList);
  }
  ui_.setListIndex(kForm, kList,
                   static_cast<std::size_t>(std::clamp<Row>(target, 0, static_cast<Row>(known) - 1)));
  showCount();
}

// The chosen record becomes the record form's current record, in the
// form's own order, so that Next goes on from it; the cursor goes to its
// first box.
void Kivlist::choose() {
  const std::optional<std::size_t> row = ui_.listIndex(kForm, kList);
  if (!row) {
    ui_.tone(100, 1);  // no record to choose
    return;
  }
  const records::PeopleTable::OrderedRow* record = rows_->matches().at(*row);
  const std::optional<records::RecordId> shown = state_.people.currentId();
  // The record the form shows stays as it is, with what was typed into it.
  if (record && shown && record->id == *shown) {
    close();
    ui_.setFocus(NamesForm::kForm, NamesForm::fieldBox(1));
    return;
  }
  if (record && state_.people.moveTo(record->id)) {
    close();
    recordForm_.showCurrentRecord();
    ui_.setFocus(NamesForm::kForm, NamesForm::fieldBox(1));
    return;
  }
  // Deleted since the list was made: the table goes back to the record
  // the form shows, and the list is made again.
  if (!shown || !state_.people.moveTo(*shown)) state_.people.first();
  ui_.messageBox(kDeletedMeanwhile, MessageBoxStyle::OkOnly, "Error!");
  order_ = std::make_shared<const records::RecordOrder>(state_.people, order_->field());
  filter();
}

void Kivlist::close() {
  ui_.unload(kForm);
  rows_.reset();
  order_.reset();
  marks_.reset();
}

}  // namespace kivoran
