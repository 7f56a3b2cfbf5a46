// SPDX-License-Identifier: MIT
#pragma once
// The one way other modules read and fill the record form: the name of
// field n (the caption of its sort option, the only place the names live),
// the text box n shows, saved or not, and the showing of a record.
#include <string>
#include <string_view>

namespace kivoran {

namespace ui {
class Toolkit;
}
namespace records {
class PeopleRecord;
}
struct ProgramState;

class RecordFormView {
 public:
  RecordFormView(ui::Toolkit& ui, ProgramState& state) : ui_(ui), state_(state) {}

  // The name of field n (1..6).
  std::string fieldName(int n) const;
  // Names field n: the caption of its sort option, and of its label with a
  // colon.
  void nameField(int n, std::string_view name);
  // The field whose sort option is selected; 0 when none is.
  int sortField() const;
  // What box n shows.
  std::string shownText(int n) const;

  // The six fields of a record into the six boxes.
  void show(const records::PeopleRecord& record);
  // The table's current record, read into the record form's buffer and
  // shown (ShowCurrentRecord).
  void showCurrentRecord();
  // The first record of the current order, shown (ShowFirstRecord); in a
  // table another program emptied, the blank record of a new file.
  void showFirstRecord();

 private:
  ui::Toolkit& ui_;
  ProgramState& state_;
};

}  // namespace kivoran
