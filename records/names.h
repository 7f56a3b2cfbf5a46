#pragma once
// The record form: shows one contact of the People table in six boxes and
// browses, adds, saves and deletes records in one of six sort orders.
#include <array>
#include <string_view>

#include "app/form_module.h"

namespace kivoran {

class Names : public FormModule {
 public:
  // The names other forms use to read and write the record form: box n
  // shows field n, label n names it with a colon, and option n sorts by it
  // with the field's name as its caption.
  static constexpr std::string_view kForm = "Names";
  static constexpr std::array<std::string_view, 6> kFieldBox = {"Text1", "Text2", "Text3",
                                                                "Text4", "Text5", "Text6"};
  static constexpr std::array<std::string_view, 6> kFieldLabel = {"Label1", "Label2", "Label3",
                                                                  "Label4", "Label5", "Label6"};
  static constexpr std::array<std::string_view, 6> kSortOption = {"Option1", "Option2", "Option3",
                                                                  "Option4", "Option5", "Option6"};
  // Field n (1..6) of the lists above.
  static constexpr std::string_view fieldBox(int n) { return kFieldBox[static_cast<std::size_t>(n - 1)]; }
  static constexpr std::string_view fieldLabel(int n) { return kFieldLabel[static_cast<std::size_t>(n - 1)]; }
  static constexpr std::string_view sortOption(int n) { return kSortOption[static_cast<std::size_t>(n - 1)]; }

  using FormModule::FormModule;

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;

  void ShowCurrentRecord();
  void ShowFirstRecord();

 private:
  void load();
  void openOrCreate();
  void save();
  bool saveOverShownRecord();
  void add();
  void remove();
  bool removeShownRecord();
  void next();
  void previous();
  void sortBy(int field);
  void enterToNextBox(int field, ui::EventArgs& args);
  void enterAsksToSave(ui::EventArgs& args);
  void RecordKeyDown(ui::EventArgs& args);
};

}  // namespace kivoran
