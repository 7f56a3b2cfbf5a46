// SPDX-License-Identifier: MIT
// Form registry, form operations, properties and the event loop.
#include "ui/toolkit/toolkit.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "base/ascii.h"
#include "base/failure.h"
#include "ui/screen/terminal.h"
#include "ui/toolkit/control_behaviour.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/list_box.h"
#include "ui/toolkit/menu_navigator.h"
#include "ui/toolkit/window_stack.h"

namespace kivoran::ui {

// Keeps the register of forms, carries out what the program asks of them by name, and runs the
// loop that paints and passes on events. A form's design and handlers stay in forms_ while its
// live Form comes and goes: loaded() creates it on first use, and unload() moves it to unloaded_,
// to be freed later. Handlers run inside runNested and may call back into the toolkit, even to
// unload their own form, so pointers to forms are checked with alive() or not used after a handler
// returns. ProgramEnd and Failure unwind through nested loops to run(), which turns them into an
// exit status.
struct Toolkit::Declared {
  const FormDesign* design;
  std::vector<Binding> handlers;
  std::unique_ptr<Form> live;
};

// Both cell screens and the window stack start with the terminal's row count; the resize branch of
// handle() keeps the three in step afterwards.
Toolkit::Toolkit(Terminal& terminal)
    : terminal_(terminal),
      screen_(terminal.rows()),
      desktop_(terminal.rows()),
      windows_(std::make_unique<WindowStack>(terminal.rows())) {}

// Defaulted here, where Declared is a complete type, as the unique_ptr members need in order to
// delete it.
Toolkit::~Toolkit() = default;

namespace {

const char* eventName(EventKind event) {
  switch (event) {
    case EventKind::Load: return "Load";
    case EventKind::Click: return "Click";
    case EventKind::KeyDown: return "KeyDown";
    case EventKind::KeyPress: return "KeyPress";
    case EventKind::Change: return "Change";
  }
  return "?";
}

// A misspelt name in a binding would leave its handler silent: refuse it at
// start, with the names in the message.
void checkBindings(const FormDesign& design, const std::vector<Binding>& handlers) {
  // Always throws, so the code after a call can rely on the condition tested.
  auto refuse = [&](const Binding& b, const std::string& why) {
    throw Failure(error::kIllegalFunctionCall, std::string(design.name) + ": cannot bind " +
                                                   eventName(b.event) + " to " +
                                                   (b.control.empty() ? "the form" : b.control) + ": " + why);
  };
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    const Binding& b = handlers[i];
    // Compares with the earlier bindings only, which covers each pair once. raise() stops at its
    // first match, so a second handler for the same event and control would never run.
    for (std::size_t j = 0; j < i; ++j)
      if (handlers[j].event == b.event && equalsIgnoringCase(handlers[j].control, b.control))
        refuse(b, "bound twice");
    // An empty control name stands for the form itself.
    if (b.control.empty()) {
      if (b.event != EventKind::Load) refuse(b, "a form raises Load only");
      continue;
    }
    auto control = std::find_if(design.controls.begin(), design.controls.end(), [&](const ControlDesign& c) {
      return equalsIgnoringCase(c.name, b.control);
    });
    auto entry = std::find_if(design.menu.begin(), design.menu.end(),
                              [&](const MenuDesign& m) { return equalsIgnoringCase(m.name, b.control); });
    if (control != design.controls.end()) {
      if (!behaviourOf(control->kind).raises(b.event)) refuse(b, "that kind of control does not raise it");
    } else if (entry != design.menu.end()) {
      if (b.event != EventKind::Click) refuse(b, "a menu entry raises Click only");
    } else {
      refuse(b, "the form has no control or menu entry of that name");
    }
  }
}

}  // namespace

// Both checks come before the push, so a refused form leaves the register as it was. The design is
// kept by address and must outlive the declaration.
void Toolkit::declare(const FormDesign& design, std::vector<Binding> handlers) {
  if (findDeclared(design.name)) throw std::logic_error("form declared twice: " + std::string(design.name));
  checkBindings(design, handlers);
  forms_.push_back(std::make_unique<Declared>(Declared{&design, std::move(handlers), nullptr}));
}

