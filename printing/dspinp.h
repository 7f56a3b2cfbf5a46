#pragma once
// The return-address form: five lines printed at the top of envelopes.
#include "app/form_module.h"

namespace kivoran {

class Dspinp : public FormModule {
 public:
  using FormModule::FormModule;

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override { return {}; }
};

}  // namespace kivoran
