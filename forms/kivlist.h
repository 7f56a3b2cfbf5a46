// SPDX-License-Identifier: MIT
#pragma once
// The record list: the records of the record form's sort order, one line
// each, narrowed as a text is typed into its filter (the rule of
// search_index.h); Enter makes the chosen one the record form's current
// record, and Next goes on from it.
#include <memory>

#include "forms/form_module.h"
#include "forms/kivlist_form.h"
#include "forms/record_form_view.h"

namespace kivoran {

namespace records {
class RecordOrder;
}
class RecordListRows;
class CardMarks;

class Kivlist : public FormModule, public KivlistForm {
 public:
  Kivlist(ui::Toolkit& ui, ProgramState& state) : FormModule(ui, state), recordForm_(ui, state) {}

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;

 private:
  void load();
  void buildSearchIndex();
  void filter();
  void moveKey(ui::EventArgs& args);
  void move(ui::KeyCode key);
  void selectShownRecord();
  void choose();
  void close();
  bool countSome();
  void showCount();

  RecordFormView recordForm_;
  std::shared_ptr<const records::RecordOrder> order_;  // read when the list opens
  std::shared_ptr<RecordListRows> rows_;               // of the text in the filter
  std::shared_ptr<CardMarks> marks_;                   // of the rows shown, while the list is open
};

}  // namespace kivoran
