/*
 * Lays out an information window as constant tables, a text box and a menu, joined in the one form
 * design that every Docs shares.
 */
#include "help/docs.h"

namespace kivoran {

using namespace ui;

namespace {

// The 18 and 69 are the form's 21 and 71 less 3 and 2, so resize them together.
const ControlDesign kControls[] = {
    {"Text1", ControlKind::TextBox, 0, 0, 18, 69, 0, "", kLightBlue, kWhite,
     kMultiLine | kBordered | kHScroll | kVScroll},
};

const MenuDesign kMenu[] = {
    {"fileinfo", 0, "&Help Options"},
    {"printfile", 1, "&Print"},
    {"quit", 1, "E&xit"},
};

const FormDesign kDesign{"Docs", "Information", 4, 3, 21, 71, BorderStyle::SingleSizable, WindowState::Normal,
                         kLightGrey, kBlack, kCloseAllowed | kMinButton | kMaxButton, kControls, kMenu};

}  // namespace

const FormDesign& Docs::design() const { return kDesign; }

}  // namespace kivoran
