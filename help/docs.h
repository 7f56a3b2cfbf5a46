#pragma once
// The help viewer: one topic of the help file in a scrollable box.
#include <string_view>

#include "app/form_module.h"

namespace kivoran {

class Docs : public FormModule {
 public:
  static constexpr std::string_view kForm = "Docs";
  static constexpr std::string_view kTopicBox = "Text1";
  // The topic that holds the blank invoice; printing it asks first.
  static constexpr int kInvoiceTopic = 6;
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