void Toolkit::undeclare(std::string_view form) {
  // Must come first: it empties `live`, and the erase below passes over an entry that still has a
  // live form. Undeclaring an unknown name does nothing.
  unload(form);
  std::erase_if(forms_, [&](const auto& d) { return !d->live && equalsIgnoringCase(d->design->name, form); });
}

const Toolkit::Declared* Toolkit::findDeclared(std::string_view form) const {
  for (const auto& d : forms_)
    if (equalsIgnoringCase(d->design->name, form)) return d.get();
  return nullptr;
}

Toolkit::Declared& Toolkit::declared(std::string_view form) {
  // The entries themselves are not const; the cast only lets this function share the lookup with
  // the const callers.
  auto* d = const_cast<Declared*>(findDeclared(form));
  if (!d) throw std::logic_error("no such form: " + std::string(form));
  return *d;
}

Form* Toolkit::liveForm(std::string_view form) const {
  const Declared* d = findDeclared(form);
  return d ? d->live.get() : nullptr;
}

// Compares addresses and never follows `form`, so it may be asked about a form that has been
// unloaded. Such a form stays allocated in unloaded_ for a while, which keeps a new form from
// taking its address in the meantime.
bool Toolkit::alive(const Form* form) const {
  return form &&
         std::any_of(forms_.begin(), forms_.end(), [form](const auto& d) { return d->live.get() == form; });
}

// The form is registered and in the window stack before Load is raised, so a Load handler that
// names its own form gets this one and does not load it again.
Form& Toolkit::loaded(std::string_view name) {
  Declared& d = declared(name);
  if (d.live) return *d.live;
  d.live = std::make_unique<Form>(*d.design);
  Form* form = d.live.get();
  windows_->add(*form);
  EventArgs args;
  raise(*form, {}, EventKind::Load, args);
  // The handler may have unloaded the form; a reference to it must not reach the caller then.
  if (!alive(form)) throw std::logic_error("form unloaded during its Load: " + std::string(name));
  return *form;
}

void Toolkit::load(std::string_view form) { loaded(form); }
bool Toolkit::isLoaded(std::string_view form) const { return liveForm(form) != nullptr; }

bool Toolkit::isVisible(std::string_view form) const {
  Form* f = liveForm(form);
  return f && f->visible;
}

std::string Toolkit::activeForm() const {
  const Form* active = windows_->active();
  return active ? std::string(active->name()) : std::string();
}

std::string Toolkit::focusedControl() const {
  const Form* active = windows_->active();
  if (!active || active->focus < 0) return {};
  return active->controls[static_cast<std::size_t>(active->focus)].name;
}

void Toolkit::show(std::string_view name) {
  Form& form = loaded(name);
  form.visible = true;
  if (form.state == WindowState::Minimized) form.state = WindowState::Normal;
  windows_->raise(form);
  if (form.focus < 0 || !form.canFocus(form.focus)) {
    // Cleared first, so that the form is left without focus when no control can take it. A focus
    // that is still valid is kept when the form is shown again.
    form.focus = -1;
    if (int first = form.firstInTabOrder(); first >= 0) focusControl(form, first);
  }
  // The main form stays behind its children: showing it activates it only
  // when no other form is active.
  const Form* active = windows_->active();
  if (&form != windows_->main() || !active || !active->visible) windows_->activate(&form);
}

// The form becomes modal before it is shown, and the call returns only once it has been hidden or
// unloaded.
void Toolkit::showModal(std::string_view name) {
  Form& form = loaded(name);
  windows_->pushModal(form);
  Form* formPtr = &form;
  // A destructor does the pop so that the modal stack is also right when ProgramEnd or a failure
  // leaves the loop.
  struct PopModal {
    WindowStack& windows;
    Form* form;
    // An unloaded form is still allocated at this point, because the loop frees unloaded forms
    // only after its condition has held, and that condition needs this form alive.
    ~PopModal() { windows.popModal(*form); }
  } pop{*windows_, formPtr};
  show(name);
  // alive() is asked first, so `visible` is not read from a form that has been unloaded.
  runNested([this, formPtr] { return alive(formPtr) && formPtr->visible; },
            [this](const Event& event) { handle(event); });
}

