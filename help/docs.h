#pragma once
// The help viewer: one topic of the help file in a scrollable box.
#include <string_view>

#include "app/form_module.h"

namespace kivoran {

class Docs : public FormModule {
 public:
  static constexpr std::string_view kForm = "Docs";
  static constexpr std::string_view kTopicBox = "Text1";
  using FormModule::FormModule;

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override { return {}; }
};

}  // namespace kivoran
