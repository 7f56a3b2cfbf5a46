// SPDX-License-Identifier: MIT
#pragma once
// The help viewer: one topic of the help file in a scrollable box.
#include <string_view>

#include "forms/docs_form.h"
#include "forms/form_module.h"

namespace kivoran {

class Docs : public FormModule, public DocsForm {
 public:
  using FormModule::FormModule;

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;

 private:
  void load();
  void printTopic();
  void quit();
  void topicBoxKeyPress(const ui::EventArgs& args);
};

}  // namespace kivoran