// Goes through loaded(), so hiding a form that is not loaded loads it and raises its Load.
void Toolkit::hide(std::string_view name) {
  Form& form = loaded(name);
  form.visible = false;
  if (windows_->active() == &form) windows_->activateTopmost();
}

void Toolkit::unload(std::string_view name) {
  Declared* d = const_cast<Declared*>(findDeclared(name));
  if (!d || !d->live) return;
  // Idle work ends with its form. The new generation number tells a step that is running right now
  // not to be put back by runIdleStep.
  if (idleForm_ == d->live.get()) {
    idleStep_ = nullptr;
    idleForm_ = nullptr;
    ++idleGeneration_;
  }
  // Taken out of the window stack before ownership moves, so that painting and input no longer
  // find the form.
  windows_->remove(*d->live);
  // Kept rather than freed, since a handler of this form may be running further up the call stack.
  unloaded_.push_back(std::move(d->live));
}

void Toolkit::setFocus(std::string_view name, std::string_view controlName, int index) {
  Form& form = loaded(name);
  // An empty control name only activates the form. Otherwise both tests come before the change, so
  // a refused call leaves the focus where it was.
  if (!controlName.empty()) {
    int c = form.find(controlName, index);
    if (!form.canFocus(c)) throw std::logic_error("cannot focus " + std::string(controlName));
    if (!form.visible) throw std::logic_error("cannot focus a control of a hidden form");
    focusControl(form, c);
  }
  windows_->activate(&form);
}

void Toolkit::clear(std::string_view name) {
  // Forms hold no printed text of their own: clearing only loads the form.
  loaded(name);
}

void Toolkit::focusControl(Form& form, int control) {
  // Without this return, focusing the control that already has the focus would run focused()
  // again, which in a text box sends the caret back to the start.
  if (form.focus == control) return;
  form.focus = control;
  Control& c = form.controls[static_cast<std::size_t>(control)];
  c.behaviour().focused(c);
}

// --- properties -------------------------------------------------------------

Control& Toolkit::control(std::string_view form, std::string_view name, int index) {
  Form& f = loaded(form);
  int c = f.find(name, index);
  if (c < 0) throw std::logic_error("no control " + std::string(name) + " on " + std::string(form));
  return f.controls[static_cast<std::size_t>(c)];
}

// An empty name means the form, and a menu entry is looked for before a control, so the entry wins
// if both have the name. setCaption resolves names in the same order.
std::string Toolkit::caption(std::string_view form, std::string_view name, int index) {
  Form& f = loaded(form);
  if (name.empty()) return f.caption;
  if (int m = f.findMenu(name); m >= 0) return f.menu[static_cast<std::size_t>(m)].caption;
  return control(form, name, index).caption;
}

void Toolkit::setCaption(std::string_view form, std::string_view name, std::string_view v, int index) {
  Form& f = loaded(form);
  if (name.empty()) {
    f.caption = std::string(v);
  } else if (int m = f.findMenu(name); m >= 0) {
    f.menu[static_cast<std::size_t>(m)].caption = std::string(v);
  } else {
    control(form, name, index).caption = std::string(v);
  }
}

std::string Toolkit::text(std::string_view form, std::string_view name, int index) {
  const Control& c = control(form, name, index);
  return c.behaviour().text(c);
}

void Toolkit::setText(std::string_view form, std::string_view name, std::string_view v, int index) {
  Control& c = control(form, name, index);
  // The kind of control decides whether it has a text. Setting it from here raises no Change.
  if (!c.behaviour().setText(c, v)) throw std::logic_error("no Text on " + std::string(name));
}

bool Toolkit::value(std::string_view form, std::string_view name, int index) {
  const Control& c = control(form, name, index);
  // grouped() is tested first, because only then is the state read as that of an option button;
  // for other controls the value is false.
  return c.behaviour().grouped() && c.optionButton().selected;
}

void Toolkit::setValue(std::string_view form, std::string_view name, bool v, int index) {
  Form& f = loaded(form);
  int c = f.find(name, index);
  if (c < 0 || !f.controls[static_cast<std::size_t>(c)].behaviour().grouped())
    throw std::logic_error("no option button " + std::string(name));
  // Setting false, or true on the selected button, does nothing.
  if (v && f.selectOption(c)) raiseClick(f, c);
}

