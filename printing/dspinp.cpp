/*
 * Lays out the return-address dialog as constant tables: five captions each beside a text box, a
 * hint line and a one-item menu, gathered into one form description that design() hands out by
 * reference.
 */
#include "printing/dspinp.h"

#include <algorithm>

namespace kivoran {

using namespace ui;

namespace {

// A caption starts at 2 and is 8 wide, so its box starts at 10; widening captions means moving the
// boxes.
constexpr ControlDesign kControls[] = {
    {"Custnamelbl", ControlKind::Label, 1, 2, 1, 8, 0, "Line #1:", kLightGrey, kBlack},
    {"Custaddrlbl", ControlKind::Label, 2, 2, 1, 8, 1, "Line #2:", kLightGrey, kBlack},
    {"Ctylbl", ControlKind::Label, 3, 2, 1, 8, 2, "Line #3:", kLightGrey, kBlack},
    {"Phonelbl", ControlKind::Label, 4, 2, 1, 8, 3, "Line #4:", kLightGrey, kBlack},
    {"Contlbl", ControlKind::Label, 5, 2, 1, 8, 4, "Line #5:", kLightGrey, kBlack},
    {"Namebox", ControlKind::TextBox, 1, 10, 1, 28, 5, "", kBlack, kLightCyan, kBordered},
    {"Addrbox", ControlKind::TextBox, 2, 10, 1, 28, 6, "", kBlack, kLightCyan, kBordered},
    {"Ctybox", ControlKind::TextBox, 3, 10, 1, 28, 7, "", kBlack, kLightCyan, kBordered},
    {"Phonebox", ControlKind::TextBox, 4, 10, 1, 28, 8, "", kBlack, kLightCyan, kBordered},
    {"Ctcbox", ControlKind::TextBox, 5, 10, 1, 28, 9, "", kBlack, kLightCyan, kBordered},
    {"Clientnobox", ControlKind::Label, 9, 10, 1, 12, 10, "", kLightGrey, kBlack},
    {"Label1", ControlKind::Label, 7, 1, 1, 39, 11, "Enter Return address, then ALT+Q ", kLightGrey, kBlue,
     kAlignCentre},
};

// Stops the build when a box named in kLineBox is renamed or dropped in the table above.
static_assert(std::ranges::all_of(Dspinp::kLineBox, [](auto n) { return hasControl(kControls, n); }));

// Label1 tells the user to press ALT+Q, so the letter after & must stay Q.
const MenuDesign kMenu[] = {{"exitmnu", 0, "&Quit"}};

const FormDesign kDesign{"Dspinp", "Return Address", 0, 0, 11, 43, BorderStyle::Single, WindowState::Normal,
                         kLightGrey, kBlack, kMinButton | kMaxButton, kControls, kMenu};

}  // namespace

const FormDesign& Dspinp::design() const { return kDesign; }

}  // namespace kivoran
