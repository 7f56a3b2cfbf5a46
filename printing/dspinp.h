#pragma once
// The return-address form: five lines printed at the top of envelopes.
#include <array>
#include <string_view>

#include "app/form_module.h"

namespace kivoran {

class Dspinp : public FormModule {
 public:
  static constexpr std::string_view kForm = "Dspinp";
  // The boxes of return-address lines 1 to 5.
  static constexpr std::array<std::string_view, 5> kLineBox = {"Namebox", "Addrbox", "Ctybox", "Phonebox",
                                                               "Ctcbox"};

  using FormModule::FormModule;

  const ui::FormDesign& design() const override;
  std::vector<ui::Binding> bindings() override;

 private:
  void quit();
  // Enter, Esc and the length limit in return-address line `line` (0 to 4).
  void lineKeyPress(std::size_t line, ui::EventArgs& args);
};

}  // namespace kivoran
