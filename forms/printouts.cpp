// SPDX-License-Identifier: MIT
#include "forms/printouts.h"

#include "base/failure.h"
#include "forms/dspinp_form.h"
#include "forms/record_form_view.h"

namespace kivoran {

namespace {

// Prints the record on screen, either as a list of named fields or as an envelope. Both printouts
// take their text from the forms' boxes, not from the table, and write it to the one printer
// channel in the shared state. Each hands its writing as a lambda to runPrintout, which runs it at
// once, finishes the printout and deals with any Failure, so callers get no sign that printing
// failed.
constexpr double kPrinterFaultTicks = 1;
constexpr int kEnvelopeGap = 5;
constexpr std::size_t kRecipientIndent = 36;
constexpr int kRecipientLines = 5;

bool isPrinterCondition(int number) {
  switch (number) {
    case error::kOutOfPaper:
    case error::kDeviceFault:
    case error::kDeviceIoError:
    case error::kDeviceUnavailable: return true;
    default: return false;
  }
}

void emptyLines(PrinterChannel& channel, int count) {
  for (int i = 0; i < count; ++i) channel.endLine();
}

}  // namespace

void runPrintout(ui::Toolkit& ui, PrinterChannel& channel, const std::function<void()>& body) {
  try {
    body();
    // Inside the try, so a Failure while finishing is handled like one from the body;
    // finishPrintout is then called a second time below.
    channel.finishPrintout();
  } catch (const Failure& failure) {
    // A second Failure leaving this handler would skip the tone and message for the first.
    try {
      channel.finishPrintout();
    } catch (const Failure&) {
      // The printout has failed already; that failure is the one to report.
    }
    if (!isPrinterCondition(failure.number())) return;
    ui.tone(kPrinterFaultHertz, kPrinterFaultTicks);
    ui.messageBox(kPrinterNotReady, ui::MessageBoxStyle::OkOnly, kPrinterErrorTitle);
  }
}

void printRecord(ui::Toolkit& ui, ProgramState& state) {
  PrinterChannel& printer = state.printer;
  const RecordFormView recordForm(ui, state);
  runPrintout(ui, printer, [&] {
    // Selected inside the body, so that a Failure from the selection also reaches runPrintout's
    // handler.
    printer.selectPort(state.printerPort);
    emptyLines(printer, 2);
    for (int n = 1; n <= 6; ++n) {
      printer.printText("  ");
      printer.printText(recordForm.fieldName(n));
      // Lines up the colons of names that end in the same print zone, whatever their lengths.
      printer.nextZone();
      printer.printText(": ");
      printer.printText(recordForm.shownText(n));
      printer.endLine();
    }
  });
}

void printEnvelope(ui::Toolkit& ui, ProgramState& state) {
  PrinterChannel& printer = state.printer;
  const RecordFormView recordForm(ui, state);
  runPrintout(ui, printer, [&] {
    printer.selectPort(state.printerPort);
    // Reading a box of the form that is not loaded loads it with its lines
    // empty; it stays loaded, hidden, as any form read that way.
    for (std::string_view box : DspinpForm::kLineBox) {
      printer.printText(ui.text(DspinpForm::kForm, box));
      printer.endLine();
    }
    emptyLines(printer, kEnvelopeGap);
    for (int n = 1; n <= kRecipientLines; ++n) {
      printer.spaces(kRecipientIndent);
      printer.printText(recordForm.shownText(n));
      printer.endLine();
    }
    emptyLines(printer, kEnvelopeGap);
  });
}

}  // namespace kivoran
