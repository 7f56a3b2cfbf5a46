#pragma once
// The search dialog: finds a record by the field of the current sort order.
#include <string_view>

#include "app/form_module.h"

namespace kivoran {

class Kivsrch : public FormModule {
 public:
  static constexpr std::string_view kForm = "frmSearch";
  using FormModule::FormModule;

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;
};

}  // namespace kivoran
