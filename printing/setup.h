#pragma once
// The printer setup dialog: chooses LPT1, LPT2 or LPT3 and stores it.
#include <string_view>

#include "app/form_module.h"
#include "shell/settings.h"

namespace kivoran {

class Setup : public FormModule {
 public:
  static constexpr std::string_view kForm = "Setup";
  // The three port options and the port each stands for.
  struct PortOption {
    std::string_view option, port;
  };
  static constexpr PortOption kPortOptions[] = {
      {"lpt1choice", "LPT1"}, {"LPT2choice", "LPT2"}, {"LPT3choice", "LPT3"}};

  Setup(ui::Toolkit& ui, ProgramState& state, Settings& settings) : FormModule(ui, state), settings_(settings) {}

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;

 private:
  void load();

  Settings& settings_;
};

}  // namespace kivoran
