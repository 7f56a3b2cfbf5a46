/*
 * Describes the search dialog as constant tables and wires its Cancel button. The form design
 * takes in the control list, design() hands out that one design, and bindings() ties a control, by
 * its name, to a handler. A name used in a binding must therefore match one in the control table.
 */
#include "records/kivsrch.h"

namespace kivoran {

using namespace ui;

namespace {

// The five optCriteria buttons share one name and are told apart by the index 0 to 4 after their
// flags. Their positions count from inside fraCriteria: the one at row 0 stands beside Label3 at
// row 6 of the form, as the frame starts at row 5.
const ControlDesign kControls[] = {
    {"Label1", ControlKind::Label, 1, 0, 1, 56, 9, "Label1", kLightGrey, kBlack, kAlignCentre},
    {"txtSearch", ControlKind::TextBox, 2, 5, 3, 36, 0, "", kLightGrey, kBlack, kBordered},
    {"cmdOK", ControlKind::CommandButton, 2, 46, 3, 10, 7, "OK", kLightGrey, kBlack, kEnterButton},
    {"cmdCancel", ControlKind::CommandButton, 5, 46, 3, 10, 8, "Cancel", kLightGrey, kBlack, kEscButton},
    {"fraCriteria", ControlKind::Frame, 5, 3, 5, 41, 1, "Criteria", kLightGrey, kBlack},
    {"optCriteria", ControlKind::OptionButton, 0, 1, 1, 6, 2, "=", kLightGrey, kBlack, 0, 0, "fraCriteria"},
    {"optCriteria", ControlKind::OptionButton, 1, 1, 1, 6, 3, ">", kLightGrey, kBlack, 0, 1, "fraCriteria"},
    {"optCriteria", ControlKind::OptionButton, 2, 1, 1, 6, 4, "<", kLightGrey, kBlack, 0, 2, "fraCriteria"},
    {"optCriteria", ControlKind::OptionButton, 0, 17, 1, 7, 5, ">=", kLightGrey, kBlack, 0, 3, "fraCriteria"},
    {"optCriteria", ControlKind::OptionButton, 1, 17, 1, 7, 6, "<=", kLightGrey, kBlack, kSelected, 4,
     "fraCriteria"},
    {"Label3", ControlKind::Label, 6, 11, 1, 10, 10, "Equal", kLightGrey, kBlack},
    {"label2", ControlKind::Label, 7, 11, 1, 10, 11, "Greater", kLightGrey, kBlack},
    {"Label4", ControlKind::Label, 8, 11, 1, 12, 12, "Less", kLightGrey, kBlack},
    {"Label5", ControlKind::Label, 6, 28, 1, 15, 13, "Greater/Equal", kLightGrey, kBlack},
    {"Label6", ControlKind::Label, 7, 28, 1, 15, 14, "Less/Equal", kLightGrey, kBlack},
};

const FormDesign kDesign{"frmSearch", "Record Search", 5, 12, 12, 58, BorderStyle::SingleSizable,
                         WindowState::Normal, kLightGrey, kBlack, kCloseAllowed | kMinButton | kMaxButton,
                         kControls};

}  // namespace

const FormDesign& Kivsrch::design() const { return kDesign; }

std::vector<Binding> Kivsrch::bindings() {
  // The handler keeps this, so the module must outlive the bindings it returns.
  return {{"cmdCancel", EventKind::Click, [this](EventArgs&) { ui_.unload(kForm); }}};
}

}  // namespace kivoran
