// SPDX-License-Identifier: MIT
#pragma once
// The program-wide variables the form modules share, the one open handle
// on the contact table and the one printer channel.
#include <string>

#include "formats/card_search_values.h"
#include "services/printer_channel.h"
#include "store/people_record.h"
#include "store/people_table.h"

namespace kivoran {

struct ProgramState {
  // The search index reads the kept cards through formats.
  ProgramState() { records::installCardSearch(); }

  std::string printerPort;     // "LPT1", "LPT2" or "LPT3"; empty until the settings load
  std::string helpFile;        // "KIVORAN.HLP", set when the main form loads
  int helpTopic = 0;           // topic the help viewer shows and prints
  int addingRecord = 0;        // 1 while a new record is being entered
  int configNoticeShown = 0;   // the missing-settings notice was shown
  std::string searchOperator;  // "=", ">", "<", ">=" or "<="
  records::PeopleRecord peopleRecord;
  records::PeopleRecord foundRecord;
  records::PeopleTable people;
  PrinterChannel printer;  // open from a printout's first byte to the next selection or the end
};

}  // namespace kivoran