Control& Toolkit::list(std::string_view form, std::string_view name, int index) {
  Control& c = control(form, name, index);
  // The callers go on to use the control as a list, so another kind is refused here with its name
  // in the message.
  if (!std::holds_alternative<ListBoxState>(c.state)) throw std::logic_error("no list " + std::string(name));
  return c;
}

void Toolkit::setListSource(std::string_view form, std::string_view name, std::shared_ptr<ListSource> source,
                            int index) {
  // Qualified, because the member function of the same name hides the free one.
  ui::setListSource(list(form, name, index), std::move(source));
}

void Toolkit::refreshList(std::string_view form, std::string_view name, int index) {
  ui::refreshList(list(form, name, index));
}

std::size_t Toolkit::listCount(std::string_view form, std::string_view name, int index) {
  return list(form, name, index).listBox().count.rows;
}

std::optional<std::size_t> Toolkit::listIndex(std::string_view form, std::string_view name, int index) {
  return selectedRow(list(form, name, index));
}

void Toolkit::setListIndex(std::string_view form, std::string_view name, std::size_t row, int index) {
  if (!selectRow(list(form, name, index), row))
    throw std::logic_error("no row " + std::to_string(row) + " in " + std::string(name));
}

bool Toolkit::checked(std::string_view form, std::string_view entry) {
  Form& f = loaded(form);
  int m = f.findMenu(entry);
  if (m < 0) throw std::logic_error("no menu entry " + std::string(entry));
  return f.menu[static_cast<std::size_t>(m)].checked;
}

void Toolkit::setChecked(std::string_view form, std::string_view entry, bool v) {
  Form& f = loaded(form);
  int m = f.findMenu(entry);
  // Titles on the bar have level 0 and cannot be checked, although checked() may be asked about
  // them.
  if (m < 0 || f.menu[static_cast<std::size_t>(m)].level == 0)
    throw std::logic_error("Checked cannot be set on " + std::string(entry));
  f.menu[static_cast<std::size_t>(m)].checked = v;
}

bool Toolkit::visible(std::string_view form, std::string_view name, int index) {
  Form& f = loaded(form);
  if (name.empty()) return f.visible;
  if (int m = f.findMenu(name); m >= 0) return f.menu[static_cast<std::size_t>(m)].visible;
  return control(form, name, index).visible;
}

void Toolkit::setVisible(std::string_view form, std::string_view name, bool v, int index) {
  Form& f = loaded(form);
  if (name.empty()) {
    v ? show(form) : hide(form);
    return;
  }
  if (int m = f.findMenu(name); m >= 0) {
    MenuItem& entry = f.menu[static_cast<std::size_t>(m)];
    if (!v && entry.parent >= 0) {
      // Hiding the last visible entry of a drop-down is refused.
      auto siblings = f.menuChildren(entry.parent);
      int shown = static_cast<int>(std::count_if(siblings.begin(), siblings.end(), [&](int s) {
        return f.menu[static_cast<std::size_t>(s)].visible;
      }));
      // entry.visible matters: with two entries of which one is hidden, hiding the visible one is
      // refused, while hiding the hidden one again is accepted.
      if (entry.visible && shown <= 1) throw std::logic_error("cannot hide the last entry of a menu");
    }
    entry.visible = v;
    return;
  }
  Control& c = control(form, name, index);
  c.visible = v;
  // Tests the focused control and not `c`, so hiding some other control leaves the focus alone as
  // long as its holder can keep it.
  if (!v && f.focus >= 0 && !f.canFocus(f.focus)) f.focus = f.nextInTabOrder(f.focus, +1);
}

bool Toolkit::enabled(std::string_view form, std::string_view name, int index) {
  Form& f = loaded(form);
  if (int m = f.findMenu(name); m >= 0) return f.menu[static_cast<std::size_t>(m)].enabled;
  return control(form, name, index).enabled;
}

void Toolkit::setEnabled(std::string_view form, std::string_view name, bool v, int index) {
  Form& f = loaded(form);
  if (int m = f.findMenu(name); m >= 0) {
    f.menu[static_cast<std::size_t>(m)].enabled = v;
    return;
  }
  control(form, name, index).enabled = v;
  if (!v && f.focus >= 0 && !f.canFocus(f.focus)) f.focus = f.nextInTabOrder(f.focus, +1);
}

