// SPDX-License-Identifier: MIT
#include "forms/form_module.h"

#include <new>
#include <string>

#include "base/failure.h"
#include "store/data_file_failure.h"

namespace kivoran {

// Wraps a handler so that a Failure or std::bad_alloc it throws ends in a message box, while other
// exceptions pass through; the result keeps `this`, so it must not run after the module is
// destroyed.
ui::Handler FormModule::reporting(ui::Handler command) {
  return [this, command = std::move(command)](ui::EventArgs& args) {
    try {
      command(args);
    } catch (const Failure& failure) {
      ui_.messageBox("Error: " + records::userText(failure), ui::MessageBoxStyle::OkOnly, "Error!");
    } catch (const std::bad_alloc&) {
      // A bad_alloc carries no Failure for userText to word, so the text comes from the error
      // code.
      ui_.messageBox("Error: " + standardText(error::kOutOfMemory), ui::MessageBoxStyle::OkOnly, "Error!");
    }
  };
}

}  // namespace kivoran
