#pragma once
// The help viewer: one topic of the help file in a scrollable box.
#include "app/form_module.h"

namespace kivoran {

class Docs : public FormModule {
 public:
  using FormModule::FormModule;

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override { return {}; }
};

}  // namespace kivoran