// --- events -----------------------------------------------------------------

void Toolkit::raise(Form& form, std::string_view controlName, EventKind event, EventArgs& args) {
  // The handlers belong to the declaration, not to the live form. An event with no binding is
  // dropped without notice.
  const Declared* d = findDeclared(form.name());
  if (!d) return;
  for (const Binding& b : d->handlers) {
    if (b.event == event && equalsIgnoringCase(b.control, controlName)) {
      Handler handler = b.handler;  // the form may be unloaded while it runs
      handler(args);
      // The loop must not go on after a handler has run: it may have undeclared the form, and `d`,
      // `b` and the list being walked would be gone.
      return;
    }
  }
}

// args.index tells apart controls that share a name and one handler; args.row passes on the row
// given by the caller.
void Toolkit::raiseClick(Form& form, int control, std::size_t row) {
  EventArgs args;
  const Control& c = form.controls[static_cast<std::size_t>(control)];
  args.index = c.index;
  args.row = row;
  // A copy, so that the view handed to raise() does not depend on a control the handler may
  // change.
  std::string name = c.name;
  raise(form, name, EventKind::Click, args);
}

void Toolkit::raiseChange(Form& form, int control) {
  EventArgs args;
  const Control& c = form.controls[static_cast<std::size_t>(control)];
  args.index = c.index;
  std::string name = c.name;
  raise(form, name, EventKind::Change, args);
}

void Toolkit::raiseMenuClick(Form& form, int entry) {
  EventArgs args;
  std::string name = form.menu[static_cast<std::size_t>(entry)].name;
  raise(form, name, EventKind::Click, args);
}

// --- services ---------------------------------------------------------------

void Toolkit::tone(int hertz, double ticks) { terminal_.tone(hertz, ticks); }
void Toolkit::beep() { terminal_.tone(0, 0); }

void Toolkit::setAppearance(AppearanceSetting item, int v) {
  // The whole screen is painted again at the next wait for input, so the
  // settings made in a row during start-up cost one paint.
  switch (item) {
    case AppearanceSetting::DesktopFillCharacter:
      // Only the low eight bits count, so 256 becomes 0 and captures the screen just as 0 does.
      fillCharacter_ = v & 0xFF;
      if (fillCharacter_ == 0) desktop_ = screen_;  // the screen as last drawn becomes the desktop
      break;
    // Keeps the colour within 0 to 15: 17 becomes 1.
    case AppearanceSetting::ActiveFrameBackground: activeFrameBackground_ = v & 15; break;
  }
}

int Toolkit::appearance(AppearanceSetting item) const {
  switch (item) {
    case AppearanceSetting::DesktopFillCharacter: return fillCharacter_;
    case AppearanceSetting::ActiveFrameBackground: return activeFrameBackground_;
  }
  return 0;
}

void Toolkit::clearScreen(int background, int foreground) {
  screen_.clear({U' ', attribute(background, foreground)});
  screen_.hideCursor();
  // Presented without draw(), so the terminal shows the empty screen, without any forms, until the
  // next paint.
  terminal_.present(screen_);
}

// Paints at once, for a handler that wants its changes seen before it returns to the loop.
void Toolkit::refresh() { present(); }

void Toolkit::whenIdle(std::string_view form, std::function<bool()> step) {
  // There is one slot for idle work, so this replaces any earlier step. The form is loaded first;
  // work that its Load handler sets is replaced too.
  idleForm_ = &loaded(form);
  idleStep_ = std::move(step);
  ++idleGeneration_;
}

// One step of the idle work; false when there is none.
bool Toolkit::runIdleStep() {
  if (!idleStep_) return false;
  // Taken out while it runs: the step may set new work or unload its form,
  // either of which ends it.
  const int generation = idleGeneration_;
  std::function<bool()> step = std::move(idleStep_);
  // A moved-from std::function may still hold something, so it is emptied explicitly. A loop
  // nested inside the step then finds no idle work and cannot enter the same step again.
  idleStep_ = nullptr;
  const bool more = step();
  // An unchanged number means that the step neither set new work nor unloaded the form. Otherwise
  // idleStep_ and idleForm_ already hold the newer state and must not be overwritten.
  if (generation == idleGeneration_) {
    if (more) {
      idleStep_ = std::move(step);
    } else {
      idleForm_ = nullptr;
    }
  }
  // True even when the step was the last one, so that the loop goes round again and paints what it
  // changed before waiting.
  return true;
}

