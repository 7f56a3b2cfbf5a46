// SPDX-License-Identifier: MIT
// declare() refuses bindings that could never run, naming them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "ui/testing/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace kivoran::ui {
namespace {

// One control for each outcome the cases need: Box takes keys but refuses Click, Go takes Click,
// and Caption, a label, refuses Click. The cases spell these names in other letter cases on
// purpose.
const ControlDesign kControls[] = {
    {"Box", ControlKind::TextBox, 0, 0, 1, 20, 0, "", kBlack, kWhite},
    {"Go", ControlKind::CommandButton, 2, 0, 3, 10, 1, "&Go", kLightGrey, kBlack},
    {"Caption", ControlKind::Label, 5, 0, 1, 10, 2, "Label", kLightGrey, kBlack},
};
const MenuDesign kMenu[] = {{"filemnu", 0, "&File"}, {"quitmnu", 1, "&Quit"}};
const FormDesign kForm{"Form",     "Form", 0, 0,         10,   30, BorderStyle::Single, WindowState::Normal,
                       kLightGrey, kBlack, 0, kControls, kMenu};

// Stands in as the handler of every binding; the form is declared but not run, so only the name
// and event matter.
void nothing(EventArgs&) {}

// One set of bindings, declared together, and the exact text of the refusal expected.
struct BindingCase {
  std::string name;
  std::vector<Binding> bindings;
  std::string message;  // "" when the bindings are accepted
};
// Found by GoogleTest through the argument's type, so a failing case is shown by its name.
void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.name; }

class Bindings : public ::testing::TestWithParam<BindingCase> {};

// Each case gets its own terminal and toolkit, so no declaration carries over to the next.
TEST_P(Bindings, AreCheckedAgainstTheDesign) {
  HeadlessTerminal t;
  Toolkit ui(t);
  const BindingCase& c = GetParam();
  if (c.message.empty()) {
    EXPECT_NO_THROW(ui.declare(kForm, c.bindings));
    return;
  }
  // Caught by hand rather than with EXPECT_THROW because the whole message is compared. FAIL()
  // returns from the test without throwing Failure, so the handler below cannot hide it.
  try {
    ui.declare(kForm, c.bindings);
    FAIL() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()), c.message);
  }
}

// An empty name binds the form itself. Names match whatever their case, so Go and GO with Click
// make one pair bound twice, and the message quotes the later spelling, GO. BOX and box are
// accepted together because their events differ. Case names become test names, so they must be
// unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bindings,
    ::testing::Values(
        BindingCase{"EveryKindWithItsEvents",
                    {{"", EventKind::Load, nothing},
                     {"BOX", EventKind::KeyPress, nothing},
                     {"box", EventKind::KeyDown, nothing},
                     {"Go", EventKind::Click, nothing},
                     {"quitmnu", EventKind::Click, nothing},
                     {"filemnu", EventKind::Click, nothing}},
                    ""},
        BindingCase{"AMisspeltControl",
                    {{"Goo", EventKind::Click, nothing}},
                    "Form: cannot bind Click to Goo: the form has no control or menu entry of that name"},
        BindingCase{"AnEventTheKindCannotRaise",
                    {{"Box", EventKind::Click, nothing}},
                    "Form: cannot bind Click to Box: that kind of control does not raise it"},
        BindingCase{"ALabel",
                    {{"Caption", EventKind::Click, nothing}},
                    "Form: cannot bind Click to Caption: that kind of control does not raise it"},
        BindingCase{"AMenuEntryKey",
                    {{"quitmnu", EventKind::KeyPress, nothing}},
                    "Form: cannot bind KeyPress to quitmnu: a menu entry raises Click only"},
        BindingCase{"TheFormsClick",
                    {{"", EventKind::Click, nothing}},
                    "Form: cannot bind Click to the form: a form raises Load only"},
        BindingCase{"APairBoundTwice",
                    {{"Go", EventKind::Click, nothing}, {"GO", EventKind::Click, nothing}},
                    "Form: cannot bind Click to GO: bound twice"}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace kivoran::ui
