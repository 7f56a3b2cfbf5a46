// SPDX-License-Identifier: MIT
#pragma once
// The three operations on the settings file: the load at start, the
// field-name setup and the printer-port save. The field names live only in
// the captions of Option1..Option6 (and Label1..Label6) on the record form.
#include <array>
#include <string>

#include "forms/program_state.h"
#include "forms/record_form_view.h"
#include "ui/toolkit/toolkit.h"

namespace kivoran {

class Settings {
 public:
  Settings(ui::Toolkit& ui, ProgramState& state) : ui_(ui), state_(state) {}

  // Reads KIVORAN.CFG (or takes the defaults with a one-time notice) and
  // names the fields on the record form. A failure propagates to the caller,
  // which reports it.
  void load();
  // Asks for six new field names and rewrites the file.
  void setupFieldNames();
  // Rewrites the file with the printer port of the program state, keeping
  // the field names it holds; a failure is reported in a message box.
  void savePrinterPort();

 private:
  void applyNames(const std::array<std::string, 6>& names);

  ui::Toolkit& ui_;
  ProgramState& state_;
  RecordFormView recordForm_{ui_, state_};
};

}  // namespace kivoran