// An exception, so that modal forms are popped and loop depths counted down on the way out to
// run(). A handler that catches everything would stop the program from ending.
void Toolkit::endProgram(int status) { throw ProgramEnd{status}; }

// --- the loop ---------------------------------------------------------------

void Toolkit::present() {
  draw();
  terminal_.present(screen_);
}

// Every loop of the toolkit: the main loop, modal forms and dialogs, the
// menus, the control menu, moving and sizing. The screen is painted when the
// loop is about to wait, not while keys typed ahead are still queued, and
// idle work runs then, a step at a time.
void Toolkit::runNested(const std::function<bool()>& keepGoing,
                        const std::function<void(const Event&)>& onEvent) {
  ++loopDepth_;
  // Counts down on exceptions as well; a depth left too high would keep unloaded forms from being
  // freed by a later loop.
  struct Depth {
    int& depth;
    ~Depth() { --depth; }
  } depth{loopDepth_};
  // Asked before each paint and after each event or idle step, so a loop whose form has just
  // closed ends without drawing again.
  while (keepGoing()) {
    // Forms unloaded by handlers are freed only where no handler runs any more.
    if (loopDepth_ == 1) unloaded_.clear();
    if (!terminal_.inputPending()) {
      // Painted before each idle step too, so the result of one step is on the screen while the
      // next one runs.
      present();
      // Idle work goes a step at a time, input looked for between steps.
      if (runIdleStep()) continue;
    }
    // Reached with input already queued, or after a paint with no idle work left; only then may
    // the loop wait.
    onEvent(terminal_.nextEvent());
  }
}

void Toolkit::handle(const Event& event) {
  if (auto* k = std::get_if<KeyEvent>(&event)) {
    handleKey(*k);
  } else if (auto* p = std::get_if<PasteEvent>(&event)) {
    handlePaste(*p);
  } else if (auto* m = std::get_if<MouseEvent>(&event)) {
    handleMouse(*m);
  } else if (auto* w = std::get_if<WheelEvent>(&event)) {
    handleWheel(*w);
  } else if (auto* r = std::get_if<ResizeEvent>(&event)) {
    screen_.resize(r->rows);
    // The screen and the window stack get their new height before the forms are centred, since the
    // areas used below come from the window stack.
    windows_->setRows(r->rows);
    // Painter::desktop uses the captured desktop only when its row count matches the screen's, so
    // it has to follow the resize.
    if (desktop_.rows() != r->rows) desktop_.resize(r->rows);
    for (Form* form : windows_->backToFront()) {
      if (!form->centred) continue;
      const Rect area = form->onScreen ? windows_->screen() : windows_->availableArea();
      // Only the top changes, as the event carries rows alone. A form of 11 rows in an area of 25
      // gets top 7; one taller than the area gets 0.
      form->rect.top = std::max((area.height - form->rect.height) / 2, 0);
    }
  } else if (std::holds_alternative<TerminateEvent>(event)) {
    // Runs before endProgram, which does not return.
    if (onTerminate_) onTerminate_();
    endProgram(0);
  }
}

int Toolkit::run(std::string_view startForm) {
  try {
    Form& start = loaded(startForm);
    // The start form is always loaded but shown only if its design says so; its Load handler may
    // show other forms instead.
    if (start.design().flags & kVisibleAtDesign) show(startForm);
    // The program lasts as long as some form is visible. With none visible after loading, the loop
    // is not entered and the result is 0.
    runNested([this] { return windows_->anyVisible(); }, [this](const Event& event) { handle(event); });
    return 0;
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const Failure& failure) {
    // The text is kept for the caller, with status 1 to go with it. A std::logic_error from a
    // wrong name or call is not caught here and passes on to the caller of run().
    failureText_ = failure.what();
    return 1;
  } catch (const std::bad_alloc&) {
    failureText_ = standardText(error::kOutOfMemory);
    return 1;
  }
}

}  // namespace kivoran::ui
